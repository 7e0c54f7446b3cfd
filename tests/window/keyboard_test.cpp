/*
 * Runs Keyboard against a scripted display whose clock moves only as the script says, so that
 * waits of a minute finish at once. Each test queues key presses, calls one of the waiting
 * methods, then compares the returned key, the virtual time and what is left in the queue. Hot
 * keys, the yes/no prompt, signals and the presenting of the screen are covered this way.
 */
#include "common/window/keyboard.h"

#include <gtest/gtest.h>

#include <csignal>

#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "tests/support/scripted_display.h"

namespace glean {
namespace {

struct KeyboardTest : ::testing::Test {
  ScriptedDisplay display;
  Screen screen;
  Keyboard keys{display, screen};
  // A pending signal lives outside the fixture, so one left behind would end the first wait of the
  // next test.
  void TearDown() override { clear_pending_signal(); }
};

// The expected times fit 18.2 ticks a second: 91 ticks are 5000 ms, and 51 are 2802 ms with the
// fraction dropped.
TEST_F(KeyboardTest, TimedWaitRunsOutItsTicks) {
  EXPECT_EQ(keys.wait_ticks(91), key::none);
  EXPECT_EQ(display.now_ms(), 5000);
  EXPECT_EQ(keys.wait_ticks(51), key::none);
  EXPECT_EQ(display.now_ms(), 5000 + 2802);
}

TEST_F(KeyboardTest, TimedWaitEndsWithAKey) {
  display.press('a', 1000);
  EXPECT_EQ(keys.wait_ticks(91), 'a');
  EXPECT_EQ(display.now_ms(), 1000);
}

TEST_F(KeyboardTest, KeyLaterThanTheLimitStaysForTheNextWait) {
  display.press('a', 6000);
  EXPECT_EQ(keys.wait_ticks(91), key::none);
  EXPECT_EQ(keys.get_key(), 'a');
  EXPECT_EQ(display.now_ms(), 6000);
}

// Keys typed before the wait began must not end it, and they are gone afterwards rather than kept
// for the next read.
TEST_F(KeyboardTest, TimedWaitDiscardsTypeAhead) {
  display.type_ahead('x');
  display.type_ahead('y');
  EXPECT_EQ(keys.wait_ticks(51), key::none);
  EXPECT_EQ(display.pending(), 0u);
}

// F1 is served at 100, and k comes 60000 ms after it, at 60100. That is far beyond the 5000 ms of
// 91 ticks, yet the wait still returns k.
TEST_F(KeyboardTest, AfterAHotKeyTheTimedWaitHasNoLimit) {
  int served = 0;
  keys.add_hot_key(key::f1, [&] { ++served; });
  display.press(key::f1, 100);
  display.press('k', 60000);
  EXPECT_EQ(keys.wait_ticks(91), 'k');
  EXPECT_EQ(served, 1);
  EXPECT_EQ(display.now_ms(), 60100);
}

TEST_F(KeyboardTest, SubstituteKeyIsHandedOn) {
  bool saved = false;
  keys.add_hot_key(
      key::f10, [&] { saved = true; }, key::ctrl_enter);
  display.press(key::f10);
  EXPECT_EQ(keys.get_key(), key::ctrl_enter);
  EXPECT_TRUE(saved);
}

TEST_F(KeyboardTest, HotKeyWithoutSubstituteIsSwallowed) {
  int served = 0;
  keys.add_hot_key(key::alt_x, [&] { ++served; });
  display.press(key::alt_x);
  display.press('q');
  EXPECT_EQ(keys.get_key(), 'q');
  EXPECT_EQ(served, 1);
  keys.remove_hot_key(key::alt_x);
  display.press(key::alt_x);
  EXPECT_EQ(keys.get_key(), key::alt_x);
}

// The entry disappears while its own routine is running. The first F1 is swallowed by the routine,
// and the second finds no hot key and comes back as a plain key.
TEST_F(KeyboardTest, RoutineMayRemoveItsOwnHotKey) {
  keys.add_hot_key(key::f1, [&] { keys.remove_hot_key(key::f1); });
  display.press(key::f1);
  display.press(key::f1);
  EXPECT_EQ(keys.get_key(), key::f1);
}

struct OneOfCase {
  KeyCode key;
  char answer;
};

// Enter stands for the default answer and echoes it as Y, while Esc answers 0 and echoes nothing.
// Letters come back in the case typed.
TEST_F(KeyboardTest, GetOneOfAnswers) {
  const OneOfCase cases[] = {
      {'Y', 'Y'}, {'y', 'y'}, {'N', 'N'}, {'n', 'n'}, {key::enter, 'Y'}, {key::esc, 0},
  };
  for (const OneOfCase& c : cases) {
    display.press('q');  // ignored
    display.press(key::f3);
    display.press(c.key);
    std::string echoed;
    EXPECT_EQ(keys.get_one_of("YyNn", 'Y', [&](char ch) { echoed += ch; }), c.answer);
    EXPECT_EQ(echoed, c.answer ? std::string(1, c.answer) : "");
    EXPECT_EQ(display.pending(), 0u);
  }
}

TEST_F(KeyboardTest, SignalDuringAWaitLeavesWith128PlusSignal) {
  raise_pending_signal(SIGTERM);
  display.press('a');
  try {
    keys.get_key();
    // Reached only if the wait returns normally instead of throwing.
    FAIL() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 128 + SIGTERM);
  }
}

// The typed key raises no real signal, but the exit code is the same, 128 + 2 = 130, and a timed
// wait honours it too.
TEST_F(KeyboardTest, CtrlCTypedEndsLikeSigint) {
  display.press(key::ctrl_c);
  try {
    keys.wait_ticks(51);
    FAIL() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 128 + SIGINT);
  }
}

TEST_F(KeyboardTest, ScreenIsPresentedBeforeEveryWait) {
  screen.at(0, 0).ch = 'Z';
  display.press('a');
  keys.get_key();
  ASSERT_EQ(display.waits.size(), 1u);
  EXPECT_EQ(display.waits[0].at(0, 0).ch, 'Z');
}

}  // namespace
}  // namespace glean

/*
 * Feeds the same pseudo-random echo lines to two windows, one written at once and one through a
 * ProgressEcho, and compares cells, cursor and beep count after the echo has drawn. A second test
 * moves a scripted clock to show that tick() holds a draw back until enough time has passed.
 */
#include "processor/progress_echo.h"

#include <gtest/gtest.h>

#include <string>

#include "common/window/kit.h"
#include "tests/scripted_display.h"

namespace glean {
namespace {

// Two kits with the progress window open: one draws every echo line at once,
// the other through ProgressEcho. Their screens must agree whenever the echo
// has drawn.
struct ProgressEchoTest : ::testing::Test {
  ScriptedDisplay eager_display, lazy_display;
  Kit eager{eager_display}, lazy{lazy_display};
  ProgressEcho echo{lazy};
  // Fixed, so each run replays the same lines, and not zero, because the shifts and XORs in next()
  // would then yield zero forever.
  uint64_t state = 7;

  void SetUp() override {
    for (Kit* kit : {&eager, &lazy}) {
      kit->windows.open(6, 10, 20, 70, frame::double_line, 0x3F, 0x3F);
      kit->windows.add_shadow();
    }
  }
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  std::string value() {
    std::string v;
    const size_t length = next() % 5 == 0 ? 40 + next() % 40 : next() % 16;
    for (size_t i = 0; i < length; ++i) v += static_cast<char>('A' + next() % 26);
    // The literal is split because a hex escape would otherwise take the A as a further digit.
    if (next() % 40 == 0) v += "\x1b" "A\x4E";  // a colour switch inside a name
    if (next() % 60 == 0) v += "\a";
    return v;
  }
  void expect_same() {
    EXPECT_EQ(lazy.screen.cells(), eager.screen.cells());
    EXPECT_EQ(lazy.screen.cursor, eager.screen.cursor);
    EXPECT_EQ(lazy_display.beeps, eager_display.beeps);
  }
};

TEST_F(ProgressEchoTest, GatheredLinesLeaveTheWindowAsDrawingEachLine) {
  constexpr EchoFormat kFormats[] = {{"", " ", " Signed on\n"},
                                     {"\tand DOWN leeeeched ", "", "\n"},
                                     {"\tand *<UP>* leeeeched ", "", "\n"}};
  for (int line = 0; line < 5000; ++line) {
    const EchoFormat& format = kFormats[next() % 3];
    const std::string a = value();
    const std::string b = format.between.empty() ? "" : value();
    eager.windows.put(std::string(format.before) + a + std::string(format.between) + b +
                      std::string(format.after));
    echo.add(format, a, b);
    // About 97 lines gather between draws, far more than the window's 13 inner rows, so most have
    // scrolled away by then.
    if (next() % 97 == 0) {
      echo.draw();
      SCOPED_TRACE(line);
      expect_same();
    }
  }
  echo.draw();
  expect_same();
}

TEST_F(ProgressEchoTest, DrawsAtALimitedRate) {
  const int before = lazy_display.presents;
  echo.add({"", " ", " Signed on\n"}, "John", "Smith");
  echo.tick();
  EXPECT_EQ(lazy_display.presents, before + 1) << "the first tick draws";
  echo.add({"", " ", " Signed on\n"}, "Mary", "Jones");
  echo.tick();
  EXPECT_EQ(lazy_display.presents, before + 1) << "too soon";
  lazy_display.advance(40);
  echo.tick();
  EXPECT_EQ(lazy_display.presents, before + 2);
  // Sixteen cells, columns 11 to 26: "Mary Jones" takes ten and " Signe" six.
  EXPECT_EQ(lazy.screen.text(8, 11, 26), "Mary Jones Signe");
}

}  // namespace
}  // namespace glean

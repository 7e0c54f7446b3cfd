#include "processor/progress_echo.h"

#include <gtest/gtest.h>

#include <string>

#include "common/window/kit.h"
#include "tests/support/scripted_display.h"
#include "tests/support/xorshift.h"

namespace glean {
namespace {

// Two kits with the progress window open: one draws every echo line at once,
// the other through ProgressEcho. Their screens must agree whenever the echo
// has drawn.
struct ProgressEchoTest : ::testing::Test {
  ScriptedDisplay eager_display, lazy_display;
  Kit eager{eager_display}, lazy{lazy_display};
  ProgressEcho echo{lazy};
  XorShift next{7};

  void SetUp() override {
    for (Kit* kit : {&eager, &lazy}) {
      kit->windows.open(6, 10, 20, 70, frame::double_line, 0x3F, 0x3F);
      kit->windows.add_shadow();
    }
  }
  std::string value() {
    std::string v;
    const size_t length = next() % 5 == 0 ? 40 + next() % 40 : next() % 16;
    for (size_t i = 0; i < length; ++i) v += static_cast<char>('A' + next() % 26);
    // Window output codes inside a name: drawn as characters.
    if (next() % 40 == 0)
      v += "\x1b"
           "A\x4E";
    if (next() % 60 == 0) v += "\a";
    if (next() % 70 == 0) v += "\n\r\b\t";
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
    // Values are drawn as text, the format texts with their output codes.
    eager.windows.put(format.before);
    eager.windows.put_text(a);
    eager.windows.put(format.between);
    eager.windows.put_text(b);
    eager.windows.put(format.after);
    echo.add(format, a, b);
    if (next() % 97 == 0) {
      echo.draw();
      SCOPED_TRACE(line);
      expect_same();
    }
  }
  echo.draw();
  expect_same();
}

// Bytes of a caller's name or a file name that the window would take as its
// output codes (BEL rings, ESC 'A' attr recolours every later line, ESC eats
// the next byte, CR LF BS TAB move the cursor) reach the window as text: one
// cell each, in the window's colour, the rows as without them.
TEST_F(ProgressEchoTest, ValuesFromTheLogAreTextNotWindowCodes) {
  struct Case {
    const char* name;
    EchoFormat format;
    std::string value, value2;
  };
  const Case cases[] = {
      {"BEL in a name", {"", " ", " Signed on\n"}, "Jo\ahn", "Smith"},
      {"a colour switch in a name",
       {"", " ", " Signed on\n"},
       std::string("Jo\x1b"
                   "A\x00",
                   5),
       "Smith"},
      {"ESC at the end of a file name", {"\tand DOWN leeeeched ", "", "\n"}, "GAMES.ZI\x1b", ""},
      {"CR, LF, BS and TAB in a file name", {"\tand DOWN leeeeched ", "", "\n"}, "A\r\n\b\tB", ""},
  };
  const std::string after = "next";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDisplay display;
    Kit kit{display};
    kit.windows.open(6, 10, 20, 70, frame::double_line, 0x3F, 0x3F);
    ProgressEcho progress(kit);
    progress.add(c.format, c.value, c.value2);
    progress.add({"", "", "\n"}, after);
    progress.draw();
    EXPECT_EQ(display.beeps, 0);
    const std::string shown = std::string(c.format.before.substr(0, 1) == "\t" ? 8 : 0, ' ') +
                              std::string(c.format.before.substr(c.format.before.empty() ? 0 : 1)) +
                              c.value + std::string(c.format.between) + c.value2 +
                              std::string(c.format.after.substr(0, c.format.after.size() - 1));
    // The echo line, byte for byte, on the window's first row, in its colour.
    EXPECT_EQ(kit.screen.text(7, 11, 10 + static_cast<int>(shown.size())), shown);
    for (int col = 11; col <= 70; ++col) EXPECT_EQ(kit.screen.at(7, col).attr, 0x3F) << col;
    // The next echo line on the next row, in the window's colour too.
    EXPECT_EQ(kit.screen.text(8, 11, 14), after);
    EXPECT_EQ(kit.screen.at(8, 11).attr, 0x3F);
  }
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
  EXPECT_EQ(lazy.screen.text(8, 11, 26), "Mary Jones Signe");
}

}  // namespace
}  // namespace glean

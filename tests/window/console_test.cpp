/*
 * Exercises the console that text is printed through. With no screen attached, text goes straight
 * to one of two streams; after attach() it is drawn into the screen's cells and kept, and finish()
 * decides by the exit code whether the kept text is written or dropped. The later tests cover the
 * filter, shared by both paths, that puts '?' for unsafe bytes, and the choice of its encoding
 * from the locale variables.
 */
#include "common/window/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/screen/screen.h"

namespace glean {
namespace {

// A FILE* whose contents the test can read back.
struct Capture {
  FILE* f = tmpfile();
  ~Capture() { fclose(f); }
  // Reading stops at the end of the file and leaves the position there, so a look in mid-test does
  // not make the console's next write land on earlier output.
  std::string text() {
    fflush(f);
    std::string s;
    rewind(f);
    for (int c; (c = fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
  }
};

TEST(ConsoleTest, DirectModeWritesAtOnce) {
  Capture out, err;
  Console console(out.f, err.f);
  console.printf("Argc is %d\n", 2);
  console.err("lseek to beginning failed: x\n");
  EXPECT_EQ(out.text(), "Argc is 2\n");
  EXPECT_EQ(err.text(), "lseek to beginning failed: x\n");
}

TEST(ConsoleTest, FullScreenTextIsDrawnAndKeptInOrder) {
  Capture out, err;
  Console console(out.f, err.f);
  Screen screen;
  console.attach(&screen);
  console.out("Could not open BullFile X:\\B.BBS");
  console.err("E\n");
  console.out("Argc is 2\n");
  EXPECT_EQ(out.text(), "");
  // Both streams share one cursor while the screen is up: the first text fills columns 0 to 31, so
  // the E sent to err() lands in column 32.
  EXPECT_EQ(screen.text(0, 0, 33), "Could not open BullFile X:\\B.BBSE ");
  EXPECT_EQ(screen.text(1, 0, 9), "Argc is 2 ");
  EXPECT_EQ(screen.cursor.row, 2);
  // A nonzero exit code releases the kept text, each piece to its own stream, so the E no longer
  // stands between the two out() texts.
  console.finish(1);
  EXPECT_EQ(out.text(), "Could not open BullFile X:\\B.BBSArgc is 2\n");
  EXPECT_EQ(err.text(), "E\n");
}

TEST(ConsoleTest, NormalEndDropsKeptText) {
  Capture out, err;
  Console console(out.f, err.f);
  Screen screen;
  console.attach(&screen);
  console.out("Argc is 2\n");
  console.finish(0);
  EXPECT_EQ(out.text(), "");
}

TEST(ConsoleTest, LastRowScrollsTheWholeScreen) {
  Console console(nullptr, nullptr);
  Screen screen;
  screen.at(0, 0).ch = 'T';
  screen.cursor = {24, 0, true};
  console.attach(&screen);
  // The line end on row 24 moves everything up by one: "one" goes to row 23, the T in row 0 is
  // lost and "two" is drawn on the freed row.
  console.out("one\ntwo");
  EXPECT_EQ(screen.text(23, 0, 2), "one");
  EXPECT_EQ(screen.text(24, 0, 2), "two");
  EXPECT_EQ(screen.at(0, 0).ch, ' ');
  console.finish(0);
}

}  // namespace
}  // namespace glean

namespace glean {
namespace {

// What each output encoding lets through of bytes from outside: a LF and
// printable text only; every control, and every byte that is no text in the
// encoding, becomes '?'.
TEST(ConsoleTextTest, UnsafeBytesBecomeStandIns) {
  using E = ConsoleEncoding;
  struct Case {
    const char* name;
    std::string text;
    // In the eight-bit form 0x80 to 0x9F count as controls and higher bytes as letters: the euro
    // sign E2 82 AC comes out as E2 ? AC, while UTF-8 keeps the sequence whole and ASCII gives
    // three '?'.
    std::string ascii, eight_bit, utf8;
    // clang-format off
  } cases[] = {
      {"printable ASCII and the line end", "Bob Smith\n", "Bob Smith\n", "Bob Smith\n", "Bob Smith\n"},
      {"C0 controls, tab, CR and NUL included", std::string("a\x1b[?1049h\tb\rc\bd\a\0e", 18), "a?[?1049h?b?c?d??e",
       "a?[?1049h?b?c?d??e", "a?[?1049h?b?c?d??e"},
      {"DEL", "x\x7fy", "x?y", "x?y", "x?y"},
      {"a lone C1 CSI (0x9B)", "\x9b" "31m", "?31m", "?31m", "?31m"},
      {"C1 CSI encoded in UTF-8", "\xc2\x9b" "31m", "??31m", "\xc2?31m", "??31m"},
      {"CP437 letters (not UTF-8)", "Ren\x82 M\x81ller", "Ren? M?ller", "Ren? M?ller", "Ren? M?ller"},
      {"Latin-1 letters", "Jos\xe9", "Jos?", "Jos\xe9", "Jos?"},
      {"valid UTF-8", "Jos\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "Jos?? ??? ????",
       "Jos\xc3\xa9 \xe2?\xac \xf0???", "Jos\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"overlong, surrogate and cut-off UTF-8", "\xc0\xaf \xed\xa0\x80 \xe2\x82", "?? ??? ??",
       "\xc0\xaf \xed\xa0? \xe2?", "?? ??? ??"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safe_console_text(c.text, E::ascii), c.ascii);
    EXPECT_EQ(safe_console_text(c.text, E::eight_bit), c.eight_bit);
    EXPECT_EQ(safe_console_text(c.text, E::utf8), c.utf8);
  }
}

TEST(ConsoleTextTest, ConsoleWritesEveryTextSafelyOnBothPaths) {
  // The literal is split because the E of Evil would otherwise be read as another hex digit of
  // \x07.
  const std::string line =
      "Could not figure out 08:00 \x1b]2;X\x07"
      "Evil\r\n\n";
  const std::string safe = "Could not figure out 08:00 ?]2;X?Evil?\n\n";
  Capture direct_out, direct_err;
  Console direct(direct_out.f, direct_err.f, ConsoleEncoding::utf8);
  direct.out(line);
  EXPECT_EQ(direct_out.text(), safe);
  // Kept while the screen is up, written after the restore: the same.
  Capture kept_out, kept_err;
  Console kept(kept_out.f, kept_err.f, ConsoleEncoding::utf8);
  Screen screen;
  kept.attach(&screen);
  kept.out(line);
  EXPECT_EQ(screen.text(0, 0, 37), "Could not figure out 08:00 ?]2;X?Evil?");
  kept.finish(1);
  EXPECT_EQ(kept_out.text(), safe);
}

TEST(ConsoleTextTest, EncodingFollowsTheLocaleVariables) {
  // The first variable that is set and not empty decides, in the order LC_ALL, LC_CTYPE, LANG: C
  // in LC_CTYPE wins over a UTF-8 LANG, but an empty LC_ALL is passed over.
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    ConsoleEncoding expected;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", ConsoleEncoding::utf8},
      {nullptr, nullptr, "de_DE.utf8", ConsoleEncoding::utf8},
      {nullptr, "C", "en_US.UTF-8", ConsoleEncoding::ascii},
      {"POSIX", nullptr, "en_US.UTF-8", ConsoleEncoding::ascii},
      {nullptr, nullptr, "de_DE.ISO-8859-1", ConsoleEncoding::eight_bit},
      {"", nullptr, "C.UTF-8", ConsoleEncoding::utf8},
      {nullptr, nullptr, nullptr, ConsoleEncoding::ascii},
  };
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string saved[3];
  bool had[3];
  // The values are copied since setenv() may invalidate what getenv() returned, and had[] tells an
  // unset variable from an empty one when they are put back.
  for (int i = 0; i < 3; ++i) {
    const char* v = getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
  }
  for (const Case& c : cases) {
    const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
    for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    EXPECT_EQ(console_encoding_from_environment(), c.expected)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  for (int i = 0; i < 3; ++i) had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
}

}  // namespace
}  // namespace glean

/*
 * Checks where console text goes: straight to the two streams at first, but onto the screen once
 * one is attached. Text kept meanwhile reaches its own stream at finish(1) and is dropped at
 * finish(0). Temporary files stand in for the streams so that output can be read back.
 */
#include "common/window/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/window/screen.h"

namespace glean {
namespace {

// A FILE* whose contents the test can read back.
struct Capture {
  FILE* f = tmpfile();
  ~Capture() { fclose(f); }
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
  // The first message fills columns 0 to 31 and has no newline, so the error text follows at
  // column 32 of the same row.
  EXPECT_EQ(screen.text(0, 0, 33), "Could not open BullFile X:\\B.BBSE ");
  EXPECT_EQ(screen.text(1, 0, 9), "Argc is 2 ");
  EXPECT_EQ(screen.cursor.row, 2);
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
  // Row 24 is the last, so the newline after "one" moves that text up to row 23 and pushes the T
  // off row 0.
  screen.cursor = {24, 0, true};
  console.attach(&screen);
  console.out("one\ntwo");
  EXPECT_EQ(screen.text(23, 0, 2), "one");
  EXPECT_EQ(screen.text(24, 0, 2), "two");
  EXPECT_EQ(screen.at(0, 0).ch, ' ');
  console.finish(0);
}

}  // namespace
}  // namespace glean

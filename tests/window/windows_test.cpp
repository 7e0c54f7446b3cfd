/*
 * Drives a stack of text windows over an in-memory screen and reads back the cells, attributes and
 * cursor it leaves there. The corners passed to open are screen coordinates and inclusive, while
 * print positions and the window cursor count from the interior's first cell. Each test starts
 * with its own blank screen. The table-driven tests close their window at the end of every case,
 * so the next case opens on the same screen with its window cursor back at 0,0.
 */
#include "common/window/windows.h"

#include <gtest/gtest.h>

#include <string>

namespace glean {
namespace {

// The screen must stay declared above the stack: members are built in declaration order, and the
// stack is constructed from the screen.
struct WindowsTest : ::testing::Test {
  Screen screen;
  WindowStack windows{screen};
  // Marks every cell so that restores can be told from blanks.
  void paint_background() {
    // The letter changes with the diagonal and the attribute with the row, so a cell put back one
    // column or one row off shows up. Cell (7, 21) gets 'c' (28 % 26 = 2) with attribute 7.
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c)
        screen.at(r, c) = Cell{static_cast<uint8_t>('a' + (r + c) % 26), static_cast<uint8_t>(r)};
  }
};

// The CP437 bytes expected for one frame type. One side byte serves both the left and the right
// edge.
struct FrameCase {
  int type;
  uint8_t tl, top, tr, side, bl, br;
};

TEST_F(WindowsTest, FramesOfEveryType) {
  const FrameCase cases[] = {
      {frame::single, 0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
      {frame::double_line, 0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},
      {frame::single_h_double_v, 0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},
      {frame::double_h_single_v, 0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE},
  };
  for (const FrameCase& f : cases) {
    SCOPED_TRACE(f.type);
    // Rows 2 to 6 and columns 3 to 10 make a box of 5 by 8. The frame takes one cell on each edge,
    // which leaves an interior of 3 by 6 that starts at (3, 4). The first attribute is for the
    // frame, the second for the interior.
    ASSERT_TRUE(windows.open(2, 3, 6, 10, f.type, 0x3F, 0x30));
    EXPECT_EQ(screen.at(2, 3), (Cell{f.tl, 0x3F}));
    EXPECT_EQ(screen.at(2, 4), (Cell{f.top, 0x3F}));
    EXPECT_EQ(screen.at(2, 10), (Cell{f.tr, 0x3F}));
    EXPECT_EQ(screen.at(4, 3), (Cell{f.side, 0x3F}));
    EXPECT_EQ(screen.at(4, 10), (Cell{f.side, 0x3F}));
    EXPECT_EQ(screen.at(6, 3), (Cell{f.bl, 0x3F}));
    EXPECT_EQ(screen.at(6, 10), (Cell{f.br, 0x3F}));
    EXPECT_EQ(screen.at(3, 4), (Cell{' ', 0x30}));
    const Window* w = windows.active();
    EXPECT_EQ(w->top, 3);
    EXPECT_EQ(w->left, 4);
    EXPECT_EQ(w->width(), 6);
    EXPECT_EQ(w->height(), 3);
    windows.close();
  }
}

TEST_F(WindowsTest, UnframedWindowUsesFillCharacterEverywhere) {
  // The fill character is set before the open, because the open is what paints the interior with
  // it. Without a frame the interior is the whole box, here all 80 columns of rows 0 to 23, and
  // row 24 keeps the screen's default blank.
  windows.set_fill(0xB0);
  ASSERT_TRUE(windows.open(0, 0, 23, 79, frame::none, 0, 0x01));
  EXPECT_EQ(screen.at(0, 0), (Cell{0xB0, 0x01}));
  EXPECT_EQ(screen.at(23, 79), (Cell{0xB0, 0x01}));
  EXPECT_EQ(screen.at(24, 0), (Cell{' ', 0x07}));
  EXPECT_EQ(windows.active()->width(), 80);
}

TEST_F(WindowsTest, InvalidCornersAreRefused) {
  // In turn: a row above the screen, a bottom row one past the last (24), a bottom above its top,
  // and a right column one past the last (79).
  const int bad[][4] = {{-1, 0, 3, 3}, {0, 0, 25, 10}, {5, 5, 4, 9}, {0, 70, 2, 80}};
  for (auto& b : bad) {
    EXPECT_FALSE(windows.open(b[0], b[1], b[2], b[3], frame::single, 7, 7));
    EXPECT_EQ(windows.last_error(), "Invalid coordinates");
  }
  // Rows 3 and 4 would both be frame lines. The same corners are accepted without a frame, and the
  // depth of 1 shows that the refused opens left nothing on the stack.
  EXPECT_FALSE(windows.open(3, 3, 4, 9, frame::single, 7, 7)) << "no interior row";
  EXPECT_TRUE(windows.open(3, 3, 4, 9, frame::none, 7, 7));
  EXPECT_EQ(windows.depth(), 1u);
}

TEST_F(WindowsTest, CloseRestoresWindowShadowAndCursor) {
  paint_background();
  // The copy is taken before the cursor is placed, so only its cells serve for comparison and the
  // cursor is checked against literals.
  const Screen before = screen;
  screen.cursor = {17, 40, true};
  ASSERT_TRUE(windows.open(3, 0, 15, 77, frame::double_line, 0x3F, 0x3F));
  windows.add_shadow();
  ASSERT_TRUE(windows.open(19, 4, 20, 76, frame::none, 0x5F, 0x5F));
  windows.add_shadow();
  windows.put("hello");
  // Windows close in reverse order of opening, each putting back what it and its shadow covered.
  // The cursor that the text moved returns to where it stood before the first open.
  windows.close();
  windows.close();
  EXPECT_EQ(screen.cells(), before.cells());
  EXPECT_EQ(screen.cursor.row, 17);
  EXPECT_EQ(screen.cursor.col, 40);
}

TEST_F(WindowsTest, ShadowIsRowBelowAndTwoColumnsRight) {
  paint_background();
  ASSERT_TRUE(windows.open(3, 10, 5, 20, frame::single, 0x3F, 0x3F));
  windows.add_shadow();
  // Right side: rows 4..6, columns 21 and 22; bottom: row 6, columns 12..22.
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      // The window's own cells are skipped below. The corner cells (6, 21) and (6, 22) belong to
      // both strips of the shadow, and every cell outside them must still have its row number as
      // attribute.
      const bool inside = r >= 3 && r <= 5 && c >= 10 && c <= 20;
      const bool right = (c == 21 || c == 22) && r >= 4 && r <= 6;
      const bool below = r == 6 && c >= 12 && c <= 22;
      if (inside) continue;
      const Cell& cell = screen.at(r, c);
      EXPECT_EQ(cell.ch, 'a' + (r + c) % 26) << r << "," << c << ": the shadow keeps characters";
      EXPECT_EQ(cell.attr, (right || below) ? 0x08 : r) << r << "," << c;
    }
}

TEST_F(WindowsTest, ShadowAtScreenEdgeIsClipped) {
  // The shadow would need row 25 and columns 80 and 81, all off the screen, so none of it can be
  // drawn. The close must cope with that as well.
  ASSERT_TRUE(windows.open(22, 70, 24, 79, frame::single, 0x3F, 0x3F));
  windows.add_shadow();
  windows.close();
  EXPECT_EQ(screen.at(24, 79), (Cell{' ', 0x07}));
}

TEST_F(WindowsTest, TitleCentredInTopFrameLine) {
  ASSERT_TRUE(windows.open(3, 0, 15, 77, frame::double_line, 0x3F, 0x3F));
  windows.title("\xdd Glean Roll Configuration \xde", 0x3F);
  // 78 columns wide, 28 characters: starts at column 25.
  EXPECT_EQ(screen.text(3, 25, 52), "\xdd Glean Roll Configuration \xde");
  // The cells on either side of the title still show the double line: the title replaces just the
  // columns it needs.
  EXPECT_EQ(screen.at(3, 24).ch, 0xCD);
  EXPECT_EQ(screen.at(3, 53).ch, 0xCD);
}

TEST_F(WindowsTest, PrintPositionsAreInteriorRelativeAndClipped) {
  ASSERT_TRUE(windows.open(1, 12, 3, 67, frame::single, 0x3F, 0x3F));
  windows.print_centred(0, "Glean Roll! v.09b", 0x3F);  // interior 54 wide: column (54-17)/2 = 18
  EXPECT_EQ(screen.text(2, 13 + 18, 13 + 18 + 16), "Glean Roll! v.09b");
  // The column given is that of the last character: interior column 53 is screen column 13 + 53 =
  // 66, so END fills 64 to 66.
  windows.print_right(0, 53, "END", 0x4F);
  EXPECT_EQ(screen.text(2, 64, 66), "END");
  EXPECT_EQ(screen.at(2, 66).attr, 0x4F);
  // Interior column 50 is screen column 63. Four characters fit up to 66 and the other six are
  // cut, not wrapped.
  windows.print_at(0, 50, "0123456789", 0x3F);
  EXPECT_EQ(screen.text(2, 63, 66), "0123");
  EXPECT_EQ(screen.at(2, 67).ch, 0xB3) << "the frame is not overwritten";
  const Cursor c = screen.cursor;
  windows.print_at(0, 0, "x", 0x3F);
  EXPECT_EQ(screen.cursor, c) << "printing at a position does not move the cursor";
}

struct TtyCase {
  const char* name;
  std::string text;
  int row, col;      // window cursor afterwards
  const char* row0;  // interior row 0 afterwards (10 columns)
  const char* row1;
};

TEST_F(WindowsTest, TtyControlCodes) {
  // Backspace moves without erasing, so in "abc\bX" the X replaces the c. A tab after one
  // character goes to column 8, and the b leaves the cursor at 9. A newline straight after a full
  // row moves down one row in total, so no empty row appears between the two.
  const TtyCase cases[] = {
      {"plain", "abc", 0, 3, "abc       ", "          "},
      {"carriage return", "abc\rX", 0, 1, "Xbc       ", "          "},
      {"line feed to column 0", "abc\nd", 1, 1, "abc       ", "d         "},
      {"tab to multiple of 8", "a\tb", 0, 9, "a       b ", "          "},
      {"backspace", "abc\bX", 0, 3, "abX       ", "          "},
      {"backspace at column 0", "\bX", 0, 1, "X         ", "          "},
      {"bell draws nothing", "a\ab", 0, 2, "ab        ", "          "},
      {"wrap at right edge", "0123456789ab", 1, 2, "0123456789", "ab        "},
      {"full row then newline", "0123456789\nx", 1, 1, "0123456789", "x         "},
  };
  for (const TtyCase& t : cases) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(windows.open(5, 5, 9, 16, frame::single, 0x3F, 0x3F));  // 3 x 10 interior
    windows.put(t.text);
    EXPECT_EQ(windows.active()->cur_row, t.row);
    EXPECT_EQ(windows.active()->cur_col, t.col);
    EXPECT_EQ(screen.text(6, 6, 15), t.row0);
    EXPECT_EQ(screen.text(7, 6, 15), t.row1);
    windows.close();
  }
}

TEST_F(WindowsTest, EscASwitchesTextAttribute) {
  ASSERT_TRUE(windows.open(9, 26, 13, 55, frame::single, 0x6F, 0x6F));
  // ESC A takes the byte after it as the new attribute, here 0x6E. The literal is split because a
  // hex escape takes every hex digit that follows, and the A would join \x1b. The newline leads to
  // screen row 11, where the 26 characters of the question fill columns 27 to 52 and the Y lands
  // on 53.
  windows.put(
      "\n Quit demo, are you sure? \x1b"
      "A\x6eY\b");
  EXPECT_EQ(screen.text(11, 27, 53), " Quit demo, are you sure? Y");
  EXPECT_EQ(screen.at(11, 52).attr, 0x6F);
  EXPECT_EQ(screen.at(11, 53).attr, 0x6E);
  EXPECT_EQ(screen.cursor.row, 11);
  EXPECT_EQ(screen.cursor.col, 53) << "backspace steps back onto the Y";
}

TEST_F(WindowsTest, ScrollsInsideWindowOnly) {
  paint_background();
  ASSERT_TRUE(windows.open(6, 10, 9, 20, frame::double_line, 0x3F, 0x3F));  // 2 rows x 9
  // Each newline on the last row scrolls by one. The third one moves "three" up to the first
  // interior row and leaves a blank row in the window's attribute, not in the background's.
  windows.put("one\ntwo\nthree\n");
  EXPECT_EQ(screen.text(7, 11, 19), "three    ");
  EXPECT_EQ(screen.text(8, 11, 19), "         ");
  EXPECT_EQ(screen.at(8, 11).attr, 0x3F);
  EXPECT_EQ(screen.at(6, 11).ch, 0xCD) << "the frame does not scroll";
  EXPECT_EQ(screen.at(7, 21).ch, 'a' + (7 + 21) % 26) << "outside the window nothing moves";
}

TEST_F(WindowsTest, FormattedPrintStopsAt255Characters) {
  ASSERT_TRUE(windows.open(0, 0, 24, 79, frame::none, 0x07, 0x07));
  // The text would be 301 characters long. The 255 that are kept fill three rows of 80 and 15
  // cells of the fourth, so the bar is never drawn and the next print continues at column 15.
  windows.printf("%s|", std::string(300, 'x').c_str());
  EXPECT_EQ(windows.active()->cur_row, 3);
  EXPECT_EQ(windows.active()->cur_col, 255 - 240);
  EXPECT_EQ(screen.at(3, 14).ch, 'x');
  EXPECT_EQ(screen.at(3, 15).ch, ' ') << "the 256th character and beyond are dropped";
  windows.printf("  %d records processed", 42);
  EXPECT_EQ(screen.text(3, 15, 36), "  42 records processed");
}

TEST_F(WindowsTest, OutputWithoutWindowIsDropped) {
  const Screen before = screen;
  windows.put("echo");
  windows.printf("%d", 1);
  windows.print_at(0, 0, "x", 0x07);
  EXPECT_EQ(screen.cells(), before.cells());
  EXPECT_FALSE(windows.close());
}

TEST_F(WindowsTest, HelpCategoryFollowsTheWindowBelow) {
  ASSERT_TRUE(windows.open(6, 0, 22, 77, frame::double_line, 0x3F, 0x3F));
  // This category is stored with the window, while the next call changes just the current one.
  // Opening a window leaves the current category alone, and closing it brings back the stored 1,
  // not the 5.
  windows.set_help_category(1);
  windows.set_current_help_category(5);  // a field of the form
  ASSERT_TRUE(windows.open(10, 10, 12, 40, frame::single, 0x4F, 0x4F));
  EXPECT_EQ(windows.help_category(), 5) << "a window on top keeps the field's category";
  windows.close();
  EXPECT_EQ(windows.help_category(), 1);

  // This window stores no category of its own, so closing the one above it leaves the current 17
  // in place.
  ASSERT_TRUE(windows.open(6, 19, 8, 59, frame::double_line, 0x30, 0x30));
  windows.set_current_help_category(17);  // the node prompt stores none
  ASSERT_TRUE(windows.open(10, 10, 12, 40, frame::single, 0x4F, 0x4F));
  windows.close();
  EXPECT_EQ(windows.help_category(), 17);
}

TEST_F(WindowsTest, MonochromeMapsEveryAttribute) {
  // Set before the open so that the frame, interior and shadow are all mapped. The coloured
  // backgrounds 0x3F and 0x1E become 0x70. On black, 0x0F and 0x01 stay as they are, and 0x8C
  // keeps its high bit and becomes 0x8F.
  windows.set_monochrome(true);
  ASSERT_TRUE(windows.open(2, 2, 6, 20, frame::single, 0x3F, 0x1E));
  windows.add_shadow();
  EXPECT_EQ(screen.at(2, 2).attr, 0x70);
  EXPECT_EQ(screen.at(3, 3).attr, 0x70);
  windows.print_at(0, 0, "x", 0x0F);
  EXPECT_EQ(screen.at(3, 3).attr, 0x0F);
  windows.print_at(0, 1, "x", 0x01);
  EXPECT_EQ(screen.at(3, 4).attr, 0x01);
  windows.print_at(0, 2, "x", 0x8C);
  EXPECT_EQ(screen.at(3, 5).attr, 0x8F);
  EXPECT_EQ(screen.at(7, 10).attr, 0x08);
}

}  // namespace
}  // namespace glean

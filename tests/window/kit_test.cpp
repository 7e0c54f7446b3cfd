/*
 * Checks the error box and the shutdown of Kit on a scripted display, which keeps a copy of the
 * screen for each key wait. That copy shows the box while it was up, and the kit's own screen
 * afterwards shows that it was removed.
 */
#include "common/window/kit.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_display.h"

namespace glean {
namespace {

struct ErrorBoxCase {
  int cursor_row, cursor_col;
  int top, left;  // expected outer top-left corner
};

// Down to cursor row 20 the box opens two rows below the cursor, and its three rows then just fit:
// 22 to 24. From row 21 on it opens four rows above, so 21 gives 17. The left edge follows the
// cursor but is pulled back to fit 80 columns: the text has 25 characters, the width is 29, and
// column 79 becomes 51.
TEST(KitTest, ErrorBoxPlacementAroundRow20) {
  const std::string text = "Cannot get info for file!";
  const int width = static_cast<int>(text.size()) + 4;
  const ErrorBoxCase cases[] = {
      {0, 0, 2, 0}, {10, 30, 12, 30}, {20, 5, 22, 5}, {21, 5, 17, 5}, {24, 79, 20, 80 - width},
  };
  for (const ErrorBoxCase& c : cases) {
    SCOPED_TRACE(c.cursor_row);
    ScriptedDisplay display;
    Kit kit(display);
    kit.screen.cursor = {c.cursor_row, c.cursor_col, true};
    const Screen before = kit.screen;
    display.press('x');
    kit.error_box(text);
    ASSERT_EQ(display.waits.size(), 1u);
    const Screen& shown = display.waits[0];
    EXPECT_EQ(shown.at(c.top, c.left), (Cell{0xDA, 0x4F}));
    EXPECT_EQ(shown.at(c.top + 2, c.left + width - 1), (Cell{0xD9, 0x4F}));
    EXPECT_EQ(shown.text(c.top + 1, c.left + 2, c.left + 1 + text.size()), text);
    EXPECT_EQ(shown.at(c.top + 1, c.left + 1).attr, 0x4F);
    // The title has 9 characters, so it starts (29 - 9) / 2 = 10 columns in from the left edge.
    const int title_col = c.left + (width - 9) / 2;
    EXPECT_EQ(shown.text(c.top, title_col, title_col + 8), "[ Error ]");
    EXPECT_EQ(display.beeps, 1);
    EXPECT_EQ(kit.screen.cells(), before.cells()) << "the box disappears";
    EXPECT_EQ(kit.screen.cursor, before.cursor);
    ASSERT_EQ(display.error_texts.size(), 1u);
    EXPECT_EQ(display.error_texts[0], text);
  }
}

TEST(KitTest, ErrorBoxServesHotKeysWhileItWaits) {
  ScriptedDisplay display;
  Kit kit(display);
  int help = 0;
  kit.keys.add_hot_key(key::f1, [&] { ++help; });
  display.press(key::f1);
  display.press(' ');
  kit.error_box("Invalid Node ID");
  EXPECT_EQ(help, 1);
  EXPECT_EQ(display.pending(), 0u);
}

TEST(KitTest, FinishStopsTheDisplayOnce) {
  ScriptedDisplay display;
  {
    // The inner scope destroys the kit before the counts are read, so a stop from its destructor
    // would be counted as well.
    Kit kit(display);
    kit.start_full_screen();
    kit.finish(0);
    kit.finish(1);
  }
  EXPECT_EQ(display.starts, 1);
  EXPECT_EQ(display.stops, 1);
}

}  // namespace
}  // namespace glean

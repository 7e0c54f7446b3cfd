/*
 * Draws the fixed 80x25 screens around a run as a stack of windows on the shared Kit, each placed
 * and coloured by a constant Rect. setup_screen() has to come first, since it starts the display
 * and registers the keys that the later waits rely on. show_start_screens() then builds the layers
 * from the background up and leaves the progress window on top for the echo during the log pass.
 * The final window opens over that, and restore_screen() ends the sequence.
 */
#include "processor/screens.h"

#include "common/dos/fixed_text.h"
#include "common/help/help.h"
#include "common/window/kit.h"
#include "common/window/ticks.h"

namespace glean {
namespace {

constexpr uint8_t kCyan = 0x3F;     // bright white on cyan
constexpr uint8_t kMagenta = 0x5F;  // bright white on magenta
constexpr uint8_t kRed = 0x4F;      // bright white on red
constexpr uint8_t kBrown = 0x6F;    // bright white on brown
constexpr uint8_t kBlueOnBlack = 0x01;
constexpr uint8_t kShade = 0xB0;

// 91 ticks at 18.2 a second make 5 seconds; the prompt's text names that time, so change both
// together.
constexpr int kStartPromptTicks = 91;  // 5 seconds

// Corners are inclusive screen cells, and a frame takes the outermost ones. kSummary spans rows 3
// to 15, 13 in all, so its double frame leaves 11 inside for the ten summary rows.
struct Rect {
  int row0, col0, row1, col1, frame_type;
  uint8_t frame_attr, attr;
};
constexpr Rect kBackground{0, 0, 23, 79, frame::none, kBlueOnBlack, kBlueOnBlack};
constexpr Rect kSummary{3, 0, 15, 77, frame::double_line, kCyan, kCyan};
constexpr Rect kStartPrompt{19, 4, 20, 76, frame::none, kMagenta, kMagenta};
constexpr Rect kStatusLine{24, 0, 24, 79, frame::none, kMagenta, kMagenta};
constexpr Rect kTitle{1, 12, 3, 67, frame::single, kCyan, kCyan};
constexpr Rect kProgress{6, 10, 20, 70, frame::double_line, kCyan, kCyan};
constexpr Rect kFinal{13, 14, 14, 63, frame::none, kMagenta, kMagenta};

// The question on the middle row of its window, the default answer in yellow
// on brown with the cursor back on it.
constexpr QuitQuestion kQuitQuestion{
    9, 26, 13, 55, kBrown, kBrown, "\n Quit demo, are you sure? \033A\x6EY\b"};

constexpr int kLabelColumn = 2;
constexpr int kValueColumn = 32;

// The captureless lambdas convert to plain function pointers, so the table holds no configuration
// and reads the one passed in at drawing time.
struct SummaryRow {
  const char* label;
  std::string_view (*value)(const NodeConfig&);
};
#define GLEAN_VALUE(field) [](const NodeConfig& c) { return field_text(c.field); }
const SummaryRow kSummaryRows[] = {
    {"B.B.S. Name ..................", GLEAN_VALUE(bbs_name)},
    {"SysOp First Name..............", GLEAN_VALUE(sysop_first_name)},
    {"SysOp Last Name...............", GLEAN_VALUE(sysop_last_name)},
    {"Activity Log Drive & Path.....", GLEAN_VALUE(activity_log_path)},
    {"Drive & Path to Bulletin......", GLEAN_VALUE(bulletin_path)},
    {"Drive & Path to Hello Screen..", GLEAN_VALUE(hello_path)},
    {"Create Import File?...........", GLEAN_VALUE(create_import)},
    {"Run Postcall or as an Event?..", GLEAN_VALUE(run_postcall)},
    {"Create a Bulletin ?...........", GLEAN_VALUE(create_bulletin)},
    {"Create a Hello Screen ?.......", GLEAN_VALUE(create_hello)},
};
#undef GLEAN_VALUE

bool open_window(Kit& kit, const Rect& r) {
  return kit.windows.open(r.row0, r.col0, r.row1, r.col1, r.frame_type, r.frame_attr, r.attr);
}

}  // namespace

// The key handlers capture this object, so it must outlive any key wait that could call them.
void ProcessorScreens::setup_screen() {
  program_.start();
  kit_.keys.add_hot_key(key::alt_x, [this] { program_.confirm_quit(kQuitQuestion); });
  setup_help(kit_, HelpSetup{"CXLDEMO.HLP", key::f1, 0x4E, 0x4C, 0x4F, 0x74,
                             [this] { kit_.windows.add_shadow(); }});
}

void ProcessorScreens::pause(int ticks) {
  if (!no_wait_) kit_.keys.wait_ticks(ticks);
}

bool ProcessorScreens::show_start_screens(const NodeConfig& config, std::string_view node_id) {
  // The whole screen is cleared in the colour found under the cursor.
  Screen& screen = kit_.screen;
  // Read before the loop below, which overwrites every cell, and before the cursor moves home.
  const uint8_t found = screen.at(screen.cursor.row, screen.cursor.col).attr;
  for (Cell& cell : screen.cells()) cell = Cell{' ', found};
  screen.cursor.row = screen.cursor.col = 0;

  // The background is the only window filled with the shade character.
  kit_.windows.set_fill(kShade);
  const bool background = open_window(kit_, kBackground);
  // Reset before the result is checked, so the blank fill is back on the failure path too.
  kit_.windows.set_fill(' ');
  if (!background) {
    program_.exit_message(ExitStatus::failed);
    return false;
  }

  open_window(kit_, kSummary);
  kit_.windows.add_shadow();
  kit_.windows.title("\xDD Glean Roll Configuration \xDE", kCyan);
  for (size_t row = 0; row < std::size(kSummaryRows); ++row) {
    kit_.windows.print_at(row, kLabelColumn, kSummaryRows[row].label, kCyan);
    // Labels are 30 characters wide from column 2, so values start right behind them at column 32.
    kit_.windows.print_at(row, kValueColumn, kSummaryRows[row].value(config), kCyan);
  }

  // The start prompt and its pause; then the summary goes with it.
  open_window(kit_, kStartPrompt);
  kit_.windows.add_shadow();
  kit_.windows.print_at(0, 1, "Processing Activity Log using above Configuration for node ",
                        kMagenta);
  // The text before it starts at column 1 and is 59 characters long with its trailing space, which
  // puts the node at column 60.
  kit_.windows.print_at(0, 60, node_id, kMagenta);
  kit_.windows.print_centred(1, "Press a key to continue, or wait 5 seconds", kMagenta);
  pause(kStartPromptTicks);
  kit_.windows.close();
  kit_.windows.close();

  open_window(kit_, kStatusLine);
  kit_.windows.print_at(0, 1, "[F1]=Help", kRed);
  kit_.windows.print_right(0, 78, "[Alt-X]=Quit", kRed);

  if (!open_window(kit_, kTitle)) {
    program_.exit_message(ExitStatus::failed);
    return false;
  }
  kit_.windows.add_shadow();
  kit_.windows.print_centred(0, "Glean Roll! v.09b", kCyan);

  // The progress window stays active while the log is read.
  if (open_window(kit_, kProgress)) kit_.windows.add_shadow();
  kit_.refresh();
  return true;
}

void ProcessorScreens::show_final_window(uint64_t record_count) {
  open_window(kit_, kFinal);
  kit_.windows.add_shadow();
  kit_.windows.print_centred(0, "Activity Log Processed!, Press any key to exit!", kMagenta);
  kit_.windows.printf("\n");
  // uint64_t may be a different type from unsigned long long, so the cast makes the argument match
  // %llu.
  kit_.windows.printf("  %llu records processed", static_cast<unsigned long long>(record_count));
  pause(kPauseTicks);
  kit_.windows.close();
}

// run() calls this after the streams are closed, and only for a run that finished or was quit by
// confirmation.
void ProcessorScreens::restore_screen() { program_.restore(true); }

}  // namespace glean

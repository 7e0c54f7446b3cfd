#include "processor/screens.h"

#include <cctype>
#include <string>

#include "common/fixed_text.h"
#include "common/help/help.h"
#include "common/window/kit.h"
#include "common/process/program_exit.h"

namespace glean {
namespace {

constexpr uint8_t kCyan = 0x3F;      // bright white on cyan
constexpr uint8_t kMagenta = 0x5F;   // bright white on magenta
constexpr uint8_t kRed = 0x4F;       // bright white on red
constexpr uint8_t kBrown = 0x6F;     // bright white on brown
constexpr uint8_t kBlueOnBlack = 0x01;
constexpr uint8_t kShade = 0xB0;

constexpr int kStartPromptTicks = 91;  // 5 seconds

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
constexpr Rect kQuit{9, 26, 13, 55, frame::single, kBrown, kBrown};

constexpr int kLabelColumn = 2;
constexpr int kValueColumn = 32;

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

void ProcessorScreens::setup_screen() {
  kit_.start_full_screen();
  saved_ = kit_.screen;  // cells and cursor
  kit_.keys.add_hot_key(key::alt_x, [this] { confirm_quit(); });
  setup_help(kit_, HelpSetup{"CXLDEMO.HLP", key::f1, 0x4E, 0x4C, 0x4F, 0x74,
                             [this] { add_shadow(); }});
}

void ProcessorScreens::pause(int ticks) {
  if (!no_wait_) kit_.keys.wait_ticks(ticks);
}

void ProcessorScreens::show_start_screens(const NodeConfig& config, std::string_view node_id) {
  // 1. The whole screen cleared in the colour under the cursor.
  Screen& screen = kit_.screen;
  const uint8_t found = screen.at(screen.cursor.row, screen.cursor.col).attr;
  for (Cell& cell : screen.cells()) cell = Cell{' ', found};
  screen.cursor.row = screen.cursor.col = 0;

  // 2. The background, the only window filled with the shade character.
  kit_.windows.set_fill(kShade);
  const bool background = open_window(kit_, kBackground);
  kit_.windows.set_fill(' ');
  if (!background) error_exit(1);

  // 3. The configuration summary.
  open_window(kit_, kSummary);
  add_shadow();
  kit_.windows.title("\xDD Glean Roll Configuration \xDE", kCyan);
  for (size_t row = 0; row < std::size(kSummaryRows); ++row) {
    kit_.windows.print_at(row, kLabelColumn, kSummaryRows[row].label, kCyan);
    kit_.windows.print_at(row, kValueColumn, kSummaryRows[row].value(config), kCyan);
  }

  // 4. The start prompt and its pause; then both windows go.
  open_window(kit_, kStartPrompt);
  add_shadow();
  kit_.windows.print_at(0, 1, "Processing Activity Log using above Configuration for node ",
                        kMagenta);
  kit_.windows.print_at(0, 60, node_id, kMagenta);
  kit_.windows.print_centred(1, "Press a key to continue, or wait 5 seconds", kMagenta);
  pause(kStartPromptTicks);
  kit_.windows.close();
  kit_.windows.close();

  // 5. The status line.
  open_window(kit_, kStatusLine);
  kit_.windows.print_at(0, 1, "[F1]=Help", kRed);
  kit_.windows.print_right(0, 78, "[Alt-X]=Quit", kRed);

  // 6. The title.
  if (!open_window(kit_, kTitle)) error_exit(1);
  add_shadow();
  kit_.windows.print_centred(0, "Glean Roll! v.09b", kCyan);

  // 7. The progress window, active for the whole loop.
  if (open_window(kit_, kProgress)) add_shadow();
  kit_.refresh();
}

void ProcessorScreens::show_final_window(uint64_t record_count) {
  open_window(kit_, kFinal);
  add_shadow();
  kit_.windows.print_centred(0, "Activity Log Processed!, Press any key to exit!", kMagenta);
  kit_.windows.printf("\n");
  kit_.windows.printf("  %llu records processed", static_cast<unsigned long long>(record_count));
  pause(51);
  kit_.windows.close();
}

void ProcessorScreens::confirm_quit() {
  if (quit_guard_) return;
  quit_guard_ = true;
  if (!open_window(kit_, kQuit)) error_exit(1);
  add_shadow();
  // The question on the middle row, the default answer in yellow on brown,
  // and the cursor back on it.
  kit_.windows.put("\n Quit demo, are you sure? \x1b" "A\x6E" "Y\b");
  kit_.keys.drain();
  kit_.show_cursor();
  const char answer = kit_.keys.get_one_of("YyNn", 'Y', [this](char c) {
    kit_.windows.put(std::string_view(&c, 1));
  });
  if (std::toupper(static_cast<unsigned char>(answer)) == 'Y') throw ProgramExit{0};
  kit_.windows.close();
  kit_.hide_cursor();
  quit_guard_ = false;
}

void ProcessorScreens::add_shadow() { kit_.windows.add_shadow(); }

void ProcessorScreens::restore_screen() {
  while (kit_.windows.close()) {
  }
  kit_.screen = saved_;
  kit_.show_cursor();
  kit_.refresh();
}

void ProcessorScreens::error_exit(int code) {
  const std::string text = code == 3 ? "Memory allocation error" : kit_.windows.last_error();
  kit_.console.printf("\n%s\n", text.c_str());
  throw ProgramExit{code};
}

}  // namespace glean

#include "editor/editor.h"

#include <algorithm>
#include <new>
#include <string>

#include "common/help/help.h"
#include "common/window/form.h"
#include "common/process/program_exit.h"
#include "editor/config_form.h"

namespace glean {
namespace {

constexpr uint8_t kLightShade = 0xB0;

// The windows of the start-up screen, in the order they are opened.
struct StartWindow {
  int row0, col0, row1, col1;
  int frame_type;
  uint8_t frame_attr, attr;
  uint8_t fill;
  bool must_open;  // a failure ends the editor with status 1
  bool shadow;
};
constexpr StartWindow kBackground{0, 0, 23, 79, frame::none, 0x09, 0x09, kLightShade, true, false};
constexpr StartWindow kKeyLine{24, 0, 24, 79, frame::none, 0x55, 0x55, kLightShade, false, false};
constexpr StartWindow kTitleBox{1, 12, 3, 67, frame::single, 0x30, 0x30, ' ', true, true};

constexpr uint8_t kKeyLineTextAttr = 0x5F;
constexpr uint8_t kTitleAttr = 0x3F;
constexpr std::string_view kTitle = "Glean Roller Configuration V 1.0";

// The node prompt.
constexpr int kPromptRow0 = 6, kPromptCol0 = 19, kPromptRow1 = 8, kPromptCol1 = 59;
constexpr uint8_t kPromptAttr = 0x30;
constexpr std::string_view kNodePrompt = "What Node are you configuring? ";
constexpr int kNodeFieldCol = 34;
constexpr int16_t kNodeHelpCategory = 17;

// The quit confirmation.
constexpr int kQuitRow0 = 9, kQuitCol0 = 16, kQuitRow1 = 11, kQuitCol1 = 65;
constexpr uint8_t kQuitFrameAttr = 0x7E, kQuitAttr = 0x70;
// The question, then the default answer "Y" in 0x6E with the cursor stepped
// back onto it.
constexpr std::string_view kQuitQuestion = " Quit Glean Roll Configuration, are you sure? \x1b" "A\x6e" "Y\x08";

// The error exit's messages by status. Status 1 prints the kit's text for its
// last error; status 7 follows the save's own message and only ends its line.
constexpr std::string_view kNoMemory = "Memory allocation error";

void open_start_window(Editor& ed, const StartWindow& w) {
  ed.kit.windows.set_fill(w.fill);
  const bool opened = ed.kit.windows.open(w.row0, w.col0, w.row1, w.col1, w.frame_type,
                                          w.frame_attr, w.attr);
  if (!opened && w.must_open) error_exit(ed, 1);
  if (w.shadow) add_shadow(ed);
  ed.kit.hide_cursor();
}

void draw_key_line(Editor& ed) {
  WindowStack& win = ed.kit.windows;
  win.print_at(0, 1, "[F1]=Help", kKeyLineTextAttr);
  win.print_centred(0, "[F10=Save & Quit]", kKeyLineTextAttr);
  win.print_right(0, 78, "[ESC]=Quit", kKeyLineTextAttr);
}

void register_keys(Editor& ed) {
  ed.kit.keys.add_hot_key(key::alt_x, [&ed] { confirm_quit(ed); });
  ed.kit.keys.add_hot_key(key::f10, [&ed] { request_save(ed); }, key::ctrl_enter);
  setup_help(ed.kit, HelpSetup{.file_name = "GLEANSET.HLP",
                               .key = key::f1,
                               .window_attr = 0x79,
                               .text_attr = 0x70,
                               .xref_attr = 0x7F,
                               .bar_attr = 0x74,
                               .after_open = [&ed] { add_shadow(ed); }});
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// Trailing blanks move to the front, then every blank becomes "0".
void normalise_node_id(char (&node_id)[4]) {
  std::string text(node_id, 3);
  const size_t last = text.find_last_not_of(' ');
  const size_t used = last == std::string::npos ? 0 : last + 1;
  text = std::string(3 - used, ' ') + text.substr(0, used);
  std::replace(text.begin(), text.end(), ' ', '0');
  std::copy(text.begin(), text.end(), node_id);
  node_id[3] = '\0';
}

void open_node_file(Editor& ed) {
  OpenedNodeFile opened = open_node_config(ed.node_id, ed.config);
  if (opened.outcome == NodeOpen::failed) {
    ed.kit.console.printf("Unable to open %s\n", node_config_file_name(ed.node_id).c_str());
    throw ProgramExit{1};
  }
  ed.file = std::move(opened.file);
}

}  // namespace

int run_gleanset(Kit& kit) {
  Editor ed(kit);
  int status = 0;
  try {
    start_editor(ed);
    select_node(ed);
    edit_configuration(ed);
  } catch (const ProgramExit& e) {
    status = e.code;
  } catch (const std::bad_alloc&) {
    // Anywhere in the run: the normal error path, the terminal restored.
    status = 3;
    ed.kit.console.printf("\n%.*s\n", static_cast<int>(kNoMemory.size()), kNoMemory.data());
  }
  kit.finish(status);
  return status;
}

void start_editor(Editor& ed) {
  ed.kit.start_full_screen();
  ed.start_cursor = ed.kit.screen.cursor;
  try {
    ed.saved_screen = std::make_unique<Screen>(ed.kit.screen);
  } catch (const std::bad_alloc&) {
    error_exit(ed, 3);
  }
  register_keys(ed);
  open_start_window(ed, kBackground);
  open_start_window(ed, kKeyLine);
  draw_key_line(ed);
  ed.kit.windows.set_fill(' ');
  open_start_window(ed, kTitleBox);
  ed.kit.windows.print_centred(0, kTitle, kTitleAttr);
}

void select_node(Editor& ed) {
  WindowStack& win = ed.kit.windows;
  std::copy_n("   ", 4, ed.node_id);
  win.open(kPromptRow0, kPromptCol0, kPromptRow1, kPromptCol1, frame::double_line, kPromptAttr,
           kPromptAttr);
  ed.kit.hide_cursor();
  add_shadow(ed);
  Form form(ed.kit, kPromptAttr, kPromptAttr);
  win.print_at(0, 2, kNodePrompt, kPromptAttr);
  form.define({.row = 0,
               .col = kNodeFieldCol,
               .slot = ed.node_id,
               .slot_size = sizeof ed.node_id,
               .picture = "***",
               .letters = Letters::as_typed,
               .right_justified = true,
               .show_initial = true,
               .check = [&ed](std::string_view text) { return check_node_id(ed, text); },
               .help_category = kNodeHelpCategory});
  if (form.read() == FormEnd::escaped) {
    win.close();
    leave_editor(ed);
  }
  normalise_node_id(ed.node_id);
  open_node_file(ed);
  win.close();
}

int check_node_id(Editor& ed, std::string_view text) {
  if (is_blank(text) || text == "  0") {
    show_refusal(ed, "Invalid Node ID");
    return 1;
  }
  return 0;
}

void confirm_quit(Editor& ed) {
  if (ed.quit_guard == 1) return;
  ed.quit_guard = 1;
  WindowStack& win = ed.kit.windows;
  if (!win.open(kQuitRow0, kQuitCol0, kQuitRow1, kQuitCol1, frame::single, kQuitFrameAttr,
                kQuitAttr))
    error_exit(ed, 1);
  add_shadow(ed);
  ed.kit.hide_cursor();
  win.put(kQuitQuestion);
  ed.kit.keys.drain();
  ed.kit.show_cursor();
  const char answer =
      ed.kit.keys.get_one_of("YyNn", 'Y', [&win](char c) { win.put(std::string_view(&c, 1)); });
  if (answer == 'Y' || answer == 'y') leave_editor(ed);
  win.close();
  ed.kit.hide_cursor();
  ed.quit_guard = 0;
}

void request_save(Editor& ed) { ed.save_requested = 1; }

void add_shadow(Editor& ed) { ed.kit.windows.add_shadow(); }

void leave_editor(Editor& ed) {
  if (ed.saved_screen) {
    ed.kit.screen.cells() = ed.saved_screen->cells();
    ed.saved_screen.reset();
  }
  ed.kit.screen.cursor.row = ed.start_cursor.row;
  ed.kit.screen.cursor.col = ed.start_cursor.col;
  ed.kit.show_cursor();
  throw ProgramExit{0};
}

void error_exit(Editor& ed, int status) {
  switch (status) {
    case 1: ed.kit.console.printf("\n%s\n", ed.kit.windows.last_error().c_str()); break;
    case 3: ed.kit.console.printf("\n%s\n", std::string(kNoMemory).c_str()); break;
    default: ed.kit.console.out("\n"); break;
  }
  throw ProgramExit{status};
}

void show_refusal(Editor& ed, std::string_view message, bool hide_cursor) {
  if (hide_cursor) ed.kit.hide_cursor();
  ed.kit.error_box(message);
  if (hide_cursor) ed.kit.show_cursor();
}

}  // namespace glean

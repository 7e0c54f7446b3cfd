/*
 * Takes the editor from start-up to its exit status. One Editor carries all shared state:
 * start_editor draws the opening screen and registers the hot keys, a node id comes from the
 * prompt or from the caller, open_node_file fills the file and record in `ed`, and
 * edit_configuration then works on them. The node id must be in its final form before the file is
 * opened, since it decides which file that is. F10 saves nothing by itself; its handler only
 * raises a flag in `ed`.
 */
#include "editor/editor.h"

#include <algorithm>
#include <string>

#include "common/help/help.h"
#include "common/process/program_exit.h"
#include "common/window/form.h"
#include "editor/config_form.h"
#include "editor/help_places.h"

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
// Covers rows 0 to 23 and leaves row 24, the last of 25, to the key line.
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
// The question starts at column 2 and is 31 characters long, so it ends at column 32; 34 leaves
// one more blank before the field. Columns 19 to 59 less the frame give 39 inside, so the
// three-character field (34 to 36) still fits.
constexpr int kNodeFieldCol = 34;
constexpr int16_t kNodeHelpCategory = 17;

// The quit confirmation: the question, then the default answer "Y" in 0x6E
// with the cursor stepped back onto it.
constexpr QuitQuestion kQuitQuestion{
    9, 16, 11, 65, 0x7E, 0x70, " Quit Glean Roll Configuration, are you sure? \033A\x6eY\x08"};

// False when a window that must open did not.
bool open_start_window(Editor& ed, const StartWindow& w) {
  ed.kit.windows.set_fill(w.fill);
  const bool opened =
      ed.kit.windows.open(w.row0, w.col0, w.row1, w.col1, w.frame_type, w.frame_attr, w.attr);
  // Only a must_open window reports failure. For the key line a failed open still gives true,
  // which is why start_editor ignores that result.
  if (!opened && w.must_open) return false;
  if (w.shadow) ed.kit.windows.add_shadow();
  ed.kit.hide_cursor();
  return true;
}

void draw_key_line(Editor& ed) {
  WindowStack& win = ed.kit.windows;
  win.print_at(0, 1, "[F1]=Help", kKeyLineTextAttr);
  win.print_centred(0, "[F10=Save & Quit]", kKeyLineTextAttr);
  win.print_right(0, 78, "[ESC]=Quit", kKeyLineTextAttr);
}

void register_keys(Editor& ed) {
  // The handlers hold a reference to `ed`, so it must outlive every key read through the kit.
  // run_gleanset keeps to this by finishing the kit while `ed` still exists.
  ed.kit.keys.add_hot_key(key::alt_x, [&ed] { confirm_quit(ed); });
  const auto save = [&ed] { request_save(ed); };
  ed.kit.keys.add_hot_key(key::f10, save, key::ctrl_enter);
  setup_help(ed.kit, HelpSetup{.file_name = "GLEANSET.HLP",
                               .key = key::f1,
                               .window_attr = 0x79,
                               .text_attr = 0x70,
                               .xref_attr = 0x7F,
                               .bar_attr = 0x74,
                               .after_open = [&ed] { ed.kit.windows.add_shadow(); },
                               .fallback_dirs = installed_help_dirs()});
}

// Empty text counts as blank too, since the search finds nothing in it.
bool is_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Trailing blanks move to the front, then every blank becomes "0".
void normalise_node_id(char (&node_id)[4]) {
  // Takes the three characters without the terminator. "7  " becomes "  7" and then "007"; an
  // inner blank is filled as well, so "1 2" gives "102".
  std::string text(node_id, 3);
  right_justify(text);
  std::replace(text.begin(), text.end(), ' ', '0');
  std::copy(text.begin(), text.end(), node_id);
  node_id[3] = '\0';
}

bool open_node_file(Editor& ed) {
  OpenedNodeFile opened = open_node_config(ed.node_id, ed.config);
  if (opened.outcome == NodeOpen::failed) {
    ed.kit.console.printf("Unable to open %s\n", node_config_file_name(ed.node_id).c_str());
    return false;
  }
  // The file is handed over only on success; after a failure ed.file keeps what it had.
  ed.file = std::move(opened.file);
  return true;
}

}  // namespace

int run_gleanset(Kit& kit, std::string_view node_id) {
  Editor ed(kit);
  int status = 0;
  // The try block spans start-up, prompt and form, so an exit thrown from deep inside any of them
  // still reaches kit.finish below with its code.
  try {
    status = start_editor(ed);
    if (status == 0) {
      switch (node_id.empty() ? select_node(ed) : open_node(ed, node_id)) {
        case NodeChoice::opened: status = edit_configuration(ed); break;
        // Escaping the prompt is a normal end: status stays 0.
        case NodeChoice::escaped: break;
        case NodeChoice::unopened: status = 1; break;
      }
    }
  } catch (const ProgramExit& e) {
    status = e.code;
  } catch (const std::bad_alloc&) {
    // Anywhere in the run: the normal error path, the terminal restored.
    status = ed.program.exit_message(ExitStatus::out_of_memory);
  }
  // A ProgramExit with code 0 and an escaped prompt come through here as well; any other status
  // skips this restore.
  if (status == 0) ed.program.restore(false);
  kit.finish(status);
  return status;
}

int start_editor(Editor& ed) {
  // Must come before the first window opens, so that the screen saved for the way out is the one
  // found at start-up.
  ed.program.start();
  register_keys(ed);
  if (!open_start_window(ed, kBackground)) return ed.program.exit_message(ExitStatus::failed);
  open_start_window(ed, kKeyLine);
  draw_key_line(ed);
  ed.kit.windows.set_fill(' ');
  if (!open_start_window(ed, kTitleBox)) return ed.program.exit_message(ExitStatus::failed);
  ed.kit.windows.print_centred(0, kTitle, kTitleAttr);
  return 0;
}

NodeChoice select_node(Editor& ed) {
  WindowStack& win = ed.kit.windows;
  // Four characters: the three blanks and the terminator of the literal.
  std::copy_n("   ", 4, ed.node_id);
  win.open(kPromptRow0, kPromptCol0, kPromptRow1, kPromptCol1, frame::double_line, kPromptAttr,
           kPromptAttr);
  ed.kit.hide_cursor();
  win.add_shadow();
  Form form(ed.kit, kPromptAttr, kPromptAttr);
  win.print_at(0, 2, kNodePrompt, kPromptAttr);
  // The form edits ed.node_id in place; the slot's four bytes are the three picture positions and
  // the terminator.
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
    return NodeChoice::escaped;
  }
  // Has to precede open_node_file, which names the file after ed.node_id.
  normalise_node_id(ed.node_id);
  // The prompt window is left open here, as run_gleanset ends with status 1 straight after.
  if (!open_node_file(ed)) return NodeChoice::unopened;
  win.close();
  return NodeChoice::opened;
}

// Copies over the initial blanks and leaves the terminator alone. Unlike the prompt it adds no
// zeros: "7" would stay "7  ", so callers pass the finished form, such as "007".
NodeChoice open_node(Editor& ed, std::string_view node_id) {
  std::copy_n(node_id.data(), std::min<size_t>(node_id.size(), 3), ed.node_id);
  return open_node_file(ed) ? NodeChoice::opened : NodeChoice::unopened;
}

bool check_node_id(Editor& ed, std::string_view text) {
  // The field is right-justified, so a single 0 is compared with its two leading blanks.
  if (is_blank(text) || text == "  0") {
    show_refusal(ed, "Invalid Node ID");
    return false;
  }
  return true;
}

void confirm_quit(Editor& ed) { ed.program.confirm_quit(kQuitQuestion); }

void request_save(Editor& ed) { ed.save_requested = true; }

// With `hide_cursor` the cursor is switched on after the box whatever its state was before; pass
// false to leave it alone.
void show_refusal(Editor& ed, std::string_view message, bool hide_cursor) {
  if (hide_cursor) ed.kit.hide_cursor();
  ed.kit.error_box(message);
  if (hide_cursor) ed.kit.show_cursor();
}

}  // namespace glean

#include "editor/config_form.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/fixed_text.h"
#include "common/record/run_files.h"
#include "common/window/form.h"
#include "editor/colour_codes.h"
#include "editor/editor.h"
#include "editor/path_checks.h"
#include "editor/save.h"

namespace glean {
namespace {

// The form window.
constexpr int kFormRow0 = 6, kFormCol0 = 0, kFormRow1 = 22, kFormCol1 = 77;
constexpr uint8_t kFormAttr = 0x3F;
constexpr std::string_view kFormTitle = "\xdd Glean Roller v1.0 \xde";
constexpr int16_t kFormHelpCategory = 1;
constexpr uint8_t kLabelAttr = 0x30, kFieldAttr = 0x30;
constexpr int kLabelCol = 2, kFieldCol = 32;
constexpr std::string_view kPaintError = "An error occured while attempting to paint screen\n";

using Check = bool (*)(Editor&, std::string_view);

// One row of the form: label, record slot, width, letters typed, help category
// and check routine.
struct FormRow {
  std::string_view label;
  char* (*slot)(NodeConfig&);
  size_t slot_size;
  int width;
  Letters letters;
  int16_t help_category;
  Check check;
};

// Index into kRows, passed to edit_text() by refuses_run_file(). Fields are defined in table
// order, so a row added above the log path must raise this, or another field's text would be taken
// for the log path.
constexpr size_t kLogPathRow = 3;  // "Activity Log Drive & Path"

// Gives two initialisers, slot and slot_size. The lambda captures nothing, so it converts to a
// plain function pointer; sizeof is taken on the member because the returned char* no longer
// carries the array's size.
#define GLEAN_SLOT(name) [](NodeConfig& c) { return c.name; }, sizeof(NodeConfig::name)
// The index is also the interior line. The six @CODE@ rows must stay at 8 to 13, where the
// previews are printed from column 40; their fields take columns 32 to 35 and so stay clear of
// them. Each Y/N row must stand before its path row, whose check reads the answer.
constexpr FormRow kRows[] = {
    {"B.B.S. Name ..................", GLEAN_SLOT(bbs_name), 24, Letters::as_typed, 2,
     check_bbs_name},
    {"SysOp First Name..............", GLEAN_SLOT(sysop_first_name), 15, Letters::mixed_case, 3,
     check_first_name},
    {"SysOp Last Name...............", GLEAN_SLOT(sysop_last_name), 25, Letters::mixed_case, 4,
     check_last_name},
    {"Activity Log Drive & Path.....", GLEAN_SLOT(activity_log_path), 43, Letters::capitals, 5,
     check_log_path},
    {"Create a Hello Screen (Y/N) ...", GLEAN_SLOT(create_hello), 1, Letters::capitals, 15,
     check_create_hello},
    {"Path & Name for Hello Screen..", GLEAN_SLOT(hello_path), 43, Letters::capitals, 7,
     check_hello_path},
    {"Create a Bulletin (Y/N) .......", GLEAN_SLOT(create_bulletin), 1, Letters::capitals, 16,
     check_create_bulletin},
    {"Path and name for Bulletin ...", GLEAN_SLOT(bulletin_path), 43, Letters::capitals, 6,
     check_bulletin_path},
    {"@CODE@ for header portion ....", GLEAN_SLOT(header_code), 4, Letters::capitals, 8,
     check_code_of<ColourField::header>},
    {"@CODE@ for heading line ......", GLEAN_SLOT(heading_code), 4, Letters::capitals, 13,
     check_code_of<ColourField::heading>},
    {"@CODE@ for 1st detail line ...", GLEAN_SLOT(detail_code_1), 4, Letters::capitals, 9,
     check_code_of<ColourField::detail_1>},
    {"@CODE@ for 2nd detail line ...", GLEAN_SLOT(detail_code_2), 4, Letters::capitals, 10,
     check_code_of<ColourField::detail_2>},
    {"@CODE@ for 3nd detail line ...", GLEAN_SLOT(detail_code_3), 4, Letters::capitals, 11,
     check_code_of<ColourField::detail_3>},
    {"@CODE@ for SysOp Name ........", GLEAN_SLOT(sysop_code), 4, Letters::capitals, 12,
     check_code_of<ColourField::sysop>},
    {"Add/Overlay Bulletin (A/O)....", GLEAN_SLOT(add_overlay), 1, Letters::capitals, 14,
     check_add_overlay},
};
#undef GLEAN_SLOT

// Pictures are runs of '*'; the widest field takes 43.
constexpr std::string_view kStars = "*******************************************";

bool is_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}
bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool refuse(Editor& ed, std::string_view message) {
  show_refusal(ed, message);
  return false;
}

// A path check's message, then, in a box of its own, what Linux made of the
// path where that tells the sysop what to set (a drive that is not mapped).
bool refuse_path(Editor& ed, std::string_view message, std::string_view text, bool missing) {
  show_refusal(ed, message);
  if (const std::string detail = host_path_problem(text, missing, kScreenCols - 4); !detail.empty())
    show_refusal(ed, detail);
  return false;
}

bool refuse_if_blank(Editor& ed, std::string_view text, std::string_view message) {
  return is_blank(text) ? refuse(ed, message) : true;
}

// A Y/N answer goes into the record at once, so that the path check of the
// next row sees it.
bool check_yes_no(Editor& ed, std::string_view text, char* slot) {
  // The blank test must come first: an empty text gives an empty substr(), which find() locates at
  // 0 in any string, so contains() would accept it and text[0] would read past the end.
  if (is_blank(text) || !contains("YyNn", text.substr(0, 1)))
    return refuse(ed, "Selection must be Y or N");
  slot[0] = text[0];
  return true;
}

// A report path that names one of the node's own files (its activity log as
// the record gives it, the import file, the record itself) would be emptied
// by the processor's first overlay: refused, saying which file it is. True
// when it was refused.
bool refuses_run_file(Editor& ed, std::string_view text, std::string_view label) {
  // The log as the form has it now: the record gets the pass's texts only
  // when the pass ends.
  NodeConfig edited = ed.config;
  // Changes the copy alone; with no form being read, the recorded log path stands.
  if (ed.form) set_field(edited.activity_log_path, ed.form->edit_text(kLogPathRow));
  const std::vector<RunFile> files = node_run_files(
      edited, ed.node_id, ed.file.is_open() ? fileno(ed.file.stream()) : -1, ed.file.path());
  const RunFile* own = run_file_named(text, files);
  if (own == nullptr) return false;
  std::string message(" ");
  message.append(label).append(" is ").append(role_text(own->role)).append(" ");
  refuse(ed, message);
  return true;
}

void define_fields(Editor& ed, Form& form) {
  for (size_t row = 0; row < std::size(kRows); ++row) {
    const FormRow& r = kRows[row];
    const int line = static_cast<int>(row);
    ed.kit.windows.print_at(line, kLabelCol, r.label, kLabelAttr);
    // The slot points into ed.config, so the form must not outlive the editor. A width over 43
    // would get just 43 stars, since substr() stops at the end of kStars.
    form.define({.row = line,
                 .col = kFieldCol,
                 .slot = r.slot(ed.config),
                 .slot_size = r.slot_size,
                 .picture = kStars.substr(0, r.width),
                 .letters = r.letters,
                 .right_justified = false,
                 .show_initial = true,
                 .check = [&ed, check = r.check](std::string_view text) { return check(ed, text); },
                 .help_category = r.help_category});
  }
}

}  // namespace

int edit_configuration(Editor& ed) {
  WindowStack& win = ed.kit.windows;
  const bool opened = win.open(kFormRow0, kFormCol0, kFormRow1, kFormCol1, frame::double_line,
                               kFormAttr, kFormAttr);
  win.add_shadow();
  ed.kit.hide_cursor();
  if (!opened) win.printf("%s", std::string(kPaintError).c_str());
  ed.save_requested = false;
  win.title(kFormTitle, kFormAttr);
  win.set_help_category(kFormHelpCategory);
  for (;;) {
    check_stored_codes(ed);
    Form form(ed.kit, kFieldAttr, kFieldAttr);
    define_fields(ed, form);
    ed.save_requested = false;
    ed.form = &form;
    const FormEnd end = [&] {
      // Not left pointing at a form that is gone, whichever way read() ends.
      struct Clear {
        Editor& ed;
        ~Clear() { ed.form = nullptr; }
      } clear{ed};
      return form.read();
    }();
    // Once F10 was pressed in a pass, the pass ends in a save however it ends.
    if (ed.save_requested) {
      if (!save_configuration(ed)) return ed.program.exit_message(ExitStatus::save_failed);
      break;
    }
    if (end == FormEnd::escaped) break;
  }
  win.close();
  return 0;
}

bool check_bbs_name(Editor& ed, std::string_view text) {
  return refuse_if_blank(ed, text, "BBS Name is Blank");
}

bool check_first_name(Editor& ed, std::string_view text) {
  return refuse_if_blank(ed, text, "SysOp First Name Required");
}

bool check_last_name(Editor& ed, std::string_view text) {
  return refuse_if_blank(ed, text, "SysOp Last Name Required");
}

bool check_log_path(Editor& ed, std::string_view text) {
  if (contains(text, ".")) return refuse(ed, "Drive OR Path entered is Invalid");
  if (is_blank(text)) return refuse(ed, "Activity Log Drive ant Path Required");
  if (!path_exists(text))
    return refuse_path(ed, "Drive OR Path entered is Invalid", text, /*missing=*/true);
  return true;
}

bool check_create_hello(Editor& ed, std::string_view text) {
  return check_yes_no(ed, text, ed.config.create_hello);
}

bool check_create_bulletin(Editor& ed, std::string_view text) {
  return check_yes_no(ed, text, ed.config.create_bulletin);
}

bool check_hello_path(Editor& ed, std::string_view text) {
  if (!setting_on(ed.config.create_hello)) return true;
  if (!contains(text, ".BBS")) return refuse(ed, " File name must end in '.BBS' ");
  if (refuses_run_file(ed, text, "Hello File")) return false;
  if (!test_file_name(text)) return refuse_path(ed, " Could not open Hello File ", text, false);
  return true;
}

bool check_bulletin_path(Editor& ed, std::string_view text) {
  if (!setting_on(ed.config.create_bulletin)) return true;
  if (!contains(text, ".")) return refuse(ed, "Drive OR Path entered is Invalid");
  if (refuses_run_file(ed, text, "Bulletin File")) return false;
  if (!test_file_name(text)) return refuse_path(ed, " Could not open Bulletin File ", text, false);
  return true;
}

// This message leaves the cursor shown.
bool check_add_overlay(Editor& ed, std::string_view text) {
  // Just the first character counts, and it must be a capital, as the row's Letters::capitals
  // provides. The empty test guards text[0].
  if (!text.empty() && (text[0] == 'A' || text[0] == 'O')) return true;
  show_refusal(ed, "Enter A for add to current bulletin or O for overlay bulletin", false);
  return false;
}

}  // namespace glean

#pragma once
// The configuration form: fifteen fields over the node's record, read in
// passes until F10 saves or Esc leaves; and the check routines of its
// name, path, Y/N and add/overlay fields.
#include <string_view>

namespace glean {

struct Editor;

// Runs the passes of the form and ends the editor; never returns.
[[noreturn]] void edit_configuration(Editor& ed);

// Check routines: 0 accepts the edit text, 1 refuses it after its message.
int check_bbs_name(Editor& ed, std::string_view text);
int check_first_name(Editor& ed, std::string_view text);
int check_last_name(Editor& ed, std::string_view text);
int check_log_path(Editor& ed, std::string_view text);
int check_create_hello(Editor& ed, std::string_view text);
int check_hello_path(Editor& ed, std::string_view text);
int check_create_bulletin(Editor& ed, std::string_view text);
int check_bulletin_path(Editor& ed, std::string_view text);
int check_add_overlay(Editor& ed, std::string_view text);

}  // namespace glean

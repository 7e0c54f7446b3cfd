#pragma once
// The configuration form: fifteen fields over the node's record, read in
// passes until F10 saves or Esc leaves; and the check routines of its
// name, path, Y/N and add/overlay fields.
#include <string_view>

namespace glean {

struct Editor;

// Runs the passes of the form until a save or Esc ends them. Returns the exit
// status: 0, or 7 after a save that failed (its message said).
int edit_configuration(Editor& ed);

// Check routines: true accepts the edit text, false refuses it after its
// message.
bool check_bbs_name(Editor& ed, std::string_view text);
bool check_first_name(Editor& ed, std::string_view text);
bool check_last_name(Editor& ed, std::string_view text);
bool check_log_path(Editor& ed, std::string_view text);
bool check_create_hello(Editor& ed, std::string_view text);
bool check_hello_path(Editor& ed, std::string_view text);
bool check_create_bulletin(Editor& ed, std::string_view text);
bool check_bulletin_path(Editor& ed, std::string_view text);
bool check_add_overlay(Editor& ed, std::string_view text);

}  // namespace glean

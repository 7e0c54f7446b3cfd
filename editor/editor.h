#pragma once
// GLEANSET, the configuration editor: its run state and the operations around
// the configuration form (start-up, node prompt, quit confirmation, the ways
// out).
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/node_config.h"
#include "common/window/kit.h"

namespace glean {

class Form;

// Everything the editor keeps for its run; one instance, owned by
// run_gleanset.
struct Editor {
  explicit Editor(Kit& k) : kit(k) {}

  Kit& kit;
  char node_id[4] = "   ";  // three blanks until the node prompt is answered
  NodeFile file;            // the node's file, open from the prompt to the save
  NodeConfig config{};      // zero until open_node_config fills it
  int16_t save_requested = 0;
  int16_t quit_guard = 0;
  std::unique_ptr<Screen> saved_screen;  // the screen found at start-up
  const Form* form = nullptr;  // the configuration form while a pass reads it
  Cursor start_cursor;
};

// The whole program on `kit`: start-up, node prompt, form passes, save. Every
// way out ends here with its exit status; the kit is finished with it.
int run_gleanset(Kit& kit);

// Start-up up to the node prompt: full screen, saved screen, hot keys, help,
// background, key line and title box.
void start_editor(Editor& ed);

// The node prompt and the opening (or creation) of the node's file.
void select_node(Editor& ed);
int check_node_id(Editor& ed, std::string_view text);

// Hot-key routines: Alt-X and F10.
void confirm_quit(Editor& ed);
void request_save(Editor& ed);

// The kit's drop shadow on the active window.
void add_shadow(Editor& ed);

// The normal end: the screen and cursor found at start-up come back; status 0.
[[noreturn]] void leave_editor(Editor& ed);
// Ends with `status` (1, 3 or 7) after printing its message on the console.
[[noreturn]] void error_exit(Editor& ed, int status);

// A check routine's message in the error box; `hide_cursor` hides the text
// cursor while the box is up.
void show_refusal(Editor& ed, std::string_view message, bool hide_cursor = true);

}  // namespace glean

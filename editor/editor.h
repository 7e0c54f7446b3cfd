#pragma once
// GLEANSET, the configuration editor: its run state and the operations around
// the configuration form (start-up, node prompt, quit confirmation, the ways
// out).
#include <cstdint>
#include <string_view>

#include "common/record/node_config.h"
#include "common/window/kit.h"
#include "common/window/program_screen.h"

namespace glean {

class Form;

// Everything the editor keeps for its run; one instance, owned by
// run_gleanset.
struct Editor {
  explicit Editor(Kit& k) : kit(k), program(k) {}

  Kit& kit;
  ProgramScreen program;    // the screen found at start-up, quit and error exits
  char node_id[4] = "   ";  // three blanks until the node prompt is answered
  NodeFile file;            // the node's file, open from the prompt to the save
  NodeConfig config{};      // zero until open_node_config fills it
  bool save_requested = false;
  const Form* form = nullptr;  // the configuration form while a pass reads it
};

// The whole program on `kit`: start-up, node prompt, form passes, save. Every
// way out ends here with its exit status; the kit is finished with it. At a
// normal end (status 0) the screen and cursor found at start-up come back.
// With `node_id` (three characters, as the prompt makes them) that node is
// opened at once, without the prompt.
int run_gleanset(Kit& kit, std::string_view node_id = {});

// Start-up up to the node prompt: full screen, saved screen, hot keys, help,
// background, key line and title box. 0, or the status of the error exit 1
// after its message.
int start_editor(Editor& ed);

// The node prompt and the opening (or creation) of the node's file. A file
// that cannot be opened is said on the console.
enum class NodeChoice { opened, escaped, unopened };
NodeChoice select_node(Editor& ed);
// The node given on the command line, opened (or created) as the prompt's.
NodeChoice open_node(Editor& ed, std::string_view node_id);
bool check_node_id(Editor& ed, std::string_view text);

// Hot-key routines: Alt-X and F10.
void confirm_quit(Editor& ed);
void request_save(Editor& ed);

// A check routine's message in the error box; `hide_cursor` hides the text
// cursor while the box is up.
void show_refusal(Editor& ed, std::string_view message, bool hide_cursor = true);

}  // namespace glean

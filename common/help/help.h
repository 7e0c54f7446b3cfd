#pragma once
// Help: the program hands over the file name, the help key, four colours and a
// routine to run once the help window is open; the help key then opens the
// help window whenever the program waits for a key through the Kit.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/window/keys.h"

namespace glean {

class Kit;

struct HelpSetup {
  std::string file_name;  // looked for in the current directory, upper-cased
  KeyCode key = key::f1;
  uint8_t window_attr = 0;  // frame, title, page label, interior
  uint8_t text_attr = 0;
  uint8_t xref_attr = 0;
  uint8_t bar_attr = 0;
  std::function<void()> after_open;  // may be empty
  // Where the file is looked for next, by its name as given, when the current
  // directory has none: the directories it is installed in.
  std::vector<std::string> fallback_dirs = {};
};

// Registers the help key as a hot key of the kit's keyboard.
void setup_help(Kit& kit, HelpSetup setup);

}  // namespace glean

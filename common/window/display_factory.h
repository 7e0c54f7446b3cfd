#pragma once
// Chooses the display for a program run: the terminal display when standard
// output is a usable terminal and ncurses starts, the headless display else.
#include <memory>

#include "common/window/display.h"

namespace glean {

std::unique_ptr<Display> make_display();

}  // namespace glean

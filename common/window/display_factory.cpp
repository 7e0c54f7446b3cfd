/*
 * Falls back to the headless display when no terminal is available or opening it yields null.
 */
#include "common/window/display_factory.h"

#include "common/window/headless_display.h"
#include "common/window/terminal_display.h"

namespace glean {

std::unique_ptr<Display> make_display() {
  if (terminal_available())
    if (auto terminal = TerminalDisplay::open()) return terminal;
  return std::make_unique<HeadlessDisplay>();
}

}  // namespace glean

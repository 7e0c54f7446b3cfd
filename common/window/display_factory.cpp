#include "common/window/display_factory.h"

#include "common/window/headless_display.h"

namespace glean {

std::unique_ptr<Display> make_display() { return std::make_unique<HeadlessDisplay>(); }

}  // namespace glean

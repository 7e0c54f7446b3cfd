#pragma once
// The help window: the current category's text page by page, with a selection
// bar over its cross-references, or the message that says why there is none.
// Runs inside the key reading of the program; leaves every window, the cursor
// and the current category as it found them.
#include "common/help/help.h"

namespace glean {

class Kit;

void show_help(Kit& kit, const HelpSetup& setup);

}  // namespace glean

#pragma once
// libansilove, loaded when the first PNG page is drawn rather than at start:
// it brings the whole of libgd with it (some fifty libraries), which would
// cost every other use of the program its start-up time.
#include <ansilove.h>

#include <string>

#include "common/failure/failure.h"

namespace glean {

struct AnsiloveLibrary {
  int (*init)(ansilove_ctx*, ansilove_options*);
  int (*binary)(ansilove_ctx*, ansilove_options*);
  char* (*error)(ansilove_ctx*);
  int (*clean)(ansilove_ctx*);
};

// The library's entry points, or why it could not be loaded.
Result<const AnsiloveLibrary*> load_ansilove();

}  // namespace glean

#include "common/window/headless_display.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/process/signals.h"

namespace glean {

KeyCode HeadlessDisplay::read_key(int64_t timeout_ms) {
  // No key will ever come: a wait without limit answers Esc at once, a timed
  // wait runs out its time (cut short by a signal).
  if (timeout_ms < 0) return key::esc;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end && pending_signal() == 0)
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        end - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
  return key::none;
}

int64_t HeadlessDisplay::now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void HeadlessDisplay::error_text(std::string_view text) {
  fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  fflush(stderr);
}

bool terminal_available() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && isatty(STDIN_FILENO) && term && *term &&
         std::strcmp(term, "dumb") != 0;
}

}  // namespace glean

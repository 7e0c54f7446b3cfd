#include "common/process/out_of_memory.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace glean {
namespace {

// Enough for the exception itself and the messages of the error path.
constexpr size_t kReserve = 64 * 1024;

// Process-wide by nature, as the new-handler is: set once in main().
char* g_reserve = nullptr;

void on_no_memory() {
  std::free(std::exchange(g_reserve, nullptr));
  // Later failures throw at once: the reserve is spent.
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

// malloc, not new: where even this fails, a failed new could not throw.
bool keep_memory_for_errors() {
  // Taken again only after it was given back (a test runs many programs).
  if (g_reserve == nullptr) g_reserve = static_cast<char*>(std::malloc(kReserve));
  if (g_reserve == nullptr) return false;
  std::set_new_handler(on_no_memory);
  return true;
}

}  // namespace glean

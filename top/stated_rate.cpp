#include "top/stated_rate.h"

namespace glean {

std::string_view stated_rate(std::string_view line) {
  constexpr auto npos = std::string_view::npos;
  // The file name stands between the first '[' and the first ']'.
  if (const size_t open = line.find('['); open != npos) {
    const size_t close = line.find(']', open + 1);
    if (close == npos) return {};
    line.remove_prefix(close + 1);
  }
  const size_t close = line.rfind(')');
  if (close == npos) return {};
  const size_t eq = line.rfind('=', close);
  if (eq == npos) return {};
  // The blanks after the '=' are not the rate's: kept, they would take the
  // room of a five-digit rate's last digit in the record's rate field.
  const size_t digits = line.find_first_not_of(' ', eq + 1);
  const size_t from = digits == npos || digits > close ? close : digits;
  return line.substr(from, close - from);
}

}  // namespace glean

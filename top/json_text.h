#pragma once
// A JSON string of UTF-8 text: quotes and backslashes escaped, control
// characters as \u00XX, every other byte as it is.
#include <string>
#include <string_view>

namespace glean {

std::string json_string(std::string_view text);

}  // namespace glean

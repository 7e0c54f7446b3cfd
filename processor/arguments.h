#pragma once
// The processor's command line and its report date.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace glean {

constexpr std::string_view kUsage =
    "Syntax:  GLEANROL  [nnn] - where nnn is node id to be processed\n\n\t example GLEANROL 001 ";
constexpr size_t kNodeIdMax = 3;

struct Arguments {
  std::string node_id;   // at most 3 characters
  bool no_wait = false;  // second argument exactly "f" or "F"
  int word_count = 0;    // words on the command line, the program's name included
};

// Nothing when the node id is missing, empty or longer than 3 characters.
std::optional<Arguments> parse_arguments(int argc, const char* const* argv);

// MM/DD/YY of `when` in local time.
std::string report_date(std::time_t when);

}  // namespace glean

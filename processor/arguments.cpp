/*
 * Turns the command line into Arguments, or nothing, and a time into the report's date.
 */
#include "processor/arguments.h"

#include <cstdio>
#include <cstring>

namespace glean {

std::optional<Arguments> parse_arguments(int argc, const char* const* argv) {
  if (argc < 2 || argv[1][0] == '\0' || std::strlen(argv[1]) > kNodeIdMax) return std::nullopt;
  Arguments args;
  args.node_id = argv[1];
  args.no_wait = argc > 2 && (std::strcmp(argv[2], "f") == 0 || std::strcmp(argv[2], "F") == 0);
  args.word_count = argc;
  return args;
}

std::string report_date(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[48];
  // tm_mon counts from 0 and tm_year from 1900: 5 March 2024 is held as 2, 5, 124 and gives
  // 03/05/24.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100);
  return text;
}

}  // namespace glean

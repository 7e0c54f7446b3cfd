/*
 * Writes a failure straight to the stream; a line feed inside the message becomes '?', so it stays
 * one line.
 */
#include "common/process/program_entry.h"

namespace glean {

void StreamSay::operator()(std::string_view message) const {
  std::fwrite(program.data(), 1, program.size(), err);
  std::fputs(": ", err);
  for (char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    std::fputc(byte < 0x20 || byte == 0x7F ? '?' : c, err);
  }
  std::fputc('\n', err);
  std::fflush(err);
}

}  // namespace glean

#pragma once
// Console text that carries bytes from outside (a log line, a stored path) is
// made safe for the terminal that shows it, and for a sysop who reads a
// captured run with cat: every byte that a terminal could take as a control
// (C0 controls but the line end, DEL, C1 controls) or that is not valid text
// in the output's encoding is written as a visible '?'.
#include <cstddef>
#include <string>
#include <string_view>

namespace glean {

enum class ConsoleEncoding {
  ascii,      // the C or POSIX locale: bytes above 0x7F are not text
  eight_bit,  // a single-byte locale (ISO 8859-x): 0x80-0x9F are C1 controls
  utf8,
};

constexpr char kStandIn = '?';

// The encoding of the locale the environment selects for the program's
// output (LC_ALL, else LC_CTYPE, else LANG), without changing the program's
// own locale.
ConsoleEncoding console_encoding_from_environment();

// How many bytes from the start of `text` form one character that may be
// written as it is (1 to 4), or 0 when the first byte must be replaced.
// A LF is text; every other control is not.
size_t safe_character(std::string_view text, ConsoleEncoding encoding);

// `text` with every unsafe byte replaced by kStandIn.
std::string safe_console_text(std::string_view text, ConsoleEncoding encoding);

// A value that must stay on its line (a stored path in a message): its LFs
// become kStandIn as well, so it cannot start a line of its own.
std::string one_line(std::string_view value);

}  // namespace glean

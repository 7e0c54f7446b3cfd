#pragma once
// A display file as an ANSI display file: every colour code becomes the SGR
// sequence of its colour, "@CLS@" clears the screen and homes the cursor, and
// board macros stay as text. In CP437 form the file's bytes are kept (for
// boards that show ANSI), save the few control bytes a caller's terminal would
// act on, which become '?'; in UTF-8 form every byte is its Unicode look-alike
// and lines end in LF (for a modern terminal). Either way no byte of the file
// reaches a terminal as a control.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/display/output.h"
#include "common/display/text_source.h"

namespace glean {

enum class AnsiForm { cp437, utf8 };

struct AnsiOptions {
  AnsiForm form = AnsiForm::cp437;
  // A background of 8-F as a bright background: SGR 5 stays in CP437 form
  // (ice-colour terminals read it so), UTF-8 form uses the bright colours 100-107.
  bool ice = false;
};

inline constexpr std::string_view kAnsiClear = "\x1b[2J\x1b[H";
// Ends the UTF-8 form.
inline constexpr std::string_view kAnsiReset = "\x1b[0m";

// The SGR sequence of a PC attribute: reset, bold for a bright foreground,
// blink for a background of 8-F, then foreground and background (ANSI order).
std::string sgr_sequence(uint8_t attr, AnsiOptions options);

class AnsiWriter {
 public:
  explicit AnsiWriter(AnsiOptions options);
  // Writes the whole file from the source's offset to `out`; stops early at
  // the first failed write and at a pending signal (export_stopped()).
  void write(TextSource& source, Output& out) const;

 private:
  void write_text(std::string_view text, Output& out) const;

  AnsiOptions options_;
  std::array<std::string, 256> sgr_;
  std::array<std::string, 256> glyph_;  // what each byte becomes
  std::array<bool, 256> plain_{};       // bytes written as they are
};

}  // namespace glean

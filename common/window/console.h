#pragma once
// Console lines: the messages a program prints on standard output / error.
// Before the full-screen display starts they go straight out. Once it has
// started they are drawn into the Screen at its cursor, as DOS wrote them
// (TTY output that scrolls the whole screen), and kept: at a normal end they
// vanish with the restored screen, at any other end they are written to the
// normal screen after the terminal is restored, so nothing is lost.
//
// Messages carry bytes from outside (a log line, a stored path): every text
// is made safe for the output's encoding first (see console_text.h), so no
// caller can retitle, switch or hide the sysop's terminal, or fake a line.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/process/console_text.h"

namespace glean {

class Screen;

class Console {
 public:
  Console(FILE* out = stdout, FILE* err = stderr,
          ConsoleEncoding encoding = console_encoding_from_environment())
      : out_(out), err_(err), encoding_(encoding) {}

  void out(std::string_view text);
  void err(std::string_view text);
  // printf to standard output.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The program's own fixed text (a usage text with its tab), written as it
  // is: never a text that holds a value from outside.
  void out_verbatim(std::string_view text);

  // Full-screen mode: draw into `screen` and keep the text.
  void attach(Screen* screen);
  // At the program's end, after the terminal is restored: writes the kept text
  // when the exit status is not 0, drops it otherwise.
  void finish(int exit_code);

 private:
  enum class Stream { out, err };
  void write(Stream stream, std::string_view text);
  void emit(Stream stream, std::string_view safe_text);
  void keep(Stream stream, std::string_view safe_text);
  void draw(std::string_view text);

  FILE* out_;
  FILE* err_;
  ConsoleEncoding encoding_;
  Screen* screen_ = nullptr;
  struct Kept {
    Stream stream;
    std::string text;
  };
  std::vector<Kept> kept_;
  size_t kept_bytes_ = 0;
  bool kept_truncated_ = false;
  // Text that could not be kept for want of memory (the message that says
  // so among it), written after the rest at the end.
  char spare_[256] = {};
  size_t spare_used_ = 0;
};

}  // namespace glean

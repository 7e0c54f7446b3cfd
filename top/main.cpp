// gleantop import|show|bulletin: the transfer store and its leader boards.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/process/signals.h"
#include "top/gleantop.h"

int main(int argc, char** argv) {
  // A pipe without reader or a file at the size limit fails the write, which
  // is told, instead of killing the program; SIGINT, SIGTERM and SIGHUP end
  // an import at its next look, rolled back.
  glean::ignore_output_signals();
  glean::install_signal_handlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = glean::run_gleantop(args, std::cout, std::cerr);
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    const int error = errno;
    std::cerr << "gleantop: standard output: cannot write"
              << (error ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
    return code ? code : 1;
  }
  return code;
}

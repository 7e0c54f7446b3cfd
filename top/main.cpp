// gleantop import|show|bulletin: the transfer store and its leader boards.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "top/gleantop.h"

int main(int argc, char** argv) {
  // A pipe without reader fails the output instead of killing the program.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = glean::run_gleantop(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "gleantop: standard output: cannot write\n";
    return code ? code : 1;
  }
  return code;
}

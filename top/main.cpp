// gleantop import|show|bulletin: the transfer store and its leader boards.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/process/exit_status.h"
#include "common/process/program_entry.h"
#include "top/gleantop.h"

int main(int argc, char** argv) {
  return glean::run_program(
      [&] {
        const std::vector<std::string> args(argv + 1, argv + argc);
        const int code = glean::run_gleantop(args, std::cout, std::cerr);
        std::cout.flush();
        if (!std::cout) {
          std::cerr << "gleantop: standard output: cannot write\n";
          return code ? code : glean::status_code(glean::ExitStatus::failed);
        }
        return code;
      },
      glean::StreamSay{"gleantop", stderr});
}

// The program entry: every way a program's work can end becomes its status
// and, where there is one, its message, said once.
#include "common/process/program_entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/process/exit_status.h"
#include "common/process/program_exit.h"

namespace glean {
namespace {

TEST(ProgramEntry, EveryEndBecomesItsStatusAndMessage) {
  struct Case {
    const char* name;
    std::function<int()> work;
    int status;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"returns", [] { return 0; }, 0, {}},
      {"returns a failure", [] { return 7; }, 7, {}},
      {"ProgramExit without a message",
       []() -> int { throw ProgramExit{ExitStatus::failed}; },
       1,
       {}},
      {"ProgramExit with one",
       []() -> int { throw ProgramExit(ExitStatus::usage, "no node"); },
       2,
       {"no node"}},
      {"a signal's exit", []() -> int { throw ProgramExit{signal_status(15)}; }, 143, {}},
      {"out of memory", []() -> int { throw std::bad_alloc(); }, 3, {"Memory allocation error"}},
      {"any other exception",
       []() -> int { throw std::runtime_error("glean.db: locked"); },
       1,
       {"glean.db: locked"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> said;
    const int status = run_program(c.work, [&](std::string_view m) { said.emplace_back(m); });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(said, c.said);
  }
}

// The newer programs' form, with the bytes that would act on a terminal
// shown as '?'.
TEST(ProgramEntry, StreamSayWritesProgramAndMessageWithControlsMasked) {
  FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  StreamSay{"gleantop", err}("C:\\\x1b]2;PWNED\x07\x7f: cannot open");
  std::rewind(err);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "gleantop: C:\\?]2;PWNED??: cannot open\n");
  std::fclose(err);
}

}  // namespace
}  // namespace glean

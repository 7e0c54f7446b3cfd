#pragma once
// Debian's chromium, headless, for the tests of the HTML the programs write:
// found on PATH (a test FAILS without it), run with a profile of its own in
// the test's directory.
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/programs_on_path.h"

namespace glean {

inline std::string find_chromium() { return find_on_path({"chromium", "chromium-browser"}); }

// The start of chromium's command line: headless, no network of its own, the
// profile in `profile_dir`.
inline std::vector<std::string> chromium_command(const std::string& chromium,
                                                 const std::string& profile_dir) {
  std::vector<std::string> argv{chromium,
                                "--headless",
                                "--disable-gpu",
                                "--disable-quic",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--user-data-dir=" + profile_dir};
  if (geteuid() == 0) argv.push_back("--no-sandbox");  // chromium refuses to run as root otherwise
  return argv;
}

}  // namespace glean

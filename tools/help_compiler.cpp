// help_compiler SOURCE OUTPUT: compiles a help source into a help file. The
// output is replaced only when the whole source compiles.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/help_source.h"

namespace {

bool read_all(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  // Copying from an empty file sets the fail bit on s, not on in, so an empty source counts as
  // read and the compiler reports that it has no category.
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

// The temporary file stands beside the target, so the rename stays within one file system and
// replaces the old output in one step.
bool write_all(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  {
    // Binary mode matters: the index holds byte offsets, which translated line ends would shift.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // The flush brings out write errors while the old output is still untouched.
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) std::remove(temporary.c_str());
  return !ec;
}

}  // namespace

// The exit code is 2 for a wrong call and 1 for a source or output that failed.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: help_compiler SOURCE OUTPUT\n";
    return 2;
  }
  std::string source;
  if (!read_all(argv[1], source)) {
    std::cerr << argv[1] << ": cannot read the help source\n";
    return 1;
  }
  const glean::HelpCompileResult result = glean::compile_help_source(source);
  for (const glean::HelpSourceError& e : result.errors)
    std::cerr << argv[1] << ':' << e.line << ": " << e.message << '\n';
  if (!result.ok()) return 1;
  if (!write_all(argv[2], result.file)) {
    std::cerr << argv[2] << ": cannot write the help file\n";
    return 1;
  }
  return 0;
}

#pragma once
// Shared pieces of the libFuzzer targets: a private scratch directory that
// becomes the current directory, file helpers, and a reader that takes the
// fuzzer's bytes apart. Each target keeps every file it makes inside the
// scratch directory.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace glean::fuzz {

// Stops the run with a crash the fuzzer records, with a line saying which
// property failed.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}
inline void require(bool ok, const char* what) {
  if (!ok) fail(what);
}

inline std::string& scratch_directory() {
  static std::string path;
  return path;
}

// Creates a fresh directory under $TMPDIR (or /tmp), changes into it and
// returns its path; it is removed again at a normal exit (a crash leaves it
// for a look). Called once, from LLVMFuzzerInitialize.
inline std::string enter_scratch_directory(const char* tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/glean-fuzz-" + tag + "-XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0)
    fail("cannot make the scratch directory");
  scratch_directory() = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(scratch_directory(), ec);
  });
  return pattern;
}

inline void write_file(const char* name, std::string_view bytes) {
  FILE* f = std::fopen(name, "wb");
  if (!f) fail("cannot write a scratch file");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  if (std::fclose(f) != 0) fail("cannot write a scratch file");
}

// The whole file, or an empty string when it does not exist.
inline std::string read_file(const char* name) {
  std::string bytes;
  FILE* f = std::fopen(name, "rb");
  if (!f) return bytes;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Removes every plain file of the current directory (the directories a target
// set up stay), so that one input never sees what an earlier one left.
inline void remove_plain_files() {
  DIR* d = opendir(".");
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    struct stat st;
    if (lstat(e->d_name, &st) == 0 && !S_ISDIR(st.st_mode)) unlink(e->d_name);
  }
  closedir(d);
}

// Takes the fuzzer's input apart front to back; past the end it yields zeros
// and empty views.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(reinterpret_cast<const char*>(data)), left_(size) {}

  uint8_t byte() {
    if (!left_) return 0;
    --left_;
    return static_cast<uint8_t>(*p_++);
  }
  std::string_view take(size_t n) {
    n = n < left_ ? n : left_;
    std::string_view v(p_, n);
    p_ += n;
    left_ -= n;
    return v;
  }
  std::string_view rest() { return take(left_); }
  size_t left() const { return left_; }

 private:
  const char* p_;
  size_t left_;
};

}  // namespace glean::fuzz

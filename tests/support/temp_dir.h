/*
 * Moves a test into another directory, restoring the former one at the end of the scope, and reads
 * and writes whole files as bytes. The current directory belongs to the whole process, so nested
 * objects must end in reverse order of creation, and relative paths in other threads are affected
 * too.
 */
#pragma once
// A fresh temporary directory that is the current directory while it lives,
// and small file helpers for tests.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace glean {

// Another current directory for a scope's life.
class CurrentDir {
 public:
  explicit CurrentDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDir() { std::filesystem::current_path(old_); }
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  std::filesystem::path old_;
};

class TempDir {
 public:
  TempDir() {
    // mkdtemp() replaces the X's in place, so it needs a writable string; the pointer it returns
    // is that same buffer, copied into path_.
    std::string pattern = (std::filesystem::temp_directory_path() / "glean-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    // Leaves the directory before deleting it. The error_code overload reports a failed removal
    // without throwing from the destructor.
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
  std::filesystem::path old_;
};

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, std::string_view bytes) {
  // A bare name such as "a.txt" has an empty parent path, so "." is used instead.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                          ? std::filesystem::path(".")
                                          : std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every byte written to `f` so far.
inline std::string stream_bytes(FILE* f) {
  std::string s;
  // Buffered output must reach the file before it is read back from the start, so `f` must be open
  // for reading as well. Reading to the end leaves the position there, and later writes append.
  fflush(f);
  rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  return s;
}

}  // namespace glean

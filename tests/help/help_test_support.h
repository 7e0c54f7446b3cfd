#pragma once
// Help tests: hand-built help files and a temporary current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/help/help_format.h"

namespace glean::help_test {

// One index entry's 36 bytes.
inline std::string entry(int16_t category, std::string_view name, uint32_t offset) {
  HelpIndexEntry e;
  e.category = category;
  name.copy(e.category_name.data(), std::min(name.size(), e.category_name.size()));
  e.text_offset = offset;
  const HelpEntryBytes b = encode_help_entry(e);
  return std::string(b.begin(), b.end());
}

inline std::string end_entry() { return entry(0, "", kHelpIndexEnd); }

struct Topic {
  int16_t category;
  std::string name;
  std::string text;  // raw bytes, markers included
};

// "*I" CR LF, an index entry for each topic, the end entry, the texts.
inline std::string help_image(const std::vector<Topic>& topics) {
  std::string index = "*I\r\n", texts;
  const size_t base = index.size() + (topics.size() + 1) * kHelpEntrySize;
  for (const Topic& t : topics) {
    index += entry(t.category, t.name, static_cast<uint32_t>(base + texts.size()));
    texts += t.text;
  }
  return index + end_entry() + texts;
}

// CR LF lines.
inline std::string lines(const std::vector<std::string>& ls) {
  std::string s;
  for (const std::string& l : ls) s += l + "\r\n";
  return s;
}

// Runs each test in a fresh temporary directory, the current directory restored after.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "glean-help-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  std::filesystem::path previous_, dir_;
};

}  // namespace glean::help_test

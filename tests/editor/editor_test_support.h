#pragma once
// Running gleanset in-process: a fresh temporary directory as the current
// directory, drive C: mapped to its "c" subdirectory holding the default board
// directories (C:\WC30 and C:\WC30\DISP), a scripted display, and the console
// captured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/record/node_config.h"
#include "common/window/kit.h"
#include "editor/editor.h"
#include "tests/support/scripted_display.h"
#include "tests/support/temp_dir.h"

namespace glean {

// Screen positions of the configuration form: interior row 0 is screen row 7,
// fields start at screen column 33, preview lines at screen column 41.
constexpr int kFormTop = 7;
constexpr int kFieldScreenCol = 33;
constexpr int kPreviewScreenCol = 41;

// Edit lengths of the fifteen fields, in screen order.
constexpr int kFieldWidths[15] = {24, 15, 25, 43, 1, 43, 1, 43, 4, 4, 4, 4, 4, 4, 1};

inline std::string record_bytes(const NodeConfig& config) {
  return {reinterpret_cast<const char*>(&config), sizeof config};
}

// The record a new node gets when it is saved without changes: the defaults,
// every edited field padded with blanks to its edit length, "V 5.0", node id.
inline NodeConfig saved_default_record(std::string_view node_id) {
  NodeConfig c = default_node_config(node_id);
  auto pad = [](char* slot, size_t width) {
    const size_t len = strnlen(slot, width + 1);
    std::memset(slot + len, ' ', width - std::min(len, width));
    slot[width] = '\0';
  };
  pad(c.bbs_name, 24);
  pad(c.sysop_first_name, 15);
  pad(c.sysop_last_name, 25);
  pad(c.activity_log_path, 43);
  pad(c.hello_path, 43);
  pad(c.bulletin_path, 43);
  std::memcpy(c.version, "V 5.0", 6);
  return c;
}

class EditorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gleanset-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::create_directories(dir_ / "c" / "WC30" / "DISP");
    const char* old = getenv("GLEAN_DRIVE_C");
    had_drive_ = old != nullptr;
    if (old) old_drive_ = old;
    setenv("GLEAN_DRIVE_C", (dir_ / "c").c_str(), 1);
    std::filesystem::current_path(dir_);
    out_ = tmpfile();
    err_ = tmpfile();
  }

  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    kit_.reset();
    if (had_drive_)
      setenv("GLEAN_DRIVE_C", old_drive_.c_str(), 1);
    else
      unsetenv("GLEAN_DRIVE_C");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    if (out_) fclose(out_);
    if (err_) fclose(err_);
  }

  // Runs gleanset over the keys pressed so far on `d`; returns its exit
  // status. A second run in the same directory takes a display of its own.
  int run(ScriptedDisplay& d) {
    kit_ = std::make_unique<Kit>(d, out_, err_);
    return run_gleanset(*kit_);
  }
  int run() { return run(display); }

  std::string out_text() { return stream_bytes(out_); }
  std::string err_text() { return stream_bytes(err_); }
  Kit& kit() { return *kit_; }

  // The node prompt answered.
  void answer_node(std::string_view typed) {
    display.press_text(typed);
    display.press(key::enter);
  }
  // One form field's new value, typed from its first position; fields shorter
  // than their width are left with Tab (a full one leaves by itself).
  void type_field(int row, std::string_view value) {
    display.press(key::ctrl_y);
    display.press_text(value);
    if (static_cast<int>(value.size()) < kFieldWidths[row]) display.press(key::tab);
  }
  // Tab from the current field to `count` fields further.
  void tab(int count) {
    for (int i = 0; i < count; ++i) display.press(key::tab);
  }

  // The screen at the first key wait for which `pred` holds, or nullptr.
  template <class Pred>
  const Screen* find_wait(Pred pred) const {
    for (const Screen& s : display.waits)
      if (pred(s)) return &s;
    return nullptr;
  }
  static bool form_shown(const Screen& s) {
    return s.at(6, 0).ch == 0xC9 && s.at(6, 0).attr == 0x3F;
  }
  static bool saved_message_shown(const Screen& s) {
    return s.text(13, 17, 59) == "Configuration Saved, press any key to exit!";
  }

  std::filesystem::path dir_;
  ScriptedDisplay display;

 private:
  std::filesystem::path old_cwd_;
  bool had_drive_ = false;
  std::string old_drive_;
  std::unique_ptr<Kit> kit_;
  FILE* out_ = nullptr;
  FILE* err_ = nullptr;
};

}  // namespace glean

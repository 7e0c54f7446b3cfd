#pragma once
// Running gleanrol in-process: a temporary current directory, drive C: mapped
// to its "c" subdirectory with C:\WC30\DISP, the node record GLEANSET.001, the
// activity log C:\WC30\ACTIVITY.001, a scripted display and the console
// captured. Also a reference writer of the report pages, made straight from
// their printf formats, to compare the processor's files with.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/fixed_text.h"
#include "common/record/node_config.h"
#include "common/window/kit.h"
#include "processor/run.h"
#include "tests/support/scripted_display.h"
#include "tests/support/temp_dir.h"

namespace glean {

constexpr const char* kReportDate = "03/15/96";

// Pads a field with blanks to its edit length, as the editor saves it.
template <size_t N>
void pad_field(char (&field)[N], size_t width) {
  const size_t len = strnlen(field, N);
  if (len < width) std::memset(field + len, ' ', width - len);
  field[width] = '\0';
}

// The sample board as the editor saves it: both report files on, overlay.
inline NodeConfig board_record() {
  NodeConfig c = default_node_config("001");
  set_field(c.bbs_name, "COPPERPOT BBS");
  set_field(c.sysop_first_name, "Glean");
  set_field(c.sysop_last_name, "Roller");
  pad_field(c.bbs_name, 24);
  pad_field(c.sysop_first_name, 15);
  pad_field(c.sysop_last_name, 25);
  pad_field(c.activity_log_path, 43);
  pad_field(c.bulletin_path, 43);
  pad_field(c.hello_path, 43);
  set_field(c.version, "V 5.0");
  return c;
}

// The values of one detail line, as the report shows them.
struct Detail {
  std::string leech, file, direction, cps, protocol, speed, security;
};

// The report pages of a run, from the page formats (printf) and the paging
// rules, with CR LF line ends.
inline std::string expected_pages(const NodeConfig& record, const std::vector<Detail>& details,
                                  bool finished = true) {
  NodeConfig c = record;
  strip_trailing_blanks(c.sysop_first_name);
  strip_trailing_blanks(c.sysop_last_name);
  auto f = [](const char* format, auto... values) {
    char line[1024];
    std::snprintf(line, sizeof line, format, values...);
    return std::string(line);
  };
  const std::string box_top = "\xC9" + std::string(74, '\xCD') + "\xBB" + "@07@";
  const std::string box_bottom = "\xC8" + std::string(74, '\xCD') + "\xBC" + "@07@";
  const std::string header = std::string(field_text(c.header_code));
  const std::string sysop = std::string(field_text(c.sysop_code)) + "  SysOp " +
                            std::string(field_text(c.sysop_first_name)) + " " +
                            std::string(field_text(c.sysop_last_name)) + "@07@";
  const std::string page_header =
      "@07@@CLS@\n" + f("   %s%s\n", header.c_str(), box_top.c_str()) +
      f("   %s\xBA       The List of Leechings for%25s as of %8s  \xBA@07@\n", header.c_str(),
        std::string(field_text(c.bbs_name)).c_str(), kReportDate) +
      f("   %s%s\n", header.c_str(), box_bottom.c_str()) +
      f("   %s%s\n", std::string(field_text(c.heading_code)).c_str(),
        "Leech Name          File Name   U/D  CPS Protocol     Connect Security  Node@07@");
  const std::string credit =
      f("@08@ COPPERPOTS SOFTWORKS (555) 555-0147   %s \n", sysop.substr(0, 59).c_str());
  const std::string codes[] = {std::string(field_text(c.detail_code_1)),
                               std::string(field_text(c.detail_code_2)),
                               std::string(field_text(c.detail_code_3))};
  std::string text = page_header;
  int lines = 4;
  for (size_t i = 0; i < details.size(); ++i) {
    const Detail& d = details[i];
    text +=
        f("%-4s   %-20s%-12s %1s %5s %-14s %-5s %-10s %-3s@07@\n", codes[i % 3].c_str(),
          d.leech.c_str(), d.file.c_str(), d.direction.c_str(), d.cps.c_str(), d.protocol.c_str(),
          d.speed.c_str(), d.security.c_str(), std::string(field_text(c.node_id)).c_str());
    if (++lines == 22) {
      text += credit + "@07@@CLS@\n" + page_header;
      lines = 4;
    }
  }
  if (finished) {
    for (; lines < 22; ++lines) text += "\n";
    text += credit;
  }
  std::string crlf;
  for (char ch : text) ch == '\n' ? crlf += "\r\n" : crlf += ch;
  return crlf;
}

// Import lines given with "\n", as they are in the file (CR LF).
inline std::string crlf(std::string_view lines) {
  std::string out;
  for (char ch : lines) ch == '\n' ? out += "\r\n" : out += ch;
  return out;
}

class ProcessorTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string drive_c = dir / "c";
  std::string board = drive_c + "/WC30";
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  ScriptedDisplay display{false};  // no terminal: console lines go straight out
  NodeConfig record = board_record();

  void SetUp() override {
    setenv("GLEAN_DRIVE_C", drive_c.c_str(), 1);
    std::filesystem::create_directories(board + "/DISP");
  }
  void TearDown() override {
    fclose(out);
    fclose(err);
    unsetenv("GLEAN_DRIVE_C");
  }

  void save_record(std::string_view name = "GLEANSET.001") {
    write_bytes(dir / name,
                std::string_view(reinterpret_cast<const char*>(&record), sizeof record));
  }
  void write_log(std::string_view text, std::string_view node = "001") {
    write_bytes(board + "/ACTIVITY." + std::string(node), text);
  }
  // Runs gleanrol with these arguments (the program's name first).
  int run(std::vector<std::string> args = {"gleanrol", "001", "f"}) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    Kit kit(*shown, out, err);
    if (before) kit.screen = *before;
    const int code =
        run_processor(kit, static_cast<int>(args.size()), argv.data(), RunOptions{kReportDate});
    kit.finish(code);
    final_screen = kit.screen;
    return code;
  }
  std::string console() { return stream_bytes(out); }
  std::string errors() { return stream_bytes(err); }
  std::string import_file() { return file_bytes(dir / "gleanrol.out"); }
  std::string bulletin() { return file_bytes(board + "/DISP/BULL99.BBS"); }
  std::string hello() { return file_bytes(board + "/DISP/HELLO9.BBS"); }

  // The display the runs use (screen tests switch to a terminal one), the
  // screen found at the start when set, and the screen at the end.
  ScriptedDisplay* shown = &display;
  std::optional<Screen> before;
  Screen final_screen;
};

}  // namespace glean

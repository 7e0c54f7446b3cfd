/*
 * Builds the input of a gleantop test and runs the program on it. The free functions each return
 * one finished log line, so a test joins them into a log's text. A Board owns the directory that
 * text goes to: add a node's record, write its log, then call run() or csv(). The drive mapping is
 * an environment variable of the whole process, so two Boards alive at once would share it, and
 * child processes started meanwhile inherit it.
 */
#pragma once
// gleantop in a temporary working directory: drive C: mapped to its "c"
// subdirectory, node records GLEANSET.nnn whose logs are C:\WC30\ACTIVITY.nnn,
// log lines of the board's shapes, and runs of the program in-process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/dos/fixed_text.h"
#include "common/record/node_config.h"
#include "tests/support/temp_dir.h"
#include "top/gleantop.h"

namespace glean::top_test {

// Log lines, CR LF ended, as the board writes them.
inline std::string sign_on(std::string_view first, std::string_view last,
                           std::string_view date = "03-15-96", std::string_view time = "08:41") {
  return std::string(time) + " " + std::string(first) + " " + std::string(last) +
         " from Tampa, FL [NORMAL] at 14400 bps on Node 1, " + std::string(date) + "\r\n";
}
inline std::string local_sign_on(std::string_view first, std::string_view last,
                                 std::string_view date = "03-15-96") {
  return "07:58 " + std::string(first) + " " + std::string(last) + " [SYSOP] on locally, " +
         std::string(date) + "\r\n";
}
// download("FIRST.ZIP") gives "08:45 * File [FIRST.ZIP] downloaded via Zmodem (CPS = 1650)" and CR
// LF.
inline std::string download(std::string_view file, int cps = 1650,
                            std::string_view protocol = "Zmodem") {
  return "08:45 * File [" + std::string(file) + "] downloaded via " + std::string(protocol) +
         " (CPS = " + std::to_string(cps) + ")\r\n";
}
inline std::string upload(std::string_view file) {
  return "09:40 * File [" + std::string(file) + "] UPLOADED via Ymodem in 2:13 (CPS = 228)\r\n";
}
inline std::string other(std::string_view text = "* Viewed bulletin 4") {
  return "08:42 " + std::string(text) + "\r\n";
}

struct RunResult {
  int status = 0;
  std::string out, err;
};

class Board {
 public:
  Board() {
    const std::string drive = dir_ / "c";
    // setenv copies the value, so the local string may end with the constructor.
    setenv("GLEAN_DRIVE_C", drive.c_str(), 1);
    std::filesystem::create_directories(dir_ / "c/WC30/DISP");
  }
  ~Board() { unsetenv("GLEAN_DRIVE_C"); }

  // GLEANSET.nnn for `node`, as the editor saves it.
  void add_node(std::string_view node, std::string_view sysop_first = "Glean",
                std::string_view sysop_last = "Roller",
                std::string_view bbs_name = "COPPERPOT BBS") {
    NodeConfig c = default_node_config(node);
    set_field(c.bbs_name, bbs_name);
    set_field(c.sysop_first_name, sysop_first);
    set_field(c.sysop_last_name, sysop_last);
    // Only the directory goes into the record; it must stay the DOS form of the one log_path()
    // uses, or logs are written where the record does not point.
    set_field(c.activity_log_path, "C:\\WC30");
    set_field(c.version, "V 5.0");
    // The file is the struct's raw bytes, exactly sizeof(NodeConfig) long.
    write_bytes(dir_ / node_config_file_name(node),
                std::string_view(reinterpret_cast<const char*>(&c), sizeof c));
  }
  std::string log_path(std::string_view node) const {
    // The node is used as given, so it needs its three digits: "001" gives c/WC30/ACTIVITY.001.
    return dir_ / ("c/WC30/ACTIVITY." + std::string(node));
  }
  void write_log(std::string_view node, std::string_view text) const {
    write_bytes(log_path(node), text);
  }
  void append_log(std::string_view node, std::string_view text) const {
    // Reads the log and writes it all again, so a process reading at that moment may find it
    // incomplete.
    write_bytes(log_path(node), file_bytes(log_path(node)) + std::string(text));
  }
  const TempDir& dir() const { return dir_; }

  RunResult run(std::vector<std::string> args) const {
    std::ostringstream out, err;
    RunResult r;
    r.status = run_gleantop(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // The CSV of a board, for comparing whole results.
  std::string csv(std::vector<std::string> args) const {
    // {"files"} becomes show files --format csv.
    args.insert(args.begin(), "show");
    args.push_back("--format");
    args.push_back("csv");
    const RunResult r = run(args);
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

 private:
  TempDir dir_;
};

}  // namespace glean::top_test

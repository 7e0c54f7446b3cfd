// libFuzzer target: a whole unattended run of the processor ("gleanrol 001 f")
// over an activity log made of the fuzzer's bytes, with a scripted display and
// a node record whose paths stay inside the scratch directory.
//
// Input: one flag byte, then (flag 0x80) 127 raw bytes over the record's text
// fields, then the activity log.
//   0x01 bulletin on, 0x02 hello screen on, 0x04 add instead of overlay,
//   0x08 the log ends with the end-of-file byte 0x1A, 0x80 record bytes follow.
//
// Beyond "no crash, no sanitizer report", each run must keep these:
//   - the status is 0, or 1 with "Could not figure out" (every file is
//     writable here, so nothing else may fail), and a run never waits for a
//     key without limit;
//   - gleanrol.out holds whole CR LF lines, each one '"' ... '"' with at least
//     twenty quotes and nine commas (ten quoted fields);
//   - bulletin and hello screen, when both are on, hold the same bytes, and
//     every line feed in them follows a carriage return;
//   - with the record as the editor writes it (no 0x80): the page count fits
//     the number of transfers, and no '@' taken from the log reaches a detail
//     line (a caller could otherwise put @-codes into the board's display).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "common/record/node_config.h"
#include "common/window/kit.h"
#include "processor/run.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_display.h"

namespace {

using glean::NodeConfig;
using glean::fuzz::require;

constexpr uint8_t kBulletin = 0x01, kHello = 0x02, kAdd = 0x04, kEofByte = 0x08,
                  kRecordBytes = 0x80;
constexpr const char* kLogDir = "LOG";
constexpr const char* kLogName = "LOG/ACTIVITY.001";
constexpr const char* kBulletinName = "BULL.BBS";
constexpr const char* kHelloName = "HELLO.BBS";
// Detail colours of the record below: a detail line starts with one of them.
constexpr std::string_view kDetailCodes[] = {"@0F@", "@09@", "@0B@"};

template <size_t N>
void put(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// A record as the editor saves it, with paths into the scratch directory.
NodeConfig make_record(uint8_t flags) {
  NodeConfig c{};
  put(c.bbs_name, "Fuzz Board              ");
  put(c.sysop_first_name, "Glean          ");
  put(c.sysop_last_name, "Roller                   ");
  put(c.activity_log_path, kLogDir);
  put(c.bulletin_path, kBulletinName);
  put(c.hello_path, kHelloName);
  put(c.create_bulletin, flags & kBulletin ? "Y" : "N");
  put(c.create_hello, flags & kHello ? "Y" : "N");
  put(c.header_code, "@78@");
  put(c.heading_code, "@09@");
  put(c.detail_code_1, kDetailCodes[0]);
  put(c.detail_code_2, kDetailCodes[1]);
  put(c.detail_code_3, kDetailCodes[2]);
  put(c.sysop_code, "@0C@");
  put(c.node_id, "001");
  put(c.version, "V 5.0");
  put(c.add_overlay, flags & kAdd ? "A" : "O");
  return c;
}

// The fuzzer's bytes over the text fields that reach the report pages; the
// paths and switches stay as set.
void overlay_text_fields(NodeConfig& c, glean::fuzz::Input& in) {
  auto raw = [&in](auto& field) {
    const std::string_view b = in.take(sizeof field);
    std::memcpy(field, b.data(), b.size());
  };
  raw(c.bbs_name);
  raw(c.sysop_first_name);
  raw(c.sysop_last_name);
  raw(c.header_code);
  raw(c.heading_code);
  raw(c.detail_code_1);
  raw(c.detail_code_2);
  raw(c.detail_code_3);
  raw(c.sysop_code);
  raw(c.node_id);
}

size_t count(std::string_view s, char c) {
  size_t n = 0;
  for (char x : s) n += x == c;
  return n;
}

// Every line of the import file, whole and shaped as ten quoted fields.
size_t check_import_file(std::string_view bytes) {
  size_t lines = 0;
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    require(lf != std::string_view::npos, "gleanrol.out ends inside a line");
    const std::string_view line = bytes.substr(0, lf + 1);
    bytes.remove_prefix(lf + 1);
    require(line.size() >= 23 && line.front() == '"' && line.substr(line.size() - 3) == "\"\r\n",
            "an import line is not \"...\" CR LF");
    require(count(line, '"') >= 20 && count(line, ',') >= 9, "an import line lacks its ten fields");
    ++lines;
  }
  return lines;
}

void check_crlf(std::string_view bytes, const char* what) {
  for (size_t i = bytes.find('\n'); i != std::string_view::npos; i = bytes.find('\n', i + 1))
    require(i > 0 && bytes[i - 1] == '\r', what);
}

bool is_detail_line(std::string_view line) {
  for (std::string_view code : kDetailCodes)
    if (line.substr(0, 4) == code && line.substr(4, 3) == "   ") return true;
  return false;
}

// Pages of a file written with the editor's record: `transfers` detail lines,
// none with an '@' of its own between its colour and its "@07@" end, in 18 to a
// page; a finished run closes its last page, a fatal one leaves it open.
void check_pages(std::string_view bytes, size_t transfers, bool finished) {
  size_t lines = 0, details = 0;
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    require(lf != std::string_view::npos, "a report file ends inside a line");
    const std::string_view line = bytes.substr(0, lf + 1);
    bytes.remove_prefix(lf + 1);
    ++lines;
    if (!is_detail_line(line)) continue;
    ++details;
    require(line.size() >= 13 && line.substr(line.size() - 6) == "@07@\r\n",
            "a detail line does not end with @07@");
    const std::string_view values = line.substr(4, line.size() - 10);
    require(values.find('@') == std::string_view::npos,
            "an '@' from the log reached a detail line");
  }
  require(details == transfers, "detail lines and import lines differ in number");
  const size_t full_pages = transfers / 18;
  const size_t expected =
      finished ? 25 * (full_pages + 1) - 1 : 25 * full_pages + 5 + transfers % 18;
  require(lines == expected, "the report file does not hold whole pages");
}

std::string g_scratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_scratch = glean::fuzz::enter_scratch_directory("processor");
  mkdir(kLogDir, 0755);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  glean::fuzz::Input in(data, size);
  const uint8_t flags = in.byte();
  NodeConfig record = make_record(flags);
  if (flags & kRecordBytes) overlay_text_fields(record, in);
  std::string log(in.rest());
  if (flags & kEofByte) log += '\x1A';

  glean::fuzz::remove_plain_files();
  glean::fuzz::write_file("GLEANSET.001", {reinterpret_cast<const char*>(&record), sizeof record});
  glean::fuzz::write_file(kLogName, log);

  char* console_text = nullptr;
  size_t console_size = 0;
  FILE* console = open_memstream(&console_text, &console_size);
  int code = 0;
  {
    glean::ScriptedDisplay display(false);
    glean::Kit kit(display, console, console);
    const char* argv[] = {"gleanrol", "001", "f", nullptr};
    try {
      code = glean::run_processor(kit, 3, argv, glean::RunOptions{"12/03/96"});
    } catch (const glean::ProgramExit& exit) {
      code = exit.code;
    } catch (const glean::ScriptExhausted&) {
      glean::fuzz::fail("an unattended run waited for a key");
    }
    kit.finish(code);
  }
  std::fclose(console);
  const std::string said(console_text, console_size);
  std::free(console_text);
  glean::clear_pending_signal();

  const bool fatal = said.find("Could not figure out ") != std::string::npos;
  require(code == (fatal ? 1 : 0), "unexpected exit status");
  const size_t transfers = check_import_file(glean::fuzz::read_file("gleanrol.out"));
  const std::string bulletin = glean::fuzz::read_file(kBulletinName);
  const std::string hello = glean::fuzz::read_file(kHelloName);
  if ((flags & kBulletin) && (flags & kHello))
    require(bulletin == hello, "bulletin and hello screen differ");
  check_crlf(bulletin, "a line feed without its carriage return in the bulletin");
  check_crlf(hello, "a line feed without its carriage return in the hello screen");
  if (!(flags & kRecordBytes)) {
    if (flags & kBulletin) check_pages(bulletin, transfers, !fatal);
    if (flags & kHello) check_pages(hello, transfers, !fatal);
  }
  return 0;
}

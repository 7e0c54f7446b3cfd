#include "processor/report_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/dos/dos_path.h"
#include "common/dos/fixed_text.h"
#include "common/page_look/page_look.h"
#include "common/process/console_text.h"
#include "common/window/console.h"
#include "processor/detail_line.h"

namespace glean {
namespace {

constexpr std::string_view kHeading =
    "Leech Name          File Name   U/D  CPS Protocol     Connect Security  Node";

struct ReportFileSettings {
  char (NodeConfig::*create)[2];
  char (NodeConfig::*path)[45];
  const char* failure;     // printed with the stored path, no line end
  std::string_view label;  // in the message about a path that names a run file
};
constexpr ReportFileSettings kFiles[] = {
    {&NodeConfig::create_bulletin, &NodeConfig::bulletin_path, "Could not open BullFile %s",
     "BullFile"},
    {&NodeConfig::create_hello, &NodeConfig::hello_path, "Could not open Hello File %s",
     "Hello File"},
};
constexpr size_t kBulletin = 0, kHello = 1;

// The file open for appending, made when it is missing (`created` says so,
// for a run that is left before it begins to take it away again).
UniqueFd open_for_adding(const HostPath& path, bool& created) {
  constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_APPEND;
  created = false;
  UniqueFd fd(open_dos_path(path, kFlags));
  if (!fd.is_open() && errno == ENOENT) {
    fd = UniqueFd(open_dos_path(path, kFlags | O_CREAT | O_EXCL));
    created = fd.is_open();
    // Made meanwhile by another run, or a link to a file still to be made.
    if (!fd.is_open() && errno == EEXIST) fd = UniqueFd(open_dos_path(path, kFlags | O_CREAT));
  }
  if (fd.is_open()) fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

template <size_t N>
void copy_code(char (&to)[N], const char (&from)[N]) {
  std::memcpy(to, from, N);
}

}  // namespace

ReportPages::ReportPages(NodeConfig& config, std::string_view report_date) : config_(config) {
  std::memcpy(date_, report_date.data(), report_date.size() < 8 ? report_date.size() : 8);
}

void ReportPages::open_report_files(Console& console, const std::vector<RunFile>& run_files) {
  // The record is read by now; these fields do not change during the run.
  detail_codes_[0] = field_text(config_.detail_code_1);
  detail_codes_[1] = field_text(config_.detail_code_2);
  detail_codes_[2] = field_text(config_.detail_code_3);
  node_id_ = field_text(config_.node_id);
  // Detail lines are values from log lines (never a LF) and these fields.
  plain_detail_ = true;
  for (std::string_view text : {detail_codes_[0], detail_codes_[1], detail_codes_[2], node_id_})
    if (text.find('\n') != std::string_view::npos) plain_detail_ = false;
  const bool adding = adds_pages(config_);
  for (size_t i = 0; i < std::size(kFiles); ++i) {
    const ReportFileSettings& file = kFiles[i];
    if (!setting_on(config_.*file.create)) continue;
    const std::string_view stored = field_text(config_.*file.path);
    if (const RunFile* own = run_file_named(stored, run_files)) {
      console.err("Not opening " + std::string(file.label) + " " +
                  one_line(strip_trailing_blanks(stored)) + ": it is " +
                  std::string(role_text(own->role)) + " " + one_line(own->name) + "\n");
      all_opened_ = false;
      continue;
    }
    const HostPath path = resolve_dos_path(stored);
    // One file under both names: a second stream would interleave its
    // buffers with the first's.
    if (i == kHello && same_as_bulletin(path)) continue;
    // Not waiting at the open for a reader of a FIFO that may never come: that
    // fails as any other open does. Writes then wait as usual.
    File& f = files_[i];
    UniqueFd fd;
    if (adding) {
      fd = open_for_adding(path, f.created);
    } else if (path.ok()) {
      f.replacement = ReplacementFile(path.path, O_NONBLOCK);
      fd = f.replacement.writer_fd();
    }
    if (!fd.is_open()) {
      console.printf(file.failure, one_line(stored).c_str());
      all_opened_ = false;
      continue;
    }
    f.target = adding ? path.path : f.replacement.target();
    f.id = adding ? file_id(fd.get()) : file_id(f.target);
    f.writer = DosLineWriter(std::move(fd), path.path);
    f.on = true;
  }
  write_page_header();
}

bool ReportPages::same_as_bulletin(const HostPath& path) const {
  const File& bulletin = files_[kBulletin];
  if (!bulletin.on || !path.ok()) return false;
  if (bulletin.id) return file_id(path.path) == bulletin.id;
  // Neither exists yet: the same name.
  return followed_links(path.path) == bulletin.target;
}

void ReportPages::begin() {
  if (holding_) release_held();
}

void ReportPages::release_held() {
  holding_ = false;
  for (File& f : files_)
    if (f.on) f.writer.write(held_);
  held_ = std::string();
}

void ReportPages::abandon() {
  holding_ = false;
  held_ = std::string();
  for (File& f : files_) {
    f.writer = DosLineWriter();
    f.replacement.discard();
    // Made by this run and still empty: gone again.
    std::error_code ignored;
    if (f.created && std::filesystem::file_size(f.target, ignored) == 0) unlink(f.target.c_str());
    f.on = false;
  }
}

int ReportPages::close(size_t file) {
  File& f = files_[file];
  if (!f.writer.close()) {
    f.replacement.discard();
    return f.writer.error();
  }
  // Not synced: the pages are made again from the log by the next run, and a
  // sync of a large list would cost the run about a third of its time. The
  // rename alone gives the board's callers the old list or the new one.
  return f.on && f.replacement.is_open() ? f.replacement.commit(/*sync=*/false) : 0;
}

void ReportPages::write_text(std::string_view line) {
  if (holding_) {
    held_ += line;
    return;
  }
  for (File& f : files_)
    if (f.on) f.writer.write(line);
}

void ReportPages::write_page_header() {
  strip_trailing_blanks(config_.sysop_first_name);
  strip_trailing_blanks(config_.sysop_last_name);
  sysop_line_ = build_sysop_line(config_);
  if (!any_on()) return;
  // Every header of a run is the same: made once.
  if (header_.empty()) build_header();
  write_text(header_);
  page_lines_ = kPageHeaderLines;
}

void ReportPages::build_header() {
  copy_code(header_colour_, config_.header_code);
  copy_code(heading_colour_, config_.heading_code);
  header_ = build_page_header(field_text(header_colour_),
                              leech_list_title(field_text(config_.bbs_name), field_text(date_)),
                              field_text(heading_colour_), kHeading);
}

void ReportPages::write_credit_line() { write_text(build_credit_line(sysop_line_)); }

void ReportPages::write_detail_line(TransferRecord& r) {
  r.first_name.strip_trailing_blanks();
  r.last_name.strip_trailing_blanks();
  // The three detail colours take turns over the whole run.
  detail_colour_ = detail_codes_[colour_turn_];
  if (++colour_turn_ == 3) colour_turn_ = 0;

  if (holding_) release_held();
  if (any_on()) {
    if (plain_detail_)
      put_detail_line(r);
    else
      put_detail_text(r);
  }

  if (++page_lines_ == kPageEnd) {
    write_credit_line();
    write_text(kClearScreen);
    write_page_header();
  }
}

// The line is made in the first open file's buffer and copied from there to
// the other's, before it is taken (the bytes stay as they are until then).
void ReportPages::put_detail_line(const TransferRecord& r) {
  File* first = nullptr;
  for (File& f : files_)
    if (f.on && !first) first = &f;
  char* room = first->writer.line_room(kDetailLineRoom);
  char line[kDetailLineRoom];
  const size_t size = format_detail_line(r, detail_colour_, node_id_, room ? room : line);
  const std::string_view text(room ? room : line, size);
  for (File& f : files_)
    if (f.on && &f != first) f.writer.write_line(text);
  if (room)
    first->writer.commit_line(size);
  else
    first->writer.write_line(text);
}

// A detail line whose colour or node id holds a line end: written as text.
void ReportPages::put_detail_text(const TransferRecord& r) {
  char line[kDetailLineRoom];
  const std::string text(line, format_detail_line(r, detail_colour_, node_id_, line));
  for (File& f : files_)
    if (f.on) f.writer.write(text + "\n");
}

void ReportPages::finish_pages() {
  if (holding_) release_held();
  for (; page_lines_ < kPageEnd; ++page_lines_) write_text("\n");
  if (page_lines_ == kPageEnd) write_credit_line();
}

}  // namespace glean

#pragma once
// The bulletin and the hello screen: The List of Leechings in pages of one
// screen, coloured with @-codes, written with CR LF to each file that the
// configuration switches on. Both files always receive the same lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/dos_path.h"
#include "common/dos/dos_text.h"
#include "common/dos/replacement_file.h"
#include "common/log_rules/transfer_record.h"
#include "common/page_look/line_builder.h"
#include "common/record/node_config.h"
#include "common/record/run_files.h"

namespace glean {

class Console;

class ReportPages {
 public:
  // `config` is the run's record, read before open_report_files: the page
  // header strips the SysOp names in it. `report_date` is MM/DD/YY.
  ReportPages(NodeConfig& config, std::string_view report_date);

  // Opens each switched-on file and makes the first page header. With
  // `add_overlay` "A" the pages are appended to the file; otherwise (overlay)
  // they go into a new file beside it that takes its place at close(), so the
  // board shows the old list or the new one, never a part of either. A file
  // that cannot be opened gets its message on the console (no line end) and
  // is left out for the whole run; so is one that is one of `run_files` (the
  // run's log, import file or record), which is never opened, with a line
  // that says which it is. A hello screen that is the bulletin itself gets
  // the pages once, through the bulletin.
  void open_report_files(Console& console, const std::vector<RunFile>& run_files);
  // The run has begun: what was written so far (the first page header) goes
  // to the files. Until then nothing reaches them, so a run left before it
  // begins (abandon()) leaves both files as they were.
  void begin();
  // Drops the pages of a run that never began: the files stay as they were.
  void abandon();
  // One transfer's detail line; may strip the names in `report`. Every 18th
  // detail line of a page closes it and starts the next.
  void write_detail_line(TransferRecord& report);
  // Fills the last page with empty lines and writes its credit line.
  void finish_pages();

  // False when a switched-on file could not be opened or named a run file.
  bool all_opened() const { return all_opened_; }
  DosLineWriter& bulletin() { return files_[0].writer; }
  DosLineWriter& hello() { return files_[1].writer; }
  // Closes the bulletin (0) or the hello screen (1) and, in overlay mode, puts
  // its pages in the old file's place, only when every write went through
  // (else the old file stays whole). 0, or the errno of the first failure.
  int close(size_t file);

 private:
  struct File {
    DosLineWriter writer;
    ReplacementFile replacement;  // overlay: the new file beside the old one
    bool on = false;              // switched on and open
    std::optional<FileId> id;     // of the file the pages are for
    std::string target;           // its host path, links followed
    bool created = false;         // add mode: made by this run
  };
  bool same_as_bulletin(const HostPath& path) const;
  void release_held();
  void write_page_header();
  void build_header();
  void write_credit_line();
  void put_detail_line(const TransferRecord& r);
  void put_detail_text(const TransferRecord& r);
  void write_text(std::string_view lines);  // to the bulletin, then the hello screen
  bool any_on() const { return files_[0].on || files_[1].on; }

  NodeConfig& config_;
  char date_[9] = {};
  File files_[2];
  bool all_opened_ = true;
  bool holding_ = true;  // the run has not begun: text is kept in held_
  std::string held_;
  int page_lines_ = 0;
  int colour_turn_ = 0;
  std::string_view detail_colour_;
  std::string_view detail_codes_[3];
  std::string_view node_id_;
  bool plain_detail_ = true;  // no LF in the record's part of a detail line
  char header_colour_[6] = {};
  char heading_colour_[6] = {};
  std::string header_;  // the five header lines, the same on every page
  std::string sysop_line_;
  LineBuilder line_;
};

}  // namespace glean

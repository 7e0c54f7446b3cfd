#include "processor/run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "common/dos/dos_path.h"
#include "common/dos/dos_text.h"
#include "common/dos/fixed_text.h"
#include "common/log_rules/caller_lines.h"
#include "common/log_rules/classify.h"
#include "common/log_rules/log_line_reader.h"
#include "common/log_rules/transfer_record.h"
#include "common/log_rules/transfers.h"
#include "common/process/console_text.h"
#include "common/process/program_entry.h"
#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "common/record/activity_log.h"
#include "common/record/node_config.h"
#include "common/record/run_files.h"
#include "common/window/kit.h"
#include "common/window/ticks.h"
#include "processor/arguments.h"
#include "processor/import_file.h"
#include "processor/progress_echo.h"
#include "processor/report_pages.h"
#include "processor/screens.h"
#include "processor/transfer_outputs.h"

namespace glean {
namespace {

constexpr uint64_t kTickEvery = 1024;  // lines between looks at the clock
constexpr const char* kNoMemory = kOutOfMemoryText.data();

class ProcessorRun {
 public:
  ProcessorRun(Kit& kit, Arguments args, std::string date, int64_t lock_wait_ms)
      : kit_(kit),
        args_(std::move(args)),
        lock_wait_ms_(lock_wait_ms),
        screens_(kit, args_.no_wait),
        pages_(config_, date),
        echo_(kit) {}

  int run();

 private:
  void start_up();
  void open_activity_log();
  void report_log_failure();
  void open_import();
  void open_report_files();
  void read_loop();
  void handle(LineKind kind, PaddedLine line);
  void sign_on(std::string_view line);
  void finish_transfer(const EchoFormat& echo, TransferOutputs::Line kind, std::string_view line);
  void finish_outputs();
  void tell_lost_transfers();
  void end_of_run();
  void close_streams();
  void report_output(DosLineWriter& writer);
  void report_failure(const std::string& name, int error);

  Kit& kit_;
  Arguments args_;
  int64_t lock_wait_ms_;
  ProcessorScreens screens_;
  NodeConfig config_{};
  NodeFile config_file_;
  OpenedLog log_;
  DosLineWriter import_;
  int import_open_error_ = 0;
  ReportPages pages_;
  TransferOutputs outputs_{import_, pages_};  // after both: ends first
  // What the run's thread writes on every line, on cache lines of its own:
  // the worker writes the pages' and the import writer's state all the time,
  // and a shared line would travel between the cores at each write.
  alignas(128) TransferRecord current_;
  alignas(128) ProgressEcho echo_;
  uint64_t records_ = 0;
  bool failed_ = false;
  bool begun_ = false;  // past the start prompt
};

int ProcessorRun::run() {
  int code = 0;
  bool leaving = false;  // through leave_processor: the screen is put back
  try {
    start_up();
    read_loop();
    end_of_run();
    leaving = true;
  } catch (const ProgramExit& exit) {
    code = exit.code;
    leaving = code == status_code(ExitStatus::done);  // the quit confirmation answered yes
    // Left before the run began (at the start prompt, say): the report files
    // stay as they were. Ended any other way, they get the pages so far.
    if (leaving && !begun_) pages_.abandon();
  } catch (const std::bad_alloc&) {
    code = status_code(ExitStatus::out_of_memory);
  }
  try {
    close_streams();
  } catch (const std::bad_alloc&) {
    // The writers' destructors still flush and close them.
    code = status_code(ExitStatus::out_of_memory);
  }
  if (code == status_code(ExitStatus::out_of_memory)) kit_.console.printf("\n%s\n", kNoMemory);
  if (code == status_code(ExitStatus::done) && failed_) code = status_code(ExitStatus::failed);
  if (leaving) screens_.restore_screen();
  return code;
}

void ProcessorRun::start_up() {
  screens_.setup_screen();
  ReadNodeFile record = read_node_config(args_.node_id, config_);
  if (!record.ok()) {
    kit_.console.printf("Unable to open %s\n", record.name.c_str());
    throw ProgramExit{ExitStatus::failed};
  }
  config_file_ = std::move(record.file);
  // The log and the import file are opened before the report files, so that
  // a report path naming one of them (or the record) is found out before an
  // overlay empties it. The log's failure is told in its usual place.
  open_activity_log();
  open_import();
  open_report_files();
  report_log_failure();
  screens_.pause(kPauseTicks);
  kit_.console.printf("Argc is %d\n", args_.word_count);
  kit_.console.printf("Argv is %s\n", args_.node_id.c_str());
  if (!screens_.show_start_screens(config_, args_.node_id)) throw ProgramExit{ExitStatus::failed};
  // Past the start prompt: from here on the report files get their pages.
  pages_.begin();
  begun_ = true;
}

void ProcessorRun::open_activity_log() {
  // A log that is a FIFO waits here for its writer; a signal ends the wait.
  log_ = glean::open_activity_log(config_, args_.node_id, LogFiles::readable);
  if (log_.error == EINTR)
    if (const int sig = pending_signal()) throw ProgramExit{signal_status(sig)};
}

void ProcessorRun::report_log_failure() {
  if (log_.ok()) return;
  // The run goes on as with an empty log, and ends with status 1.
  failed_ = true;
  kit_.error_box("Cannot get info for file!");
  kit_.console.err("Cannot open activity log " + one_line(log_.name) + ": " + log_.problem() +
                   "\n");
}

// A lock that another process keeps is waited for a bounded time only, and
// a signal ends the wait: scheduled runs must not pile up behind it.
void ProcessorRun::open_import() {
  OpenedImport opened = open_import_file(ImportWait{lock_wait_ms_, signal_pending});
  switch (opened.outcome) {
    case ImportOpen::opened: import_ = std::move(opened.writer); return;
    case ImportOpen::failed: import_open_error_ = opened.error; return;
    case ImportOpen::locked:
      kit_.console.err(std::string(kImportFileName) + " is locked by another process\n");
      throw ProgramExit{ExitStatus::failed};
    case ImportOpen::stopped: throw ProgramExit{signal_status(pending_signal())};
  }
}

void ProcessorRun::open_report_files() {
  pages_.open_report_files(
      kit_.console,
      node_run_files(config_, args_.node_id, fileno(config_file_.stream()), config_file_.path()));
  if (!pages_.all_opened()) failed_ = true;
  pages_.bulletin().stop_when(signal_pending);
  pages_.hello().stop_when(signal_pending);
}

void ProcessorRun::read_loop() {
  if (log_.ok()) {
    // A signal ends a read of a stalled log (a pipe) at once.
    DosLineReader reader(log_.fd.get(), DosLineReader::kDefaultBlock,
                         [] { return pending_signal() != 0; });
    LogLineReader log(reader);
    LogLine line;
    uint64_t passed = 0;  // lines of no interest before this one: counted only
    uint64_t next_tick = kTickEvery;
    while (log.next_of_interest(line, passed)) {
      records_ += passed + 1;
      handle(line.kind, line.text);
      if (records_ >= next_tick) {
        echo_.tick();
        next_tick = records_ + kTickEvery;
      }
      if (const int sig = pending_signal()) throw ProgramExit{signal_status(sig)};
    }
    records_ += passed;
    // A signal during a read (or after the last line) ends the run as one
    // between lines does: the last page stays unfinished.
    if (const int sig = pending_signal()) throw ProgramExit{signal_status(sig)};
    if (reader.error()) {
      failed_ = true;
      finish_outputs();
      echo_.draw();
      kit_.console.err("Cannot read " + one_line(log_.name) + ": " + std::strerror(reader.error()) +
                       "\n");
    }
  }
  // Every transfer has its import line in the file, or is a failed append,
  // before the last page is closed. A signal while they are written (to an
  // output that stalls) ends the run as one between lines does.
  finish_outputs();
  if (const int sig = pending_signal()) throw ProgramExit{signal_status(sig)};
  echo_.draw();
  pages_.finish_pages();
}

void ProcessorRun::handle(LineKind kind, PaddedLine line) {
  switch (kind) {
    case LineKind::other: return;
    case LineKind::sign_on: return sign_on(line.text());
    case LineKind::connection: return parse_connection(line.text(), current_);
    // The rate of a transfer is taken from its line behind (TransferOutputs).
    case LineKind::download:
      if (download_canceled(line)) return;
      take_download_head(line, current_);
      return finish_transfer(kDownloadEcho, TransferOutputs::Line::download, line.text());
    case LineKind::upload:
      take_upload_head(line, current_);
      return finish_transfer(kUploadEcho, TransferOutputs::Line::upload, line.text());
  }
}

void ProcessorRun::sign_on(std::string_view line) {
  // Every field of the record is blanked, the rate the outputs carry too.
  outputs_.sign_on();
  switch (parse_sign_on(line, current_)) {
    case SignOn::named: echo_.add(kSignOnEcho, current_.first_name, current_.last_name); return;
    case SignOn::speed_only: return;
    case SignOn::unknown_speed:
      // Fatal: the run ends here, with everything written so far kept (and
      // the lost transfers told first, as they happened first).
      finish_outputs();
      echo_.draw();
      kit_.console.out("Could not figure out " + std::string(line) + "\n");
      throw ProgramExit{ExitStatus::failed};
  }
}

// The import line and the report entry (once the import line is in the
// file) are written behind, from a copy of the record and the line.
void ProcessorRun::finish_transfer(const EchoFormat& echo, TransferOutputs::Line kind,
                                   std::string_view line) {
  echo_.add(echo, current_.file_name);
  outputs_.add(current_, kind, line);
  tell_lost_transfers();
}

// Every transfer's import line written (or lost) and its report entry.
void ProcessorRun::finish_outputs() {
  outputs_.drain();
  tell_lost_transfers();
}

void ProcessorRun::tell_lost_transfers() {
  uint64_t lost = outputs_.take_lost();
  if (lost == 0) return;
  echo_.draw();
  failed_ = true;
  for (; lost > 0; --lost) kit_.console.out("fputs returned EOF\n");
}

void ProcessorRun::end_of_run() { screens_.show_final_window(records_); }

void ProcessorRun::report_output(DosLineWriter& writer) {
  report_failure(writer.name(), writer.close() ? 0 : writer.error());
}

void ProcessorRun::report_failure(const std::string& name, int error) {
  if (error == 0) return;
  failed_ = true;
  kit_.console.err("Cannot write " + one_line(name) + ": " + std::strerror(error) + "\n");
}

// In the order activity log, import file, bulletin, hello screen,
// configuration file.
void ProcessorRun::close_streams() {
  log_.fd.close();
  // A run ended early: the transfers handed over get their outputs before
  // the files close.
  finish_outputs();
  if (import_open_error_) {
    failed_ = true;
    kit_.console.err("Cannot open " + std::string(kImportFileName) + ": " +
                     std::strerror(import_open_error_) + "\n");
  } else {
    report_output(import_);
  }
  pages_.begin();  // a run ended before it began: its first page header
  for (size_t file : {0, 1}) {
    const std::string name = file == 0 ? pages_.bulletin().name() : pages_.hello().name();
    report_failure(name, pages_.close(file));
  }
  config_file_.close();
}

}  // namespace

int run_processor(Kit& kit, int argc, const char* const* argv, const RunOptions& options) {
  const std::optional<Arguments> args = parse_arguments(argc, argv);
  if (!args) {
    kit.console.out_verbatim("\n" + std::string(kUsage) + "\n");
    return status_code(ExitStatus::usage);
  }
  std::string date =
      options.report_date.empty() ? report_date(std::time(nullptr)) : options.report_date;
  ProcessorRun run(kit, *args, std::move(date), options.lock_wait_ms);
  return run.run();
}

}  // namespace glean

#include "processor/run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/dos_path.h"
#include "common/dos_text.h"
#include "common/fixed_text.h"
#include "common/node_config.h"
#include "common/window/kit.h"
#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "processor/arguments.h"
#include "processor/caller_lines.h"
#include "processor/classify.h"
#include "processor/import_file.h"
#include "processor/progress_echo.h"
#include "processor/report_pages.h"
#include "processor/screens.h"
#include "processor/transfer_record.h"
#include "processor/transfers.h"

namespace glean {
namespace {

constexpr int kPauseTicks = 51;
constexpr uint64_t kTickEvery = 1024;  // lines between looks at the clock

class ProcessorRun {
 public:
  ProcessorRun(Kit& kit, Arguments args, std::string date)
      : kit_(kit),
        args_(std::move(args)),
        screens_(kit, args_.no_wait),
        pages_(config_, date),
        echo_(kit) {}

  int run();

 private:
  void start_up();
  void open_activity_log();
  void read_loop();
  void handle(LineKind kind, std::string_view line);
  void sign_on(std::string_view line);
  void finish_transfer(const EchoFormat& echo);
  void end_of_run();
  void close_streams();
  void report_output(DosLineWriter& writer);

  Kit& kit_;
  Arguments args_;
  ProcessorScreens screens_;
  NodeConfig config_{};
  NodeFile config_file_;
  UniqueFd log_;
  std::string log_name_;
  DosLineWriter import_;
  int import_open_error_ = 0;
  ReportPages pages_;
  TransferRecord current_;
  TransferRecord report_;
  ProgressEcho echo_;
  uint64_t records_ = 0;
  bool failed_ = false;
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
    leaving = code == 0;  // the quit confirmation answered yes
  }
  close_streams();
  if (code == 0 && failed_) code = 1;
  if (leaving) screens_.restore_screen();
  return code;
}

void ProcessorRun::start_up() {
  screens_.setup_screen();
  ReadNodeFile record = read_node_config(args_.node_id, config_);
  if (!record.ok()) {
    kit_.console.printf("Unable to open %s\n", record.name.c_str());
    throw ProgramExit{1};
  }
  config_file_ = std::move(record.file);
  pages_.open_report_files(kit_.console);
  if (!pages_.all_opened()) failed_ = true;
  open_activity_log();
  import_ = open_import_file(import_open_error_);
  screens_.pause(kPauseTicks);
  kit_.console.printf("Argc is %d\n", args_.word_count);
  kit_.console.printf("Argv is %s\n", args_.node_id.c_str());
  screens_.show_start_screens(config_, args_.node_id);
}

void ProcessorRun::open_activity_log() {
  const std::string stored =
      std::string(field_text(config_.activity_log_path)) + "\\ACTIVITY." + args_.node_id;
  const HostPath path = resolve_dos_path(stored);
  log_name_ = path.ok() ? path.path : std::string(strip_trailing_blanks(field_text(config_.activity_log_path))) + "\\ACTIVITY." + args_.node_id;
  log_ = UniqueFd(open_dos_path(path, O_RDONLY));
  int error = errno;
  struct stat st;
  if (log_.is_open() && (fstat(log_.get(), &st) != 0 || S_ISDIR(st.st_mode))) {
    error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    log_.close();
  }
  if (log_.is_open()) return;
  // The run goes on as with an empty log, and ends with status 1.
  failed_ = true;
  kit_.error_box("Cannot get info for file!");
  kit_.console.err("Cannot open activity log " + log_name_ + ": " + open_error_text(path, error) +
                   "\n");
}

void ProcessorRun::read_loop() {
  if (log_.is_open()) {
    // A signal ends a read of a stalled log (a pipe) at once.
    DosLineReader reader(log_.get(), DosLineReader::kDefaultBlock,
                         [] { return pending_signal() != 0; });
    reader.watch_pairs(classification_pairs());
    std::string_view line;
    while (reader.next(line)) {
      ++records_;
      // A line is a C string to the rules: it ends at a NUL byte.
      if (reader.seen_nul()) line = line.substr(0, strnlen(line.data(), line.size()));
      if (reader.has_pair(line)) handle(classify_padded_line(line), line);
      if (records_ % kTickEvery == 0) echo_.tick();
      if (const int sig = pending_signal()) throw ProgramExit{128 + sig};
    }
    // A signal during a read (or after the last line) ends the run as one
    // between lines does: the last page stays unfinished.
    if (const int sig = pending_signal()) throw ProgramExit{128 + sig};
    if (reader.error()) {
      failed_ = true;
      echo_.draw();
      kit_.console.err("Cannot read " + log_name_ + ": " + std::strerror(reader.error()) + "\n");
    }
  }
  echo_.draw();
  pages_.finish_pages();
}

void ProcessorRun::handle(LineKind kind, std::string_view line) {
  switch (kind) {
    case LineKind::other:
      return;
    case LineKind::sign_on:
      return sign_on(line);
    case LineKind::connection:
      return parse_connection(line, current_);
    case LineKind::download:
      if (parse_download(line, current_)) finish_transfer(kDownloadEcho);
      return;
    case LineKind::upload:
      parse_upload(line, current_);
      return finish_transfer(kUploadEcho);
  }
}

void ProcessorRun::sign_on(std::string_view line) {
  switch (parse_sign_on(line, current_)) {
    case SignOn::named:
      echo_.add(kSignOnEcho, current_.first_name.view(), current_.last_name.view());
      return;
    case SignOn::speed_only:
      return;
    case SignOn::unknown_speed:
      // Fatal: the run ends here, with everything written so far kept.
      echo_.draw();
      kit_.console.out("Could not figure out " + std::string(line) + "\n");
      throw ProgramExit{1};
  }
}

void ProcessorRun::finish_transfer(const EchoFormat& echo) {
  echo_.add(echo, current_.file_name.view());
  char line[kImportLineMax];
  // The fields come from log lines: no LF but the one that ends the line.
  const size_t size = build_import_line(current_, line);
  if (!import_.write_line(std::string_view(line, size - 1))) {
    echo_.draw();
    kit_.console.out("fputs returned EOF\n");
    failed_ = true;
    return;
  }
  report_ = current_;
  pages_.write_detail_line(report_);
}

void ProcessorRun::end_of_run() { screens_.show_final_window(records_); }

void ProcessorRun::report_output(DosLineWriter& writer) {
  if (writer.close()) return;
  failed_ = true;
  kit_.console.err("Cannot write " + writer.name() + ": " + std::strerror(writer.error()) + "\n");
}

// In the order activity log, import file, bulletin, hello screen,
// configuration file.
void ProcessorRun::close_streams() {
  log_.close();
  if (import_open_error_) {
    failed_ = true;
    kit_.console.err("Cannot open " + std::string(kImportFileName) + ": " +
                     std::strerror(import_open_error_) + "\n");
  } else {
    report_output(import_);
  }
  report_output(pages_.bulletin());
  report_output(pages_.hello());
  config_file_.close();
}

}  // namespace

int run_processor(Kit& kit, int argc, const char* const* argv, const RunOptions& options) {
  const std::optional<Arguments> args = parse_arguments(argc, argv);
  if (!args) {
    kit.console.printf("\n%s\n", std::string(kUsage).c_str());
    return 2;
  }
  std::string date = options.report_date.empty() ? report_date(std::time(nullptr))
                                                 : options.report_date;
  ProcessorRun run(kit, *args, std::move(date));
  return run.run();
}

}  // namespace glean

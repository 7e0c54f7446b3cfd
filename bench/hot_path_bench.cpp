// The processor's per-line work, line kind by line kind, on lines from the
// log generator's patterns, and a whole transfer as the run makes it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/dos/fixed_text.h"
#include "common/log_rules/caller_lines.h"
#include "common/log_rules/classify.h"
#include "common/log_rules/transfers.h"
#include "common/record/node_config.h"
#include "common/window/console.h"
#include "processor/report_pages.h"

namespace glean {
namespace {

const std::vector<std::string> kLines = {
    "08:00 Lisa Brown from Dayton, OH [NORMAL] at 28800 bps on Node 1, 03-01-96\n",
    "08:01 * Connect ARQ/V42BIS Databits:8 Parity:N MNP:Y CONF:LAPM Detected:ANSI\n",
    "08:02 * File [SCANV117.ZIP] downloaded via Kermit (CPS = 2593)\n",
    "08:03 * Joined conference 32 (Programming)\n",
    "08:03 * Read 40 messages in conference 0 (Main Board)\n",
    "08:04 * Opened door 32 (Legend of the Red Dragon)\n",
    "08:05 * Listed files in area 25 (Utilities)\n",
    "08:08 * Paged the sysop, no answer\n",
    "08:12 * Logged off normally, 26 minutes online\n",
    "08:13 Waiting for call\n",
};

// Lines with room behind them, as the line reader hands them out.
std::vector<std::string> padded_lines() {
  std::vector<std::string> lines;
  for (const std::string& line : kLines) lines.push_back(line + std::string(64, '\0'));
  return lines;
}

void BM_ClassifyLine(benchmark::State& state) {
  const std::vector<std::string> lines = padded_lines();
  const std::string_view line =
      std::string_view(lines[state.range(0)]).substr(0, kLines[state.range(0)].size());
  for (auto _ : state) benchmark::DoNotOptimize(classify_line(PaddedLine(line)));
  state.SetLabel(kLines[state.range(0)].substr(6, 24));
}
BENCHMARK(BM_ClassifyLine)->DenseRange(0, 9);

void BM_ClassifyMix(benchmark::State& state) {
  const std::vector<std::string> lines = padded_lines();
  std::vector<std::string_view> views;
  for (size_t i = 0; i < lines.size(); ++i)
    views.push_back(std::string_view(lines[i]).substr(0, kLines[i].size()));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(classify_line(PaddedLine(views[i])));
    i = (i * 7 + 3) % views.size();
  }
}
BENCHMARK(BM_ClassifyMix);

void BM_SignOn(benchmark::State& state) {
  TransferRecord r;
  for (auto _ : state) benchmark::DoNotOptimize(parse_sign_on(kLines[0], r));
}
BENCHMARK(BM_SignOn);

void BM_Download(benchmark::State& state) {
  TransferRecord r;
  const std::vector<std::string> lines = padded_lines();
  const std::string_view line = std::string_view(lines[2]).substr(0, kLines[2].size());
  for (auto _ : state) benchmark::DoNotOptimize(parse_download(PaddedLine(line), r));
}
BENCHMARK(BM_Download);

void BM_ImportLine(benchmark::State& state) {
  TransferRecord r;
  parse_sign_on(kLines[0], r);
  parse_connection(kLines[1], r);
  parse_download(kLines[2], r);
  char out[kImportLineMax];
  for (auto _ : state) benchmark::DoNotOptimize(build_import_line(r, out));
}
BENCHMARK(BM_ImportLine);

// A whole transfer, as the run makes it for a download line: classify, parse,
// build and append the import line, write the detail line to both display
// files (with a page break every 18th). The files are /dev/null and /dev/zero: what is
// measured is the program's own work, not the kernel's copying into files
// (the floor that bench/compare.sh measures with cat). All of it on one
// thread: in the run the detail line is made by a second one.
void BM_WholeTransfer(benchmark::State& state) {
  setenv("GLEAN_DRIVE_C", "/dev", 1);
  NodeConfig config = default_node_config("001");
  set_field(config.sysop_first_name, "Glean");
  set_field(config.sysop_last_name, "Roller");
  set_field(config.bulletin_path, "C:\\NULL");
  set_field(config.hello_path, "C:\\ZERO");  // another file than the bulletin
  set_field(config.create_bulletin, "Y");
  set_field(config.create_hello, "Y");
  Console console;
  ReportPages pages(config, "03/15/96");
  pages.open_report_files(console, {});
  if (!pages.all_opened())
    state.SkipWithError("cannot open /dev/null and /dev/zero as C:\\NULL, C:\\ZERO");
  DosLineWriter import(UniqueFd(::open("/dev/null", O_WRONLY)), "gleanrol.out");
  const std::vector<std::string> lines = padded_lines();
  const std::string_view line = std::string_view(lines[2]).substr(0, kLines[2].size());
  TransferRecord current, report;
  parse_sign_on(kLines[0], current);
  parse_connection(kLines[1], current);
  char out[kImportLineMax];
  for (auto _ : state) {
    if (classify_line(PaddedLine(line)) == LineKind::download &&
        parse_download(PaddedLine(line), current)) {
      const size_t size = build_import_line(current, out);
      if (import.write_line(std::string_view(out, size - 1))) {
        report = current;
        pages.write_detail_line(report);
      }
    }
  }
}
BENCHMARK(BM_WholeTransfer);

}  // namespace
}  // namespace glean

BENCHMARK_MAIN();

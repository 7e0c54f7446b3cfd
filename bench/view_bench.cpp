// The viewer's work on a 50 MB display file (bulletin pages as the processor
// writes them): the first page from a file just opened (pages are found as
// they are needed, so the file's size must not matter), turning to the next
// page, and counting all the pages (done between keys while the first page is
// shown). Targets: first page well under 100 ms, a page turn far below a
// frame (16 ms). Counting 256 MiB of NULs (as a crash leaves a file) costs
// about what 256 MiB of bulletin pages cost: a page costs the same whatever
// bytes it holds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/display/text_source.h"
#include "common/window/display.h"
#include "common/window/kit.h"
#include "view/page_index.h"
#include "view/viewer.h"

namespace glean {
namespace {

constexpr size_t kFileBytes = 50u * 1000 * 1000;
constexpr size_t kHugeBytes = 256u * 1024 * 1024;

// One page of a bulletin: clear screen, the boxed header, 18 detail lines in
// three colours, the credit line.
std::string bulletin_page(int number) {
  std::string page = "@07@@CLS@\r\n   @70@\xc9" + std::string(74, '\xcd') + "\xbb@07@\r\n";
  page +=
      "   @70@\xba       The List of Leechings for COPPERPOT BBS             as of 12/24/26  "
      "\xba@07@\r\n";
  page += "   @70@\xc8" + std::string(74, '\xcd') + "\xbc@07@\r\n";
  page +=
      "   @09@Leech Name          File Name   U/D  CPS Protocol     Connect Security  Node@07@\r\n";
  static const char* kCodes[] = {"@0F@", "@09@", "@0B@"};
  for (int i = 0; i < 18; ++i)
    page +=
        std::string(kCodes[(number * 18 + i) % 3]) +
        "   John Smith          DOOM2.ZIP    D  1650 Zmodem         14400 NORMAL     001@07@\r\n";
  return page +
         "@08@ COPPERPOTS SOFTWORKS (555) 555-0147   @0C@  SysOp Glean Roller@07@ "
         "\r\n@07@@CLS@\r\n";
}

// A file of bulletin pages of at least `bytes`, or of `bytes` NULs (sparse).
std::string make_file(size_t bytes, bool nuls) {
  std::string name = "/tmp/glean-view-bench-XXXXXX";
  const int fd = mkstemp(name.data());
  if (nuls && ftruncate(fd, static_cast<off_t>(bytes)) != 0) std::abort();
  close(fd);
  if (nuls) return name;
  std::ofstream out(name, std::ios::binary);
  size_t written = 0;
  for (int n = 0; written < bytes; ++n) {
    const std::string page = bulletin_page(n);
    out << page;
    written += page.size();
  }
  return name;
}

// The files, made once for all benchmarks and removed at the end.
const std::string& big_file() {
  static const std::string path = [] {
    std::atexit([] { std::remove(big_file().c_str()); });
    return make_file(kFileBytes, false);
  }();
  return path;
}

const std::string& huge_text_file() {
  static const std::string path = [] {
    std::atexit([] { std::remove(huge_text_file().c_str()); });
    return make_file(kHugeBytes, false);
  }();
  return path;
}

const std::string& huge_nul_file() {
  static const std::string path = [] {
    std::atexit([] { std::remove(huge_nul_file().c_str()); });
    return make_file(kHugeBytes, true);
  }();
  return path;
}

void BM_FirstPageOfA50MBFile(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    TextSource source = TextSource::open_file(big_file());
    PageIndex index(source);
    benchmark::DoNotOptimize(index.load(0, page));
  }
}
BENCHMARK(BM_FirstPageOfA50MBFile)->Unit(benchmark::kMillisecond);

// A display that shows nothing and answers the first key wait with Esc, on a
// real clock: the viewer's whole way to its first screen.
class FirstScreenDisplay : public Display {
 public:
  bool is_terminal() const override { return true; }
  void present(const Screen&, bool) override {}
  KeyCode read_key(int64_t) override { return key::esc; }
  void drain_keys() override {}
  void beep() override {}
  int64_t now_ms() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

void BM_ViewerToItsFirstScreen(benchmark::State& state) {
  FirstScreenDisplay display;
  for (auto _ : state) {
    Kit kit(display);
    benchmark::DoNotOptimize(run_viewer(kit, {big_file()}));
  }
}
BENCHMARK(BM_ViewerToItsFirstScreen)->Unit(benchmark::kMillisecond);

void BM_NextPage(benchmark::State& state) {
  TextSource source = TextSource::open_file(big_file());
  PageIndex index(source);
  Page page;
  size_t n = 0;
  for (auto _ : state) {
    if (!index.load(++n, page)) n = 0;
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_NextPage)->Unit(benchmark::kMicrosecond);

void BM_CountAllPagesOfA50MBFile(benchmark::State& state) {
  size_t pages = 0;
  for (auto _ : state) {
    TextSource source = TextSource::open_file(big_file());
    PageIndex index(source);
    while (index.find_next()) {
    }
    pages = index.known();
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_CountAllPagesOfA50MBFile)->Unit(benchmark::kMillisecond);

void count_all_pages(benchmark::State& state, const std::string& file) {
  size_t pages = 0;
  for (auto _ : state) {
    TextSource source = TextSource::open_file(file);
    PageIndex index(source);
    while (index.find_next()) {
    }
    pages = index.known();
  }
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_CountAllPagesOf256MiBOfBulletinPages(benchmark::State& state) {
  count_all_pages(state, huge_text_file());
}
BENCHMARK(BM_CountAllPagesOf256MiBOfBulletinPages)->Unit(benchmark::kMillisecond);

void BM_CountAllPagesOf256MiBOfNuls(benchmark::State& state) {
  count_all_pages(state, huge_nul_file());
}
BENCHMARK(BM_CountAllPagesOf256MiBOfNuls)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glean

BENCHMARK_MAIN();

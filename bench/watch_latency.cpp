// watch_latency GLEANTOP [ROUNDS] [TRANSFERS]: how long a transfer line
// appended to a node's log takes to reach the store, the node's bulletin and
// the site under `gleantop watch` with its default timings (a quiet moment of
// 2 s), on a board whose store already holds TRANSFERS transfers (default
// 200,000). Each round appends one upload line of a new file name and looks,
// every 5 ms, for it in the store, in the bulletin (the new uploads list) and
// in the site's index.html. Prints each round and the median and the worst;
// exit status 1 when a worst time is above the target of 3 s.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/dos/fixed_text.h"
#include "common/record/node_config.h"
#include "top/sqlite_db.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kTargetS = 3.0;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void append(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

std::string base_log(int transfers) {
  std::string log;
  char line[160];
  for (int i = 0; i < transfers; ++i) {
    if (i % 5 == 0) {
      std::snprintf(
          line, sizeof line,
          "08:41 CALLER%d NODE from Tampa, FL [NORMAL] at 14400 bps on Node 1, 03-15-96\r\n",
          i % 997);
      log += line;
    }
    std::snprintf(line, sizeof line,
                  "08:45 * File [F%d.ZIP] downloaded via Zmodem (CPS = 1650)\r\n", i % 5000);
    log += line;
  }
  return log;
}

void make_board(const fs::path& board, int transfers) {
  fs::create_directories(board / "c/WC30/DISP");
  glean::NodeConfig c = glean::default_node_config("001");
  glean::set_field(c.bbs_name, "LATENCY BBS");
  glean::set_field(c.sysop_first_name, "Glean");
  glean::set_field(c.sysop_last_name, "Roller");
  glean::set_field(c.activity_log_path, "C:\\WC30");
  std::ofstream(board / "GLEANSET.001", std::ios::binary)
      .write(reinterpret_cast<const char*>(&c), sizeof c);
  std::ofstream(board / "c/WC30/ACTIVITY.001", std::ios::binary) << base_log(transfers);
  std::ofstream(board / "glean.toml")
      << "[[bulletin]]\nnode = \"1\"\npath = 'C:\\WC30\\DISP\\BULL98.BBS'\n"
         "lists = [\"new-uploads\", \"leechers\"]\n"
         "[site]\ndir = \"site\"\n";
}

pid_t start_watch(const std::string& gleantop, const fs::path& board) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(board.c_str()) != 0) _exit(126);
    const int log = open("watch.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, 2);
    execl(gleantop.c_str(), gleantop.c_str(), "watch", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Whether the upload of `file` is among the newest stored transfers: a look
// at the last rows only, so that looking every few milliseconds does not take
// the cores the watch needs (a look through every transfer of a large store
// took longer than its import).
bool stored(glean::Database& db, const std::string& file) {
  glean::Statement q(db,
                     "SELECT count(*) FROM transfer_rows WHERE id > (SELECT ifnull(max(id), 0) - "
                     "64 FROM transfer_rows) AND file_id = (SELECT id FROM files WHERE name = ?1)");
  q.bind(1, file);
  return q.step() && q.integer(0) > 0;
}

struct Round {
  double store = -1, bulletin = -1, site = -1;
};

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Waits for `done` (looked at every 5 ms, at most 20 s): the seconds, or -1.
template <typename Done>
double wait_until(Clock::time_point t0, Done done) {
  while (seconds_since(t0) < 20) {
    if (done()) return seconds_since(t0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: watch_latency GLEANTOP [ROUNDS] [TRANSFERS]\n");
    return 2;
  }
  const std::string gleantop = fs::absolute(argv[1]);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
  const int transfers = argc > 3 ? std::atoi(argv[3]) : 200000;
  char pattern[] = "/tmp/glean-latency-XXXXXX";
  const fs::path board = mkdtemp(pattern);
  make_board(board, transfers);
  setenv("GLEAN_DRIVE_C", (board / "c").c_str(), 1);

  const pid_t watch = start_watch(gleantop, board);
  const fs::path bulletin = board / "c/WC30/DISP/BULL98.BBS";
  const fs::path index = board / "site/index.html";
  // The first pass: the whole log imported, the bulletin and the site made.
  const auto t_start = Clock::now();
  if (wait_until(t_start, [&] { return fs::exists(index) && fs::exists(bulletin); }) < 0) {
    std::fprintf(stderr, "watch_latency: the first pass did not end: %s\n",
                 file_text(board / "watch.log").c_str());
    kill(watch, SIGKILL);
    return 1;
  }
  std::printf("first pass (%d transfers): %.2f s\n", transfers, seconds_since(t_start));
  std::this_thread::sleep_for(std::chrono::seconds(1));

  glean::Database db((board / "glean.db").string(), false, 10000);
  std::vector<Round> results;
  for (int r = 0; r < rounds; ++r) {
    const std::string file = "LATENCY" + std::to_string(r) + ".ZIP";
    const auto t0 = Clock::now();
    append(board / "c/WC30/ACTIVITY.001",
           "09:40 * File [" + file + "] UPLOADED via Ymodem in 2:13 (CPS = 228)\r\n");
    Round round;
    round.store = wait_until(t0, [&] { return stored(db, file); });
    round.bulletin =
        wait_until(t0, [&] { return file_text(bulletin).find(file) != std::string::npos; });
    round.site = wait_until(t0, [&] { return file_text(index).find(file) != std::string::npos; });
    std::printf("round %d: store %.3f s, bulletin %.3f s, site %.3f s\n", r + 1, round.store,
                round.bulletin, round.site);
    results.push_back(round);
    // Past the quiet moment, so that rounds do not run into each other.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  kill(watch, SIGTERM);
  waitpid(watch, nullptr, 0);

  bool met = true;
  const struct {
    const char* name;
    double Round::*field;
  } kinds[] = {{"store", &Round::store}, {"bulletin", &Round::bulletin}, {"site", &Round::site}};
  for (const auto& kind : kinds) {
    std::vector<double> v;
    for (const Round& r : results) v.push_back(r.*kind.field < 0 ? 1e9 : r.*kind.field);
    const double worst = *std::max_element(v.begin(), v.end());
    met = met && worst <= kTargetS;
    std::printf("%-8s median %.3f s, worst %.3f s (target: at most %.0f s)\n", kind.name, median(v),
                worst, kTargetS);
  }
  std::printf("%s\n", met ? "target met" : "TARGET MISSED");
  std::error_code ignored;
  fs::remove_all(board, ignored);
  return met ? 0 : 1;
}

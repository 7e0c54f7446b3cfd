// generate_log N [seed]: writes a Wildcat-style activity log of N lines (CR LF)
// to standard output: callers signing on by modem or locally, their connection
// lines, menu activity, downloads (some canceled), uploads and log-offs, in the
// proportions of a busy node. The same N and seed always give the same log.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <size_t N>
  const char* pick(const char* const (&items)[N]) {
    return items[below(N)];
  }

 private:
  uint64_t state_;
};

const char* const kFirstNames[] = {"John",  "Mary",    "Bob",     "Linda",   "Dave",  "Susan",
                                   "Mike",  "Karen",   "Steve",   "Nancy",   "Chris", "Lisa",
                                   "Frank", "Barbara", "Tom",     "Donna",   "Jim",   "Carol",
                                   "Bill",  "Sandra",  "Richard", "Sharon",  "Gary",  "Michelle",
                                   "Larry", "Cynthia", "Kevin",   "Deborah", "Brian", "Laura"};
const char* const kLastNames[] = {"Smith",  "Johnson", "Williams", "Brown",    "Jones",    "Miller",
                                  "Davis",  "Garcia",  "Wilson",   "Anderson", "Thomas",   "Taylor",
                                  "Moore",  "Jackson", "Martin",   "Lee",      "Thompson", "White",
                                  "Harris", "Clark",   "Lewis",    "Robinson", "Walker",   "Young",
                                  "Allen",  "King",    "Wright",   "Scott",    "Green",    "Baker"};
const char* const kCities[] = {"Tampa, FL",  "Dayton, OH", "Fresno, CA", "Tulsa, OK",
                               "Omaha, NE",  "Reno, NV",   "Boise, ID",  "Austin, TX",
                               "Mobile, AL", "Albany, NY", "Salem, OR",  "Duluth, MN"};
const char* const kSecurity[] = {"NORMAL",   "NORMAL",    "NORMAL",  "PREFERRED",
                                 "NEW USER", "VALIDATED", "CO-SYSOP"};
const char* const kSpeeds[] = {"2400",  "9600",  "14400", "14400", "16800",
                               "19200", "28800", "28800", "33600"};
const char* const kProtocols[] = {"Zmodem",    "Zmodem", "Zmodem", "Ymodem-G",        "Ymodem",
                                  "Xmodem-1K", "Xmodem", "Kermit", "Zmodem/MobyTurbo"};
// clang-format off
const char* const kFiles[] = {
    "DOOM2.ZIP",    "PKZ204G.EXE",  "QMODEM5.ZIP",  "TELIX322.ZIP", "ARJ241.EXE",
    "LHA213.EXE",   "WC4DEMO.ZIP",  "TDRAW463.ZIP", "FDOOR.ZIP",    "LORD404.ZIP",
    "TW2002.ZIP",   "USURPER.ZIP",  "NEWFILES.TXT", "ALLFILES.ZIP", "4DOS60.ZIP",
    "DESQVIEW.ZIP", "SCANV117.ZIP", "FPROT222.ZIP", "WOLF3D.ZIP",   "KEEN4.ZIP",
    "CIV.ZIP",      "SIMCITY.ZIP",  "GIFS0395.ZIP", "FONTS.ZIP",    "QEDIT30.ZIP",
    "BLUEWAVE.ZIP", "OFFLINE.ZIP",  "SLMR22.ZIP",   "NORTON.ZIP",   "PCTOOLS.ZIP"};
const char* const kEmulation[] = {"ANSI", "ANSI", "ANSI", "ANSI", "ANSI", "ANSI", "RIP", "TTY"};
const char* const kActivity[] = {
    "* Read %d messages in conference 0 (Main Board)",
    "* Joined conference %d (Programming)",
    "* Scanned new files in conference %d",
    "* Searched file areas for \"DOOM\"",
    "* Viewed bulletin %d",
    "* Entered a message to Sysop in conference 0",
    "* Listed files in area %d (Utilities)",
    "* Opened door %d (Legend of the Red Dragon)",
    "* Returned from door, %d minutes",
    "* Changed the terminal settings",
    "* Paged the sysop, no answer",
    "* Downloaded %d new messages with the offline reader",
};
// clang-format on

class Log {
 public:
  Log(long lines, uint64_t seed) : left_(lines), random_(seed) {}

  void write() {
    while (left_ > 0) {
      if (random_.chance(2)) day_header();
      session();
      line("Waiting for call");
    }
  }

 private:
  void advance() {
    minute_ += random_.below(3);
    if (minute_ >= 24 * 60) {
      minute_ = 0;
      day_ = day_ % 28 + 1;
    }
  }

  void line(const std::string& text) {
    if (left_ <= 0) return;
    --left_;
    advance();
    std::printf("%02d:%02d %s\r\n", minute_ / 60, minute_ % 60, text.c_str());
  }

  void raw(const std::string& text) {
    if (left_ <= 0) return;
    --left_;
    std::printf("%s\r\n", text.c_str());
  }

  std::string format(const char* pattern, int value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
  }

  std::string date() { return format("03-%02d-96", day_); }

  void day_header() { raw("---------- Node 1 activity for " + date() + " ----------"); }

  void session() {
    const bool local = random_.chance(5);
    const std::string first = local ? "Glean" : random_.pick(kFirstNames);
    const std::string last = local ? "Roller" : random_.pick(kLastNames);
    if (local) {
      line(first + " " + last + " [SYSOP] on locally, " + date());
    } else {
      line(first + " " + last + " from " + random_.pick(kCities) + " [" + random_.pick(kSecurity) +
           "] at " + random_.pick(kSpeeds) + " bps on Node 1, " + date());
      line(std::string("* Connect ARQ/V42BIS Databits:8 Parity:N MNP:") +
           (random_.chance(80) ? "Y" : "N") + " CONF:LAPM Detected:" + random_.pick(kEmulation));
    }
    const int actions = 3 + random_.below(9);
    for (int i = 0; i < actions; ++i) {
      if (random_.chance(14))
        transfer(local);
      else
        line(format(random_.pick(kActivity), 1 + random_.below(40)));
    }
    line(format("* Logged off normally, %d minutes online", 2 + random_.below(58)));
  }

  void transfer(bool local) {
    const std::string file = random_.pick(kFiles);
    const std::string protocol = random_.pick(kProtocols);
    const int cps = 200 + random_.below(3200);
    if (random_.chance(20)) {
      line("* File [" + file + "] UPLOADED " +
           (local ? std::string("LOCALLY")
                  : "via " + protocol + format(" in %d:", 1 + random_.below(9)) +
                        format("%02d", random_.below(60)) + format(" (CPS = %d)", cps)));
    } else if (local) {
      line("* File [" + file + "] downloaded locally");
    } else if (random_.chance(6)) {
      line("* File [" + file + "] downloaded via " + protocol + " canceled");
    } else {
      line("* File [" + file + "] downloaded via " + protocol + format(" (CPS = %d)", cps));
    }
  }

  long left_;
  Random random_;
  int minute_ = 8 * 60;
  int day_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: generate_log LINES [SEED]\n");
    return 2;
  }
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  Log(std::atol(argv[1]), argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1).write();
  return std::fflush(stdout) == 0 ? 0 : 1;
}

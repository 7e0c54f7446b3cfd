// generate_log N [seed] [shape]: writes a Wildcat-style activity log of N
// lines (CR LF) to standard output: callers signing on by modem or locally,
// their connection lines, menu activity, downloads (some canceled), uploads and
// log-offs. The shape sets the proportions:
//   typical  (the default) a node where about 8.5% of the lines are transfers;
//   busy     a file board where more than 20% are: batches of downloads,
//            more uploads and local callers, long protocol names, connection
//            lines that name the emulation as "ANSI:" without "Detected:",
//            aborted uploads and callers that hang up before their name;
//   longlived  the busy board's log that is never started anew: the busy
//            proportions over years of real dates from 01-01-80 on (about
//            700 lines a day), 2,700 callers and 30,000 file names.
// The same N, seed and shape always give the same log.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

const char* const kBusyProtocols[] = {"Zmodem",
                                      "Zmodem",
                                      "Zmodem/MobyTurbo",
                                      "HS/Link",
                                      "Ymodem-G",
                                      "Ymodem Batch",
                                      "Hydra Bidirectional",
                                      "SEAlink",
                                      "Bimodem",
                                      "Xmodem-1K",
                                      "Puma",
                                      "Kermit"};
const char* const kBusySpeeds[] = {"9600",  "14400", "19200", "21600", "26400", "28800",
                                   "31200", "33600", "33600", "38400", "57600", "115200"};

// The proportions of one shape of log (percentages per event).
struct Shape {
  const char* name;
  int local;  // sessions of the sysop at the keyboard
  int actions_min, actions_spread;
  int transfer;        // an action is a transfer
  int batch;           // a download is followed by more of the same batch
  int upload;          // a transfer is an upload
  int canceled;        // a remote download is canceled
  int aborted_upload;  // an upload is aborted (a line that is no transfer)
  int ansi_form;       // a connection line says "ANSI:" without "Detected:"
  int no_name;         // a caller hangs up before giving a name
  const char* const* protocols;
  int protocol_count;
  const char* const* speeds;
  int speed_count;
  bool long_lived = false;  // real dates over years, many callers and files
};

template <size_t N>
constexpr int count(const char* const (&)[N]) {
  return static_cast<int>(N);
}

const Shape kShapes[] = {
    {"typical", 5, 3, 9, 14, 0, 20, 6, 0, 0, 0, kProtocols, count(kProtocols), kSpeeds,
     count(kSpeeds)},
    {"busy", 12, 4, 12, 26, 30, 25, 8, 3, 30, 2, kBusyProtocols, count(kBusyProtocols), kBusySpeeds,
     count(kBusySpeeds)},
    {"longlived", 12, 4, 12, 26, 30, 25, 8, 3, 30, 2, kBusyProtocols, count(kBusyProtocols),
     kBusySpeeds, count(kBusySpeeds), true},
};

// Callers and files of the long-lived log: names made of the tables'.
const char* const kNameEndings[] = {"", "son", "ton"};
constexpr int kLongLivedCallers = 2700;
constexpr int kLongLivedFiles = 30000;

class Log {
 public:
  Log(long lines, uint64_t seed, const Shape& shape) : left_(lines), random_(seed), shape_(shape) {}

  void write() {
    while (left_ > 0) {
      if (random_.chance(2)) day_header();
      session();
      line("Waiting for call");
    }
  }

 private:
  void advance() {
    // About two minutes a line in the long-lived log: a day of some 700 lines.
    minute_ += random_.below(shape_.long_lived ? 5 : 3);
    if (minute_ >= 24 * 60) {
      minute_ = 0;
      if (shape_.long_lived)
        next_calendar_day();
      else
        day_ = day_ % 28 + 1;
    }
  }

  void next_calendar_day() {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year_ % 4 == 0 && (year_ % 100 != 0 || year_ % 400 == 0);
    if (++day_ <= kDays[month_ - 1] + (month_ == 2 && leap)) return;
    day_ = 1;
    if (++month_ <= 12) return;
    month_ = 1;
    ++year_;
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

  std::string date() {
    if (!shape_.long_lived) return format("03-%02d-96", day_);
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", month_, day_, year_ % 100);
    return text;
  }

  void day_header() { raw("---------- Node 1 activity for " + date() + " ----------"); }

  const char* speed() { return shape_.speeds[random_.below(shape_.speed_count)]; }
  const char* protocol() { return shape_.protocols[random_.below(shape_.protocol_count)]; }

  void session() {
    const bool local = random_.chance(shape_.local);
    std::string first = local ? "Glean" : random_.pick(kFirstNames);
    std::string last = local ? "Roller" : random_.pick(kLastNames);
    if (shape_.long_lived && !local) {
      // Some callers far more often than others.
      const int caller = random_.below(1 + random_.below(kLongLivedCallers));
      first = kFirstNames[caller % count(kFirstNames)];
      last = std::string(kLastNames[caller / count(kFirstNames) % count(kLastNames)]) +
             kNameEndings[caller / (count(kFirstNames) * count(kLastNames))];
    }
    if (local) {
      line(first + " " + last + " [SYSOP] on locally, " + date());
    } else if (shape_.no_name && random_.chance(shape_.no_name)) {
      // A sign-on line without a bracketed security text: only the speed is taken.
      line(std::string("Caller at ") + speed() + " bps on Node 1, hung up at the name prompt");
      return;
    } else {
      line(first + " " + last + " from " + random_.pick(kCities) + " [" + random_.pick(kSecurity) +
           "] at " + speed() + " bps on Node 1, " + date());
      connection();
    }
    const int actions = shape_.actions_min + random_.below(shape_.actions_spread);
    for (int i = 0; i < actions; ++i) {
      if (random_.chance(shape_.transfer))
        transfer(local);
      else
        line(format(random_.pick(kActivity), 1 + random_.below(40)));
    }
    line(format("* Logged off normally, %d minutes online", 2 + random_.below(58)));
  }

  void connection() {
    if (shape_.ansi_form && random_.chance(shape_.ansi_form)) {
      const std::string mnp = random_.chance(80) ? "Y" : "N";
      line("* Connect V34/LAPM Databits:8 Parity:N MNP:" + mnp +
           " CONF:V42BIS ANSI:" + (random_.chance(85) ? "Y" : "N"));
      return;
    }
    line(std::string("* Connect ARQ/V42BIS Databits:8 Parity:N MNP:") +
         (random_.chance(80) ? "Y" : "N") + " CONF:LAPM Detected:" + random_.pick(kEmulation));
  }

  void transfer(bool local) {
    transfer_one(local);
    // A batch: more files of the same protocol's run, one line each.
    while (shape_.batch && random_.chance(shape_.batch)) transfer_one(local);
  }

  void transfer_one(bool local) {
    const std::string file =
        shape_.long_lived ? format("F%05d.ZIP", random_.below(1 + random_.below(kLongLivedFiles)))
                          : std::string(random_.pick(kFiles));
    const std::string protocol = this->protocol();
    const int cps = 200 + random_.below(3200);
    if (shape_.aborted_upload && random_.chance(shape_.aborted_upload)) {
      line("* Upload of [" + file + "] aborted by the caller");
    } else if (random_.chance(shape_.upload)) {
      line("* File [" + file + "] UPLOADED " +
           (local ? std::string("LOCALLY")
                  : "via " + protocol + format(" in %d:", 1 + random_.below(9)) +
                        format("%02d", random_.below(60)) + format(" (CPS = %d)", cps)));
    } else if (local) {
      line("* File [" + file + "] downloaded locally");
    } else if (random_.chance(shape_.canceled)) {
      line("* File [" + file + "] downloaded via " + protocol + " canceled");
    } else {
      line("* File [" + file + "] downloaded via " + protocol + format(" (CPS = %d)", cps));
    }
  }

  long left_;
  Random random_;
  const Shape& shape_;
  int minute_ = 8 * 60;
  int day_ = 1;
  int month_ = 1, year_ = 1980;  // the long-lived log's
};

}  // namespace

int main(int argc, char** argv) {
  const Shape* shape = &kShapes[0];
  if (argc > 3) {
    shape = nullptr;
    for (const Shape& s : kShapes)
      if (std::strcmp(argv[3], s.name) == 0) shape = &s;
  }
  if (argc < 2 || argc > 4 || !shape) {
    std::fprintf(stderr, "usage: generate_log LINES [SEED] [typical|busy|longlived]\n");
    return 2;
  }
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  Log(std::atol(argv[1]), argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1, *shape).write();
  return std::fflush(stdout) == 0 ? 0 : 1;
}

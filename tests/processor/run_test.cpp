// The whole processor run: files compared byte for byte.
#include "processor/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "common/log_rules/caller_lines.h"
#include "common/log_rules/classify.h"
#include "common/log_rules/transfers.h"
#include "common/process/signals.h"
#include "tests/processor/processor_test_support.h"
#include "tests/support/xorshift.h"

namespace glean {
namespace {

// Supplies first and last name, the bracketed security, the speed and the date that later transfer
// lines report. The speed fills five characters, so 14400 fits exactly while 2400 and 9600 come
// out with a leading blank in the expected values below.
constexpr const char* kSignOn = "14:05 John Smith [NORMAL] at 14400 bps on Node 1, 03-15-96\r\n";
// This line is what fills the fifth and sixth import fields, "Y" and "A". Cases without it expect
// both fields empty.
constexpr const char* kConnection =
    "14:05 * Connect ARQ Databits:8 Parity:N MNP:Y CONF:LAPM Detected:ANSI\r\n";
// Brings its own rate, so both outputs show 1650 and not the connect speed.
constexpr const char* kDownload = "14:07 * File [GAMES.ZIP] downloaded via Zmodem (CPS = 1650)\r\n";
// Has no CPS value, so the expected rate falls back to the caller's connect speed, 14400.
constexpr const char* kUpload = "14:09 * File [MYUTIL.ZIP] UPLOADED via Ymodem in 2:13\r\n";

// Counts line ends, so a last line without '\n' would not be counted.
long line_count(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// One log with both of its expected results. They are kept apart because the same transfer can
// differ between them: the import line holds the bytes as logged, while the page shows '?' for '@'
// and control bytes.
struct RunCase {
  const char* name;
  std::string log;
  std::string import;  // lines with "\n"
  // Order of the values: full name, file, direction, rate, protocol, connect speed, security. The
  // name is first and last joined by a blank, so a transfer before any sign-on has the name " ".
  std::vector<Detail> details;
};

// Several values show how fields are kept. A new sign-on overwrites earlier connection values with
// " ", whereas fields that were never set stay "". Local transfers get the rate 9999. A protocol
// is cut at 15 characters, so "Zmodem/MobyTurbo" loses its last letter. Literals are split after
// escapes such as "\x1b" because a following hex digit, like the c of "co", would otherwise be
// read as part of the escape.
const RunCase kRuns[] = {
    {"a caller's download and upload",
     std::string(kSignOn) + kConnection + "14:06 * Read 12 messages\r\n" + kDownload + kUpload,
     "\"John\",\"Smith\",\"GAMES.ZIP\",\"03-15-96\",\"Y\",\"A\",\"D\",\"1650\",\"Zmodem\","
     "\"14400\"\n"
     "\"John\",\"Smith\",\"MYUTIL.ZIP\",\"03-15-96\",\"Y\",\"A\",\"U\",\"14400\",\"Ymodem\","
     "\"14400\"\n",
     {{"John Smith", "GAMES.ZIP", "D", "1650", "Zmodem", "14400", "NORMAL"},
      {"John Smith", "MYUTIL.ZIP", "U", "14400", "Ymodem", "14400", "NORMAL"}}},
    {"the next caller starts blank",
     std::string(kSignOn) + kConnection + kDownload +
         "15:00 Bo Li [NEW] at 2400 bps on Node 1, 03-15-96\r\n" +
         "15:01 * File [X.ZIP] downloaded via Kermit (CPS = 210)\r\n",
     "\"John\",\"Smith\",\"GAMES.ZIP\",\"03-15-96\",\"Y\",\"A\",\"D\",\"1650\",\"Zmodem\","
     "\"14400\"\n"
     "\"Bo\",\"Li\",\"X.ZIP\",\"03-15-96\",\" \",\" \",\"D\",\"210\",\"Kermit\",\" 2400\"\n",
     {{"John Smith", "GAMES.ZIP", "D", "1650", "Zmodem", "14400", "NORMAL"},
      {"Bo Li", "X.ZIP", "D", "210", "Kermit", " 2400", "NEW"}}},
    {"transfers before any sign-on, twice",
     std::string("14:07 * File [A.ZIP] downloaded locally\r\n") +
         "14:08 * File [B.ZIP] UPLOADED LOCALLY\r\n",
     "\"\",\"\",\"A.ZIP\",\"\",\"\",\"\",\"D\",\"9999\",\"local\",\"\"\n"
     "\"\",\"\",\"B.ZIP\",\"\",\"\",\"\",\"U\",\"9999\",\"local\",\"\"\n",
     {{" ", "A.ZIP", "D", "9999", "local", "", ""}, {" ", "B.ZIP", "U", "9999", "local", "", ""}}},
    {"a canceled download leaves no trace",
     std::string(kSignOn) + "14:07 * File [BIG.ZIP] downloaded via Zmodem canceled\r\n",
     "",
     {}},
    {"a local caller",
     std::string("14:20 Glean Roller [SYSOP] on locally, 03-15-96\r\n") +
         "14:21 * File [NEWS.TXT] downloaded locally\r\n",
     "\"Glean\",\"Roller\",\"NEWS.TXT\",\"03-15-96\",\"\",\"\",\"D\",\"9999\",\"local\","
     "\"local\"\n",
     {{"Glean Roller", "NEWS.TXT", "D", "9999", "local", "local", "SYSOP"}}},
    {"LF-only lines, and 0x1A ends the log",
     std::string("14:05 Ann Lee [NORMAL] at 9600 bps on Node 1, 03-15-96\n") +
         "14:07 * File [A.ZIP] downloaded via Zmodem (CPS = 900)\n\x1A" +
         "14:08 * File [NOT.ZIP] downloaded via Zmodem (CPS = 900)\n",
     "\"Ann\",\"Lee\",\"A.ZIP\",\"03-15-96\",\"\",\"\",\"D\",\"900\",\"Zmodem\",\" 9600\"\n",
     {{"Ann Lee", "A.ZIP", "D", "900", "Zmodem", " 9600", "NORMAL"}}},
    {"an '@' from the log never makes an @-code in a display file",
     std::string("14:05 J@ne D@e [@0F@] at 14400 bps on Node 1, 03-15-96\r\n") +
         "14:07 * File [@CLS@.ZIP] downloaded via Z@modem (CPS = 1@0)\r\n",
     "\"J@ne\",\"D@e\",\"@CLS@.ZIP\",\"03-15-96\",\"\",\"\",\"D\",\"1@0\",\"Z@modem\",\"14400\"\n",
     {{"J?ne D?e", "?CLS?.ZIP", "D", "1?0", "Z?modem", "14400", "?0F?"}}},
    {"control bytes from the log are '?' in a display file, CP437 graphics stay, the import "
     "file keeps every byte",
     std::string("14:05 J\x1b"
                 "co\a D\b\x7f\x0c\x82 [NO\rRM\x01\xdb] at 14400 bps on Node 1, 03-15-96\r\n") +
         "14:07 * File [A\x1b[5m.ZIP] downloaded via Z\tmo\x1b"
         "dem (CPS = 1\x1f"
         "0)\r\n",
     "\"J\x1b"
     "co\a\",\"D\b\x7f\x0c\x82\",\"A\x1b[5m.ZIP\",\"03-15-96\",\"\",\"\",\"D\",\"1\x1f"
     "0\",\"Z\tmo\x1b"
     "dem\",\"14400\"\n",
     {{"J?co? D???\x82", "A?[5m.ZIP", "D", "1?0", "Z?mo?dem", "14400", "NO?RM?\xdb"}}},
    {"long values push the line to the right",
     std::string(
         "14:05 Bartholomew Featherstonehaugh [NORMAL] at 14400 bps on Node 1, 03-15-96\r\n") +
         "14:07 * File [A.ZIP] downloaded via Zmodem/MobyTurbo (CPS = 2000)\r\n",
     "\"Bartholomew\",\"Featherstonehaugh\",\"A.ZIP\",\"03-15-96\",\"\",\"\",\"D\",\"2000\","
     "\"Zmodem/MobyTurb\",\"14400\"\n",
     {{"Bartholomew Featherstonehaugh", "A.ZIP", "D", "2000", "Zmodem/MobyTurb", "14400",
       "NORMAL"}}},
};

TEST_F(ProcessorTest, RunsWriteImportLinesAndPages) {
  save_record();
  for (const RunCase& c : kRuns) {
    SCOPED_TRACE(c.name);
    // Runs append to the import file, so lines of the previous case would otherwise stand before
    // those of this one. The display files need no such step, since a run with this record
    // rewrites them.
    std::filesystem::remove(dir / "gleanrol.out");
    write_log(c.log);
    EXPECT_EQ(run(), 0);
    // The cases are written with "\n" for easy reading, while the file on disk ends its lines with
    // CR LF.
    EXPECT_EQ(import_file(), crlf(c.import));
    EXPECT_EQ(bulletin(), expected_pages(record, c.details));
    EXPECT_EQ(hello(), bulletin());
  }
  EXPECT_EQ(errors(), "");
}

// The whole pipeline (lines passed over unread, the rate of each transfer
// taken from its line on the outputs' thread, batches handed over full or
// when their lines fill them) against the plain reading of the same log: each
// line read, classified and parsed into one record in turn. A log of many
// batches, rates that carry over from one transfer to the next (no ')' on a
// download) and are blanked by a sign-on, long lines.
TEST_F(ProcessorTest, ImportLinesAndPagesEqualAPlainReadingOfTheLog) {
  // Mixes sign-ons with and without a modem speed, connection lines, transfers with, without and
  // with a broken rate, and lines that yield nothing. The long line must stay last, because the
  // picking below finds it by its position.
  const std::string kLines[] = {
      "10:00 Ann Lee [NORMAL] at 9600 bps on Node 1, 03-15-96",
      "10:00 Bo Li from Far Away Town, ST [PREFERRED] at 33600 bps on Node 1, 04-01-96",
      "10:00 Cy Ng [SYSOP] on locally, 05-02-96",
      "10:01 * Connect ARQ Databits:8 Parity:N MNP:Y CONF:LAPM Detected:ANSI",
      "10:01 * Connect V34 Databits:8 Parity:N MNP:N CONF:V42 Detected:RIP",
      "10:02 * File [A.ZIP] downloaded via Zmodem (CPS = 1650)",
      "10:02 * File [LONGERNAME.ZIP] downloaded via Zmodem/MobyTurbo/Extra (CPS = 123456)",
      "10:02 * File [B.ZIP] downloaded via Ymodem (CPS = 99",
      "10:02 * File [C.ZIP] downloaded via Kermit",
      "10:02 * File [D.ZIP] downloaded locally",
      "10:02 * File [E.ZIP] downloaded via Zmodem canceled",
      "10:03 * File [U.ZIP] UPLOADED via Ymodem in 2:13 (CPS = 1702)",
      "10:03 * File [V.ZIP] UPLOADED LOCALLY",
      "10:03 * File [W.ZIP] UPLOADED via Xmodem",
      "10:04 * Read 12 messages",
      "10:05 * Logged off normally",
      "10:06 * File [" + std::string(300, 'L') + "] downloaded via " + std::string(120, 'P') +
          " (CPS = 7)",
  };
  // The fixed seed gives the same log on each run, so a mismatch can be reproduced.
  XorShift next(2024);
  std::string log;
  for (int i = 0; i < 40000; ++i) {
    // The long line now and then, in runs: batches whose lines fill them.
    const uint64_t pick = next() % 200;
    // Picks 0 to 2 out of 200 choose the long line, about 600 of the 40000. The other picks draw
    // evenly from the 16 lines before it; the modulus is one less than the array size to keep the
    // long line out of that draw.
    const size_t k = pick < 3 ? std::size(kLines) - 1 : next() % (std::size(kLines) - 1);
    // About three lines in four end in CR LF and the rest in LF alone, so both endings meet within
    // the same log.
    log += kLines[k] + (next() % 4 ? "\r\n" : "\n");
  }
  save_record();
  write_log(log);
  ASSERT_EQ(run(), 0);

  std::string import;
  std::vector<Detail> details;
  // Must live outside the loop: a transfer reports name, date and connection values left here by
  // earlier lines, and a download without a complete rate keeps the one before it.
  TransferRecord r;
  std::string_view rest = log;
  while (!rest.empty()) {
    // Relies on the generated log ending with '\n'. Without one, find returns npos, npos + 1 wraps
    // to 0 and the loop would no longer advance.
    const size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    // Both endings are brought to a single '\n', so the parsers get the same text whether the line
    // came with CR LF or LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line += '\n';
    bool transfer = false;
    // An upload counts as a transfer at once, while for a download parse_download decides by its
    // result, which is how a canceled one can be passed over. The other kinds at most change the
    // record.
    switch (classify_line(line)) {
      case LineKind::sign_on: ASSERT_EQ(parse_sign_on(line, r), SignOn::named); break;
      case LineKind::connection: parse_connection(line, r); break;
      case LineKind::download: transfer = parse_download(line, r); break;
      case LineKind::upload:
        parse_upload(line, r);
        transfer = true;
        break;
      case LineKind::other: break;
    }
    if (!transfer) continue;
    // build_import_line returns the length it wrote, and exactly that many bytes are appended, so
    // the buffer needs no terminating zero.
    char out[kImportLineMax];
    import.append(out, build_import_line(r, out));
    // Stripping is done on a copy. The names in r must keep their blanks, because later import
    // lines are built from the same record.
    TransferRecord shown = r;
    shown.first_name.strip_trailing_blanks();
    shown.last_name.strip_trailing_blanks();
    // The values go in as they are, without '?' replacement, because none of the generated lines
    // holds an '@' or a control byte. A line with one would need it here.
    details.push_back(
        {std::string(shown.first_name.view()) + " " + std::string(shown.last_name.view()),
         std::string(r.file_name.view()), std::string(r.direction.view()),
         std::string(r.cps.view()), std::string(r.protocol.view()),
         std::string(r.connect_speed.view()), std::string(r.security.view())});
  }
  // Guards the test itself: with 12288 transfers or fewer, the log might not exercise the handover
  // between batches enough. About half of the 40000 lines are transfers, which leaves ample room.
  ASSERT_GT(details.size(), 3u * 4096) << "the log spans many batches";
  EXPECT_EQ(import_file(), crlf(import));
  EXPECT_EQ(bulletin(), expected_pages(record, details));
  EXPECT_EQ(hello(), bulletin());
}

// Argc counts the program name, so the name, node id and "F" make 3. The "F" switches the pauses
// off.
TEST_F(ProcessorTest, ConsoleLinesOfANormalRun) {
  save_record();
  write_log(kSignOn);
  EXPECT_EQ(run({"gleanrol", "001", "F"}), 0);
  EXPECT_EQ(console(), "Argc is 3\nArgv is 001\n");
}

// One sign-on followed by n downloads named F0.ZIP to F(n-1).ZIP. With n = 0 the log still holds
// the sign-on. There is no connection line, so those import fields stay empty.
std::string downloads(int n) {
  std::string log = kSignOn;
  for (int i = 0; i < n; ++i)
    log += "14:07 * File [F" + std::to_string(i) + ".ZIP] downloaded via Zmodem (CPS = 1650)\r\n";
  return log;
}

// The details that downloads(n) must produce, in log order. Change the two together, since tests
// compare the pages from one with the values of the other.
std::vector<Detail> download_details(int n) {
  std::vector<Detail> d;
  for (int i = 0; i < n; ++i)
    d.push_back({"John Smith", std::string("F").append(std::to_string(i)).append(".ZIP"), "D",
                 "1650", "Zmodem", "14400", "NORMAL"});
  return d;
}

TEST_F(ProcessorTest, PagesBreakAfter18DetailLines) {
  save_record();
  // The counts sit on both sides of each break: 17, 18 and 19 around the first, 36 for two full
  // pages, and 40 for 18 + 18 + 4. With 0 there is a page without details.
  for (int n : {0, 1, 17, 18, 19, 36, 40}) {
    SCOPED_TRACE(n);
    write_log(downloads(n));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(bulletin(), expected_pages(record, download_details(n)));
  }
}

TEST_F(ProcessorTest, ColoursTakeTurnsOverTheRunNotThePage) {
  save_record();
  write_log(downloads(20));
  ASSERT_EQ(run(), 0);
  const std::string pages = bulletin();
  // The second page's first detail line is the run's 19th (detail code 1),
  // the next the 20th (detail code 2).
  const size_t second = pages.find("@07@@CLS@\r\n@07@@CLS@\r\n");
  // The two searches below start at this joint, so a match on the first page cannot satisfy them.
  // File numbers start at 0, which makes F18 the 19th line.
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(pages.find("@0F@   John Smith          F18.ZIP", second), std::string::npos);
  EXPECT_NE(pages.find("@09@   John Smith          F19.ZIP", second), std::string::npos);
}

// The second run adds a complete set of its own and does not continue the last page of the first.
// Two runs of two downloads give the four import lines.
TEST_F(ProcessorTest, AddModeAppendsASecondSetOfPages) {
  set_field(record.add_overlay, "A");
  save_record();
  write_log(downloads(2));
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(run(), 0);
  const std::string one = expected_pages(record, download_details(2));
  EXPECT_EQ(bulletin(), one + one);
  EXPECT_EQ(hello(), one + one);
  EXPECT_EQ(line_count(import_file()), 4) << "appended too";
}

TEST_F(ProcessorTest, OverlayModeRewritesTheFiles) {
  // Only a capital "A" is tested as add mode elsewhere; here lower case "a" and an empty field
  // must both act like "O".
  for (const char* mode : {"O", "a", ""}) {
    SCOPED_TRACE(mode);
    set_field(record.add_overlay, mode);
    save_record();
    // Far longer than a report of one download, so a file overwritten in place but not shortened
    // would still end in x's and fail the comparison.
    write_bytes(board + "/DISP/BULL99.BBS", std::string(50000, 'x'));
    write_log(downloads(1));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(bulletin(), expected_pages(record, download_details(1)));
  }
}

TEST_F(ProcessorTest, CreateFlagsSwitchTheReportFiles) {
  struct Case {
    const char* bulletin;
    // A lower case "y" switches a file on as "Y" does, and an empty field counts as off.
    const char* hello;
    bool has_bulletin, has_hello;
  } cases[] = {{"N", "N", false, false}, {"y", "N", true, false}, {"", "Y", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bulletin) + "/" + c.hello);
    // Emptied for each case, so that a file found afterwards can only come from this run.
    std::filesystem::remove_all(board + "/DISP");
    std::filesystem::create_directories(board + "/DISP");
    std::filesystem::remove(dir / "gleanrol.out");
    set_field(record.create_bulletin, c.bulletin);
    set_field(record.create_hello, c.hello);
    save_record();
    write_log(downloads(3));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(std::filesystem::exists(board + "/DISP/BULL99.BBS"), c.has_bulletin);
    EXPECT_EQ(std::filesystem::exists(board + "/DISP/HELLO9.BBS"), c.has_hello);
    if (c.has_hello) {
      EXPECT_EQ(hello(), expected_pages(record, download_details(3)));
    }
    EXPECT_EQ(line_count(import_file()), 3) << "the import file is written whatever the flags";
  }
}

TEST_F(ProcessorTest, CreateImportFlagDoesNotStopTheImportFile) {
  set_field(record.create_import, "N");
  save_record();
  write_log(downloads(1));
  ASSERT_EQ(run(), 0);
  EXPECT_FALSE(import_file().empty());
}

// The 0x1A is the DOS end-of-file mark. New lines placed after it would be lost to a reader that
// stops there, so it has to go before the append while the old line stays.
TEST_F(ProcessorTest, ImportFileEndOfFileByteIsRemoved) {
  save_record();
  write_bytes(dir / "gleanrol.out", "\"old\"\r\n\x1A");
  write_log(downloads(1));
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(import_file(),
            "\"old\"\r\n\"John\",\"Smith\",\"F0.ZIP\",\"03-15-96\",\"\",\"\",\"D\",\"1650\","
            "\"Zmodem\",\"14400\"\r\n");
}

// The existing file starts out empty, so any content proves it was the one appended to. The second
// check needs a file system that tells upper from lower case.
TEST_F(ProcessorTest, ImportFileIsFoundWhateverItsCase) {
  save_record();
  write_bytes(dir / "GLEANROL.OUT", "");
  write_log(downloads(1));
  ASSERT_EQ(run(), 0);
  EXPECT_FALSE(file_bytes(dir / "GLEANROL.OUT").empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "gleanrol.out"));
}

// Ends even before the Argc and Argv lines, which is why the console holds the one message alone.
TEST_F(ProcessorTest, MissingRecordEndsBeforeAnything) {
  write_log(downloads(1));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(console(), "Unable to open GLEANSET.001\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "gleanrol.out"));
}

TEST_F(ProcessorTest, EmptyRecordHasEveryFieldEmpty) {
  // A file of zero bytes is accepted as a record, unlike a missing one. With the log path empty
  // the name becomes /ACTIVITY.001, and with the create flags empty no display file is made.
  write_bytes(dir / "GLEANSET.001", "");
  display.press(' ');  // for the error box
  EXPECT_EQ(run(), 1) << "the log at \\ACTIVITY.001 cannot be opened";
  EXPECT_EQ(display.error_texts, std::vector<std::string>{"Cannot get info for file!"});
  EXPECT_EQ(errors(), "Cannot open activity log /ACTIVITY.001: No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(board + "/DISP/BULL99.BBS"));
  EXPECT_EQ(import_file(), "");
}

// The file is a prefix of the record's raw bytes, so the length 267 depends on the layout of the
// fields. Adding or resizing one before the flags moves the cut.
TEST_F(ProcessorTest, ShortRecordKeepsTheFieldsItHolds) {
  // Up to and with the hello screen path: the flags and codes are missing.
  write_bytes(dir / "GLEANSET.001", std::string_view(reinterpret_cast<const char*>(&record), 267));
  write_log(downloads(1));
  EXPECT_EQ(run(), 0) << "the log is found through the stored path";
  EXPECT_FALSE(std::filesystem::exists(board + "/DISP/BULL99.BBS")) << "flags off";
  EXPECT_FALSE(import_file().empty());
}

TEST_F(ProcessorTest, UsageForAMissingOrLongNodeId) {
  const std::string usage =
      "\nSyntax:  GLEANROL  [nnn] - where nnn is node id to be processed\n\n\t example GLEANROL "
      "001 \n";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"gleanrol"}, {"gleanrol", "0001"}, {"gleanrol", ""}}) {
    EXPECT_EQ(run(args), 2);
  }
  // The console text adds up over the runs of one test, hence three copies: for no id, one of four
  // characters and an empty one.
  EXPECT_EQ(console(), usage + usage + usage);
}

// The argument selects GLEANSET.007 and the matching activity log, while the page prints the id
// stored inside the record. Giving them different values, 007 and 009, shows which one is used
// where.
TEST_F(ProcessorTest, NodeIdNamesTheFilesAndTheRecordTheNodeColumn) {
  set_field(record.node_id, "009");
  save_record("GLEANSET.007");
  write_log(downloads(1), "007");
  ASSERT_EQ(run({"gleanrol", "007", "f"}), 0);
  EXPECT_EQ(console(), "Argc is 3\nArgv is 007\n");
  EXPECT_NE(bulletin().find("NORMAL     009@07@"), std::string::npos);
}

TEST_F(ProcessorTest, SignOnWithoutASpeedEndsTheRunKeepingItsOutput) {
  save_record();
  // "fast" stands where the number should be. Transfers before this line are kept and the one
  // after it is not reached, so two import lines remain out of three.
  const std::string fatal = "14:30 Zed Zero [NORMAL] at fast bps on Node 1\r\n";
  write_log(downloads(2) + fatal + downloads(1));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(console(),
            "Argc is 3\nArgv is 001\nCould not figure out 14:30 Zed Zero [NORMAL] at "
            "fast bps on Node 1\n\n");
  EXPECT_EQ(line_count(import_file()), 2);
  EXPECT_EQ(bulletin(), expected_pages(record, download_details(2), false))
      << "the last page stays unfinished";
}

// The failure shows in the exit code and the error box, yet the run goes on to its normal end.
// That is why the page is complete here, unlike after a fatal line or a signal.
TEST_F(ProcessorTest, LogThatCannotBeOpenedRunsAsAnEmptyLog) {
  save_record();
  display.press(' ');
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(display.error_texts, std::vector<std::string>{"Cannot get info for file!"});
  EXPECT_EQ(errors(),
            "Cannot open activity log " + board + "/ACTIVITY.001: No such file or directory\n");
  EXPECT_EQ(bulletin(), expected_pages(record, {})) << "a padded page";
  EXPECT_EQ(console(), "Argc is 3\nArgv is 001\n");
}

// With no directory to map the drive to, the message names the DOS path from the record, where the
// test above gets the mapped one.
TEST_F(ProcessorTest, LogOnAnUnmappedDrive) {
  set_field(record.activity_log_path, "D:\\WC30");
  save_record();
  display.press(' ');
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(errors(),
            "Cannot open activity log D:\\WC30\\ACTIVITY.001: drive D: is not mapped "
            "(set GLEAN_DRIVE_D)\n");
}

TEST_F(ProcessorTest, ReportFileThatCannotBeOpenedIsLeftOut) {
  set_field(record.bulletin_path, "C:\\WC30\\NODIR\\BULL99.BBS");
  // The message prints the whole padded field: the path takes 24 of the 43 characters, so 19
  // blanks follow. No line end comes after it, and "Argc" continues on the same line.
  pad_field(record.bulletin_path, 43);
  save_record();
  write_log(downloads(2));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(console(), "Could not open BullFile C:\\WC30\\NODIR\\BULL99.BBS" +
                           std::string(43 - 24, ' ') + "Argc is 3\nArgv is 001\n");
  EXPECT_EQ(hello(), expected_pages(record, download_details(2))) << "the other file goes on";
}

TEST_F(ProcessorTest, ImportFileThatTakesNoDataFailsEveryAppend) {
  save_record();
  // /dev/full can be opened but refuses each write with "No space left on device", which reaches
  // the append failure without filling a disk. The console reports all three appends, the error
  // output only one cause.
  std::filesystem::create_symlink("/dev/full", dir / "gleanrol.out");
  write_log(downloads(3));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(console(),
            "Argc is 3\nArgv is 001\nfputs returned EOF\nfputs returned EOF\n"
            "fputs returned EOF\n");
  EXPECT_EQ(errors(), "Cannot write gleanrol.out: No space left on device\n");
  EXPECT_EQ(bulletin(), expected_pages(record, {})) << "no report entry for a failed append";
}

TEST_F(ProcessorTest, ImportFileThatCannotBeOpened) {
  save_record();
  // A directory under the file's name makes the open itself fail. The transfer still ends in the
  // same console message as a failed write.
  std::filesystem::create_directory(dir / "gleanrol.out");
  write_log(downloads(1));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(console(), "Argc is 3\nArgv is 001\nfputs returned EOF\n");
  EXPECT_EQ(errors(), "Cannot open gleanrol.out: Is a directory\n");
}

TEST_F(ProcessorTest, SignalFinishesTheLineAndKeepsTheOutput) {
  save_record();
  std::string log;
  for (int i = 0; i < 3; ++i)
    log += "14:07 * File [F" + std::to_string(i) + ".ZIP] downloaded locally\r\n";
  write_log(log);
  // Already pending when the first line is read: that line is finished, the
  // rest is not read.
  raise_pending_signal(SIGTERM);
  const int code = run();
  // The pending signal outlives the run, so it is cleared before the checks; left set, it would
  // stop the next run too. The exit code, 128 + 15 = 143 for SIGTERM, is saved first.
  clear_pending_signal();
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_EQ(import_file(),
            crlf("\"\",\"\",\"F0.ZIP\",\"\",\"\",\"\",\"D\",\"9999\",\"local\",\"\"\n"));
  EXPECT_EQ(bulletin(),
            expected_pages(record, {{" ", "F0.ZIP", "D", "9999", "local", "", ""}}, false))
      << "flushed, and the last page left unfinished";
}

TEST_F(ProcessorTest, SignalDuringAPauseEndsBeforeTheLog) {
  save_record();
  write_log(downloads(3));
  // Without a third argument the run pauses, and the signal is raised from inside that wait. No
  // log line is read, so the import file is empty and the page is left unfinished with no details.
  display.on_wait([](const Screen&) { raise_pending_signal(SIGINT); });
  const int code = run({"gleanrol", "001"});
  clear_pending_signal();
  EXPECT_EQ(code, 128 + SIGINT);
  EXPECT_EQ(import_file(), "");
  EXPECT_EQ(bulletin(), expected_pages(record, {}, false));
}

}  // namespace
}  // namespace glean

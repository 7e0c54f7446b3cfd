/*
 * Feeds log lines to the transfer parsers and compares the whole record they leave, then checks
 * the quoted import line built from a record. Each parse starts from a copy of kCaller, so a field
 * the parser leaves alone shows the caller's earlier value. The two tables go through check, which
 * parses a row in both plain and padded form. The random test has no expected values: it only
 * requires both forms of the download parse to agree. The import tests skip parsing and fill their
 * records directly.
 */
#include "common/log_rules/transfers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "tests/support/record_fields.h"

namespace glean {
namespace {

// The caller as a sign-on and a connection line leave it.
const RecordTexts kCaller = {"John", "Smith", "OLD.ZIP", "03-15-96", "Y",     "A",
                             "D",    "1234",  "Ymodem",  " 9600",    "NORMAL"};

// One log line and the values expected afterwards. The last four members describe the record after
// the parse, so where a line changes nothing, the row has to repeat kCaller's value.
struct Case {
  const char* name;
  const char* line;
  // Compared with the result of parse_download only; for upload rows check does not look at it.
  bool transfer;
  const char* file;
  const char* direction;
  const char* cps;
  const char* protocol;
};

// A rate that is kept differs from one that is emptied: without a ')' the old 1234 stays, while a
// ')' with no '=' before it leaves "". The canceled row expects kCaller's values throughout, so
// the name BIG.ZIP must not reach the record. In the last row the name is cut to 12 characters,
// the rate to 5 and the protocol to 15.
const Case kDownloads[] = {
    {"remote", "14:07 * File [GAMES.ZIP] downloaded via Zmodem (CPS = 1650)\n", true, "GAMES.ZIP",
     "D", "1650", "Zmodem"},
    {"local", "14:07 * File [NEWS.TXT] downloaded locally\n", true, "NEWS.TXT", "D", "9999",
     "local"},
    {"local with via", "14:07 * File [NEWS.TXT] downloaded locally via Zmodem (CPS = 1)\n", true,
     "NEWS.TXT", "D", "9999", "local"},
    {"capital LOCALLY is remote", "14:07 * File [A.ZIP] downloaded LOCALLY via Xmodem (CPS = 77)\n",
     true, "A.ZIP", "D", "77", "Xmodem"},
    {"canceled leaves no trace", "14:07 * File [BIG.ZIP] downloaded via Zmodem canceled\n", false,
     "OLD.ZIP", "D", "1234", "Ymodem"},
    {"no ')' keeps the rate", "14:07 * File [A.ZIP] downloaded via Zmodem (CPS = 1650\n", true,
     "A.ZIP", "D", "1234", "Zmodem"},
    {"the last '=' and the last ')'",
     "14:07 * File [A.ZIP] downloaded via Zmodem (x=1) (CPS = 88)\n", true, "A.ZIP", "D", "88",
     "Zmodem (x=1)"},
    {"')' without '='", "14:07 * File [A.ZIP] downloaded via Zmodem (CPS 88)\n", true, "A.ZIP", "D",
     "", "Zmodem"},
    {"'=' behind the last ')'", "14:07 * File [A.ZIP] downloaded via Zmodem (CPS) =88\n", true,
     "A.ZIP", "D", "", "Zmodem"},
    {"no via", "14:07 * File [A.ZIP] downloaded with Zmodem (CPS = 5)\n", true, "A.ZIP", "D", "5",
     ""},
    {"(CPS ahead of via", "14:07 * File [A.ZIP] downloaded (CPS = 5) via Zmodem\n", true, "A.ZIP",
     "D", "5", ""},
    {"no brackets", "14:07 * File A.ZIP downloaded via Zmodem (CPS = 5)\n", true, "", "D", "5",
     "Zmodem"},
    {"']' first", "14:07 * File ]A.ZIP[ downloaded via Zmodem (CPS = 5)\n", true, "", "D", "5",
     "Zmodem"},
    {"values cut to their fields",
     "14:07 * File [AVERYLONGFILENAME.ZIP] downloaded via Zmodem/MobyTurbo/X (CPS = 1234567)\n",
     true, "AVERYLONGFIL", "D", "12345", "Zmodem/MobyTurb"},
};

// The expected " 9600" is kCaller's connect speed with its leading blank; the 1702 in the first
// line is ignored. The protocol is the text between "via " and " in ", so it is empty when " in "
// is absent or comes first. The local marker is upper case here and lower case for downloads.
const Case kUploads[] = {
    {"remote: the rate is the connect speed",
     "14:09 * File [UP.ZIP] UPLOADED via Ymodem in 2:13 (CPS = 1702)\n", true, "UP.ZIP", "U",
     " 9600", "Ymodem"},
    {"local", "14:09 * File [UP.ZIP] UPLOADED LOCALLY\n", true, "UP.ZIP", "U", "9999", "local"},
    {"lower-case locally is remote", "14:09 * File [UP.ZIP] UPLOADED locally via Kermit in 1:00\n",
     true, "UP.ZIP", "U", " 9600", "Kermit"},
    {"no ' in '", "14:09 * File [UP.ZIP] UPLOADED via Ymodem\n", true, "UP.ZIP", "U", " 9600", ""},
    {"' in ' ahead of via", "14:09 * File [UP.ZIP] UPLOADED in 2:13 via Ymodem\n", true, "UP.ZIP",
     "U", " 9600", ""},
};

// Each case twice: as a plain string, and as the line reader hands lines out
// (bytes after the line may be read; here they would complete every marker).
void check(const Case& c, bool download) {
  SCOPED_TRACE(c.name);
  // The 64 '=' keep a read of up to 64 bytes past the line inside this string. A parser that took
  // the tail for text would fail rows such as "no ')' keeps the rate", since the tail holds a ')'.
  const std::string padded =
      std::string(c.line) + "[]() via (CPS canceled  locally  LOCALLY" + std::string(64, '=');
  const std::string_view line = std::string_view(padded).substr(0, std::strlen(c.line));
  for (const bool reader_line : {false, true}) {
    SCOPED_TRACE(reader_line ? "padded" : "plain");
    // A fresh record for each form, so values left by the plain parse cannot hide a field the
    // padded one missed.
    TransferRecord r = record_of(kCaller);
    if (download)
      EXPECT_EQ(reader_line ? parse_download(PaddedLine(line), r) : parse_download(c.line, r),
                c.transfer);
    else
      reader_line ? parse_upload(PaddedLine(line), r) : parse_upload(c.line, r);
    // Slots 2, 6, 7 and 8 are file, direction, rate and protocol. The other seven keep kCaller's
    // values, so a parse that disturbs the name or the security level fails too.
    RecordTexts expected = kCaller;
    expected[2] = c.file;
    expected[6] = c.direction;
    expected[7] = c.cps;
    expected[8] = c.protocol;
    EXPECT_EQ(texts(r), expected);
  }
}

TEST(TransferTest, Downloads) {
  for (const Case& c : kDownloads) check(c, true);
}

TEST(TransferTest, Uploads) {
  for (const Case& c : kUploads) check(c, false);
}

// The one-pass parse of a reader's line against the plain one, mark by mark,
// on lines made of every mark in random order and at random places, the
// marks often across the 64-byte steps of the pass and at the line's end
// (where only bytes past it would complete them).
TEST(TransferTest, PaddedDownloadAgreesWithThePlainParse) {
  // The fragments let a mark form from two neighbouring pieces, or appear to form only with the
  // bytes past the end: "vi" as the last piece and "a " behind it read as "via ", which must not
  // count.
  const std::string_view kPieces[] = {
      "[",   "]",   "(",      ")",    "=",        "= ",         "via ",    "vi",   "v",  "(CPS",
      "(CP", "(C",  "cancel", "canc", "canceled", " locally",   " locall", " l",   "ll", "nc",
      " ",   "ZIP", "Zmodem", "1234", "File",     "downloaded", "\t",      "\xdb", "x"};
  // What lies past the line completes the pieces that end it.
  const std::string_view kPastTheEnd[] = {"ia ", "a ",     "PS", "S",  "eled",
                                          "ed",  "ocally", "y",  "ly", "])="};
  // A fixed seed gives the same lines on every run, so a failing round can be repeated.
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps, which the generator relies on. The shift drops the low bits, which
  // repeat quickly: the lowest one simply alternates, and next() % 2 would follow it.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 20000; ++round) {
    std::string text = "14:07 * ";
    const size_t pieces = next() % 40;
    for (size_t i = 0; i < pieces; ++i) text += kPieces[next() % std::size(kPieces)];
    if (next() % 2) text += "\n";
    if (text.size() > 499) text.resize(499);
    const std::string padded =
        text + std::string(kPastTheEnd[next() % std::size(kPastTheEnd)]) + std::string(64, '=');
    // The view ends at text.size(), leaving the completing bytes readable but outside the line.
    const std::string_view line(padded.data(), text.size());
    TransferRecord plain = record_of(kCaller), one_pass = record_of(kCaller);
    ASSERT_EQ(parse_download(text, plain), parse_download(PaddedLine(line), one_pass)) << text;
    ASSERT_EQ(texts(plain), texts(one_pass)) << text;
  }
}

// The line holds ten of the record's eleven values: the security level, last in RecordTexts, is
// left out, so "SECRET" must not appear.
TEST(ImportLineTest, TenQuotedFieldsAsTheRecordHoldsThem) {
  struct LineCase {
    RecordTexts record;
    std::string line;
  } cases[] = {
      {kCaller,
       "\"John\",\"Smith\",\"OLD.ZIP\",\"03-15-96\",\"Y\",\"A\",\"D\",\"1234\",\"Ymodem\",\" "
       "9600\"\n"},
      // Empty fields, blanks, a double quote kept as it is; no security.
      {{"", "   ", "A\"B.ZIP", "", "", "", "U", "", "", "", "SECRET"},
       "\"\",\"   \",\"A\"B.ZIP\",\"\",\"\",\"\",\"U\",\"\",\"\",\"\"\n"},
  };
  for (const LineCase& c : cases) {
    char out[kImportLineMax];
    const TransferRecord r = record_of(c.record);
    // The returned length sets the end of the text; the test does not count on a terminator in
    // out.
    EXPECT_EQ(std::string(out, build_import_line(r, out)), c.line);
  }
}

TEST(ImportLineTest, LongestLineIsWrittenWhole) {
  const RecordTexts longest = {std::string(15, 'f'),
                               std::string(25, 'l'),
                               std::string(12, 'n'),
                               std::string(8, 't'),
                               "Y",
                               "A",
                               "D",
                               "12345",
                               std::string(15, 'p'),
                               "14400",
                               std::string(24, 's')};
  char out[kImportLineMax];
  const std::string line(out, build_import_line(record_of(longest), out));
  // The ten values add up to 88 characters, then come 20 quotes, 9 commas and the newline: 118 in
  // all. The 24-character security level adds nothing.
  EXPECT_EQ(line.size(), 88u + 20 + 9 + 1) << "beyond 99 characters";
  // Seven characters of quoted speed plus the newline make eight, so a line cut short at its end
  // would show here.
  EXPECT_EQ(line.substr(line.size() - 8), "\"14400\"\n");
}

}  // namespace
}  // namespace glean

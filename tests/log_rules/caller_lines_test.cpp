/*
 * Checks what a sign-on line and a connection line write into a TransferRecord. Most tests start
 * from the record of a previous caller with its fields filled, because the rules concern what
 * happens to old values: some are replaced, some blanked and some left alone. The record is turned
 * back into a list of texts and compared as a whole, so a change to a field that the line should
 * not touch shows up too.
 */
#include "common/log_rules/caller_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/record_fields.h"

namespace glean {
namespace {

// Fields in record order: first, last, file, tail, mnp, emulation, direction,
// cps, protocol, connect speed, security.
const RecordTexts kPrevious = {
    "Maximilian", "Fitzgeraldson", "LONGNAME.ZIP", "03-14-96",        "Y", "A", "D",
    "1650",       "Zmodem",        "14400",        "PREFERRED MEMBER"};

// One line with the result expected from it. The line is a std::string because one case is put
// together with padding.
struct SignOnCase {
  const char* name;
  std::string line;
  SignOn result;
  RecordTexts after;  // starting from kPrevious
};

// A blanked field keeps the length of its old text: LONGNAME.ZIP becomes 12 blanks. An empty text
// after the last comma gives "" instead. The speed is the five columns ending in "00" before a
// blank, hence " 2400" with its blank. Without a bracket in columns 0-79 the names are not read:
// that line has 39 characters and 41 blanks, which puts its bracket in column 80. Names, tail and
// security text are cut to 15, 25, 8 and 24 characters.
const SignOnCase kSignOns[] = {
    {"modem sign-on",
     "14:05 John Smith [NORMAL] at 14400 bps on Node 1, 03-15-96\n",
     SignOn::named,
     {"John", "Smith", "            ", "03-15-96", " ", " ", " ", "    ", "      ", "14400",
      "NORMAL"}},
    {"four-digit speed keeps its blank",
     "09:12 Mary Jones [NEW USER] at 2400 bps on Node 1, 03-15-96\n",
     SignOn::named,
     {"Mary", "Jones", "            ", "03-15-96", " ", " ", " ", "    ", "      ", " 2400",
      "NEW USER"}},
    {"local sign-on",
     "14:05 Glean Roller [SYSOP] on locally, 03-15-96\n",
     SignOn::named,
     {"Glean", "Roller", "            ", "03-15-96", " ", " ", " ", "    ", "      ", "local",
      "SYSOP"}},
    {"a local sign-on with 00 takes the speed",
     "14:05 Glean Roller [SYSOP] 9600 on locally\n",
     SignOn::named,
     {"Glean", "Roller", "            ", "        ", " ", " ", " ", "    ", "      ", " 9600",
      "SYSOP"}},
    {"at the top of an hour the minutes are no speed",
     "14:00 John Smith [NORMAL] at 9600 bps on Node 1, 03-15-96\n",
     SignOn::named,
     {"John", "Smith", "            ", "03-15-96", " ", " ", " ", "    ", "      ", " 9600",
      "NORMAL"}},
    {"at the top of an hour, local",
     "14:00 Glean Roller [SYSOP] on locally\n",
     SignOn::named,
     {"Glean", "Roller", "            ", "        ", " ", " ", " ", "    ", "      ", "local",
      "SYSOP"}},
    {"no bracket in columns 0-79: the speed only",
     "14:05 John Smith at 14400 bps on Node 1" + std::string(41, ' ') + "[X]\n",
     SignOn::speed_only,
     {"          ", "             ", "            ", "        ", " ", " ", " ", "    ", "      ",
      "14400", "                "}},
    {"a tail shorter than eight never takes the line end",
     "14:05 John Smith [NORMAL] at 14400 bps on Node 1, FL\n",
     SignOn::named,
     {"John", "Smith", "            ", "FL", " ", " ", " ", "    ", "      ", "14400", "NORMAL"}},
    {"the last comma ends the line",
     "14:05 John Smith [NORMAL] at 14400 bps on Node 1,\r\n",
     SignOn::named,
     {"John", "Smith", "            ", "", " ", " ", " ", "    ", "      ", "14400", "NORMAL"}},
    {"no comma keeps the tail blank",
     "14:05 John Smith [NORMAL] at 14400 bps on Node 1\n",
     SignOn::named,
     {"John", "Smith", "            ", "        ", " ", " ", " ", "    ", "      ", "14400",
      "NORMAL"}},
    {"three names give the second",
     "14:05 Mary Ann Jones [NORMAL] at 14400 bps on Node 1\n",
     SignOn::named,
     {"Mary", "Ann", "            ", "        ", " ", " ", " ", "    ", "      ", "14400",
      "NORMAL"}},
    {"values are cut to their fields",
     "14:05 Bartholomewmaximilian Featherstonehaughwellington-Smythe [A VERY LONG SECURITY LEVEL "
     "TEXT] at 14400 bps on, 0123456789\n",
     SignOn::named,
     {"Bartholomewmaxi", "Featherstonehaughwellingt", "            ", "01234567", " ", " ", " ",
      "    ", "      ", "14400", "A VERY LONG SECURITY LEV"}},
    {"a bracket without its end gives an empty security text",
     "14:05 John Smith [NORMAL at 14400 bps on Node 1\n",
     SignOn::named,
     {"John", "Smith", "            ", "        ", " ", " ", " ", "    ", "      ", "14400", ""}},
    {"no blank after the first name",
     "14:05 X at 14400 bps on[N]\n",
     SignOn::named,
     {"X", "at", "            ", "        ", " ", " ", " ", "    ", "      ", "14400", "N"}},
};

TEST(SignOnTest, Lines) {
  for (const SignOnCase& c : kSignOns) {
    SCOPED_TRACE(c.name);
    // Filled afresh for each case, so no case sees what the one before it wrote.
    TransferRecord r = record_of(kPrevious);
    EXPECT_EQ(parse_sign_on(c.line, r), c.result);
    EXPECT_EQ(texts(r), c.after);
  }
}

// 2888 has no "00" before a blank, so no speed can be read from it and the result is
// unknown_speed, although the names and the bracket are in order.
TEST(SignOnTest, WithoutASpeedTheRunMustEnd) {
  // The second line is at the top of an hour: "00 " of its time is no speed.
  for (const char* line : {"14:05 John Smith [NORMAL] at 2888 bps on Node 1\n",
                           "14:00 John Smith [NORMAL] at 2888 bps on Node 1\n"}) {
    TransferRecord r;
    EXPECT_EQ(parse_sign_on(line, r), SignOn::unknown_speed) << line;
  }
}

// Blanking follows the length of the old text, so in a new record the fields stay empty rather
// than turning into blanks. The speed is still written, even though the line has no bracket and
// gives no names.
TEST(SignOnTest, FirstCallerOfTheRunHasEmptyFields) {
  TransferRecord r;
  parse_sign_on("14:05 John Smith at 14400 bps on Node 1\n", r);
  EXPECT_EQ(texts(r), (RecordTexts{"", "", "", "", "", "", "", "", "", "14400", ""}));
}

// MNP without its colon and letter counts as N. The emulation is taken from what follows
// "Detected:", A for ANSI and R for RIP. It is not simply the first letter, since TTY gives a
// question mark, as does a line with "ANSI:Y" and no "Detected:".
TEST(ConnectionTest, SetsMnpAndEmulationOnly) {
  struct Case {
    const char* line;
    const char* mnp;
    const char* emulation;
  } cases[] = {
      {"14:05 * Databits:8 MNP:Y CONF:LAPM Detected:ANSI\n", "Y", "A"},
      {"14:05 * Databits:8 MNP:N CONF:LAPM Detected:RIP\n", "N", "R"},
      {"14:05 * Databits:8 MNP CONF:LAPM ANSI:Y\n", "N", "?"},
      {"14:05 * Databits:8 MNP:Y CONF Detected:TTY\n", "Y", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TransferRecord r = record_of(kPrevious);
    parse_connection(c.line, r);
    // Starts from the previous caller's values and changes entries 4 and 5, MNP and emulation, so
    // the other nine must come through untouched.
    RecordTexts expected = kPrevious;
    expected[4] = c.mnp;
    expected[5] = c.emulation;
    EXPECT_EQ(texts(r), expected);
  }
}

}  // namespace
}  // namespace glean

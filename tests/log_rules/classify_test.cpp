#include "common/log_rules/classify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log_rules/text_search.h"
#include "tests/support/xorshift.h"

namespace glean {
namespace {

struct Case {
  const char* line;
  LineKind kind;
};

const Case kCases[] = {
    // Sign-on lines: ':' in column 2 and " on locally", or " at " and " bps on ".
    {"14:05 Glean Roller [SYSOP] on locally, 03-15-96\n", LineKind::sign_on},
    {"14:05 John Smith [NORMAL] at 14400 bps on Node 1, 03-15-96\n", LineKind::sign_on},
    {"14:05 * on locally\n", LineKind::sign_on},  // sign-on rules come first
    {"14:05 John Smith [NORMAL] at 14400 bps\n", LineKind::other},
    {"14:05 John Smith [NORMAL] 14400 bps on Node 1\n", LineKind::other},  // no " at "
    {"14-05 John Smith [NORMAL] at 14400 bps on Node 1\n", LineKind::other},
    // ':' in column 2 with " at " but no " bps on ": the '*' rules still apply.
    {"14:05 * File [A.ZIP] downloaded at noon\n", LineKind::download},
    // Connection lines.
    {"14:05 * Databits:8 MNP:Y CONF:LAPM Detected:ANSI\n", LineKind::connection},
    {"14:05 * Databits:8 MNP:N CONF:LAPM ANSI:Y\n", LineKind::connection},
    {"14:05 * Databits:8 MNP:Y Detected:ANSI\n", LineKind::other},  // no CONF
    {"14:05 * Databits:8 MNP:Y Detected:ANSI File [X] downloaded\n", LineKind::download},
    {"14:05 * Databits:8 CONF:LAPM Detected:ANSI\n", LineKind::other},  // no MNP
    // Transfers.
    {"14:07 * File [GAMES.ZIP] downloaded via Zmodem (CPS = 1650)\n", LineKind::download},
    {"14:07 * File [GAMES.ZIP] downloaded via Zmodem canceled\n", LineKind::download},
    {"14:07 * File [UP.ZIP] UPLOADED via Zmodem in 2:13\n", LineKind::upload},
    {"14:07 * File [X] downloaded and UPLOADED\n", LineKind::download},
    {"14:07 * File [X] DOWNLOADED via Zmodem\n", LineKind::other},  // case matters
    {"14:07 * File [X] uploaded via Zmodem\n", LineKind::other},
    {"14:07 * file [X] downloaded via Zmodem\n", LineKind::other},
    // Column 6 decides the '*' rules; short lines have no column 6.
    {"14:07 File [GAMES.ZIP] downloaded via Zmodem\n", LineKind::other},
    {"14:07  * File [GAMES.ZIP] downloaded\n", LineKind::other},
    {"*** File [GAMES.ZIP] downloaded\n", LineKind::other},
    {"12:45 \n", LineKind::other},
    {"ab:\n", LineKind::other},
    {"\n", LineKind::other},
    {"", LineKind::other},
    // Texts near the end of a line and a piece without its line end.
    {"12:00 *                                     on locally", LineKind::sign_on},
    {"12:00 *                                          File downloaded", LineKind::download},
};

// Where the classification pairs start in `line`, as the line reader finds
// them.
std::vector<uint16_t> pair_starts(std::string_view line) {
  const std::string_view pairs = classification_pairs();
  std::vector<uint16_t> starts;
  for (size_t at = 0; at < line.size(); ++at)
    for (size_t j = 0; j < pairs.size(); j += 2)
      if (line[at] == pairs[j] && at + 1 < line.size() && line[at + 1] == pairs[j + 1]) {
        starts.push_back(static_cast<uint16_t>(at));
        break;
      }
  return starts;
}

TEST(ClassifyTest, LineKinds) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(classify_line(c.line), c.kind);
    // The same line in a buffer that may be read beyond its end, and with the
    // places of its pairs known.
    std::string padded = std::string(c.line) + std::string(64, 'x');
    const std::string_view line = std::string_view(padded).substr(0, std::strlen(c.line));
    EXPECT_EQ(classify_line(PaddedLine(line)), c.kind);
    const std::vector<uint16_t> starts = pair_starts(line);
    EXPECT_EQ(classify_line(PaddedLine(line), starts.data(), starts.size()), c.kind);
  }
}

TEST(ClassifyTest, TextsAreNotFoundBeyondTheLine) {
  // The bytes after the line would complete each text.
  const std::string tails[] = {"ly on locally", " bps on  at ", "File downloaded", "Databits"};
  for (const std::string& tail : tails) {
    for (size_t cut = 1; cut < tail.size(); ++cut) {
      // What follows the cut completes the text; the padding keeps reads inside.
      const std::string line = "12:00 * " + tail + std::string(32, 'x');
      const std::string_view part = std::string_view(line).substr(0, line.size() - 32 - cut);
      SCOPED_TRACE(std::string(part));
      EXPECT_EQ(classify_line(PaddedLine(part)), classify_line(std::string(part)));
      const std::vector<uint16_t> starts = pair_starts(part);
      EXPECT_EQ(classify_line(PaddedLine(part), starts.data(), starts.size()),
                classify_line(std::string(part)));
    }
  }
}

constexpr Needle kLocally = " on locally";
constexpr Needle kLocallyAtOc{" on locally", 5};  // a pair chosen by hand
constexpr Needle kShort = "00 ";
constexpr Needle kOne = "]";

TEST(NeedleTest, FindsWhatStringViewFinds) {
  XorShift next(99);
  const std::string alphabet = " 0on]lcayx";
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    const size_t length = next() % 120;
    for (size_t i = 0; i < length; ++i) line += alphabet[next() % alphabet.size()];
    if (next() % 3 == 0 && length > 12) line.replace(next() % (length - 11), 11, " on locally");
    const size_t from = next() % 8;
    for (const Needle* needle : {&kLocally, &kLocallyAtOc, &kShort, &kOne}) {
      SCOPED_TRACE(line);
      EXPECT_EQ(needle->find(line, from), std::string_view(line).find(needle->text(), from));
      std::string padded = line + std::string(32, ' ');
      EXPECT_EQ(needle->find(PaddedLine(std::string_view(padded).substr(0, line.size()))),
                std::string_view(line).find(needle->text()));
    }
    const std::string padded = line + std::string(32, ' ');
    const unsigned found = occurrences<kLocally, kShort, kLocallyAtOc>(
        PaddedLine(std::string_view(padded).substr(0, line.size())));
    EXPECT_EQ(found & 1, line.find(" on locally") != std::string::npos ? 1u : 0u) << line;
    EXPECT_EQ(found & 2, line.find("00 ") != std::string::npos ? 2u : 0u) << line;
    EXPECT_EQ(found & 4, line.find(" on locally") != std::string::npos ? 4u : 0u) << line;
  }
}

}  // namespace
}  // namespace glean

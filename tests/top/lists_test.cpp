// The lists' table and what every list shares: its columns in each format,
// its ranks, who it leaves out, what show says it covers, and bulletin lines
// within 79 columns for every list, period and longest name.
#include "top/lists.h"

#include <gmock/gmock.h>

#include <regex>
#include <set>

#include "common/page_look/page_look.h"
#include "tests/top/top_test_support.h"
#include "top/bulletin.h"

namespace glean::top_test {
namespace {

std::vector<std::string> split(const std::string& text, std::string_view end) {
  std::vector<std::string> lines;
  for (size_t at = 0, next; (next = text.find(end, at)) != std::string::npos;
       at = next + end.size())
    lines.push_back(text.substr(at, next - at));
  return lines;
}

TEST(ListsTable, EveryListHasItsNamesColumnsAndBulletinColumns) {
  std::set<std::string_view> names;
  std::set<int> tallies;
  for (const ListInfo& list : list_infos()) {
    SCOPED_TRACE(std::string(list.name));
    EXPECT_TRUE(names.insert(list.name).second) << "named twice";
    EXPECT_EQ(find_list(list.name), &list);
    EXPECT_FALSE(list.columns.empty());
    EXPECT_FALSE(list.none.empty());
    EXPECT_NE(list.rows, nullptr);
    std::set<std::string_view> columns;
    for (const Column& column : list.columns) {
      EXPECT_TRUE(columns.insert(column.name).second) << column.name;
      EXPECT_FALSE(column.heading.empty()) << column.name;
    }
    for (const BoardColumn& column : list.board)
      EXPECT_LE(column.first + column.count, list.columns.size() + list.drawn_cells)
          << column.heading;
    // A tallied list keeps its number in every store: never two lists on one.
    if (list.transfers) {
      EXPECT_TRUE(tallies.insert(list.transfers->tally).second);
    }
  }
}

TEST(ListsTable, EveryListIsShownWithItsColumnsInEveryFormat) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("Bob", "Miller") + download("A.ZIP") + upload("U.ZIP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  for (const ListInfo& list : list_infos()) {
    SCOPED_TRACE(std::string(list.name));
    std::string header, headings;
    for (const Column& column : list.columns) {
      if (!header.empty()) header += ',';
      header += column.name;
      if (!headings.empty()) headings += ' ';
      headings += column.heading;
    }
    const std::vector<std::string> csv = split(board.csv({std::string(list.name)}), "\r\n");
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv[0], header);
    const RunResult text = board.run({"show", std::string(list.name), "--as-of", "1996-03-15"});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = split(text.out, "\n");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(lines[0], ::testing::StartsWith(std::string(list.name) + ", all time"));
    // The headings in order, blanks between (a text heading may be padded).
    EXPECT_EQ(std::regex_replace(lines[1], std::regex(" +"), " "),
              std::regex_replace(headings, std::regex(" +"), " "));
    const RunResult json = board.run({"show", std::string(list.name), "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"list\": \"" + std::string(list.name) + "\""), std::string::npos);
    for (const Column& column : list.columns)
      if (csv.size() > 1) {
        EXPECT_NE(json.out.find("\"" + std::string(column.name) + "\": "), std::string::npos)
            << column.name;
      }
  }
}

// Counts 3, 2, 2 and 1: standard competition ranks, ties in byte order, and
// --top N takes every row whose rank is at most N.
TEST(ListRanks, TiesShareARankAndTopTakesEveryRowUpToIt) {
  Board board;
  board.add_node("001");
  board.write_log("001", sign_on("Cy", "A") + download("C1") + download("C2") + download("C3") +
                             sign_on("Zoe", "B") + download("Z1") + download("Z2") +
                             sign_on("Al", "C") + download("A1") + download("A2") +
                             sign_on("Di", "D") + download("D1"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  const std::string header = "rank,first_name,last_name,transfers\r\n";
  const std::string all = "1,Cy,A,3\r\n2,Al,C,2\r\n2,Zoe,B,2\r\n4,Di,D,1\r\n";
  struct Case {
    const char* top;
    size_t rows;
  } cases[] = {{"1", 1}, {"2", 3}, {"3", 3}, {"4", 4}, {"10", 4}};
  const std::vector<std::string> lines = split(all, "\r\n");
  for (const Case& c : cases) {
    std::string expected = header;
    for (size_t i = 0; i < c.rows; ++i) expected += lines[i] + "\r\n";
    EXPECT_EQ(board.csv({"--top", c.top}), expected) << "--top " << c.top;
  }
}

// Transfers before any sign-on have no caller: in no list of callers, but
// counted for files, protocols and nodes; so whether the list is read from
// the tallies or from the transfers (a SysOp set the store has not marked).
TEST(ListCallers, ATransferWithoutACallerIsInNoListOfCallers) {
  Board board;
  board.add_node("001");
  board.write_log("001", download("EARLY.ZIP") + download("EARLY.ZIP") + upload("EARLY.UP") +
                             sign_on("Bob", "Miller") + download("B.ZIP") + upload("B.UP"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  for (const bool from_transfers : {false, true}) {
    SCOPED_TRACE(from_transfers ? "from the transfers" : "from the tallies");
    if (from_transfers) board.add_node("001", "Some", "Oneelse");
    EXPECT_EQ(board.csv({"leechers"}), "rank,first_name,last_name,transfers\r\n1,Bob,Miller,1\r\n");
    EXPECT_EQ(board.csv({"uploaders"}),
              "rank,first_name,last_name,transfers\r\n1,Bob,Miller,1\r\n");
    EXPECT_EQ(board.csv({"files"}), "rank,file,transfers\r\n1,EARLY.ZIP,2\r\n2,B.ZIP,1\r\n");
    EXPECT_EQ(board.csv({"nodes"}), "rank,node,transfers\r\n1,001,5\r\n");
    EXPECT_THAT(board.csv({"protocols"}), ::testing::HasSubstr("1,Zmodem,3,"));
  }
}

// The store keeps a protocol as its line names it, not cut to the 15
// characters of the processor's record; a bulletin cuts it to its column.
TEST(ListProtocols, ProtocolNamesAreWhole) {
  Board board;
  board.add_node("001");
  const std::string longest(63, 'P');
  board.write_log("001", sign_on("Bob", "Miller") + download("A.ZIP", 1000, "Zmodem/MobyTurbo") +
                             download("B.ZIP", 2000, "Zmodem/MobyTurb") +
                             download("C.ZIP", 3000, longest) +
                             download("D.ZIP", 4000, "Zmodem/MobyTurbo"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  EXPECT_EQ(board.csv({"protocols"}),
            "rank,protocol,transfers,mean_cps\r\n1,Zmodem/MobyTurbo,2,2500\r\n"
            "2," +
                longest + ",1,3000\r\n2,Zmodem/MobyTurb,1,2000\r\n");
  const RunResult text = board.run({"show", "protocols"});
  EXPECT_THAT(text.out, ::testing::HasSubstr("\n   1  Zmodem/MobyTurbo  "));
  ASSERT_EQ(board.run({"bulletin", "001", "--out", "b.bbs", "protocols"}).status, 0);
  for (const std::string& line : split(file_bytes(board.dir() / "b.bbs"), "\r\n"))
    EXPECT_LE(std::regex_replace(line, std::regex("@[0-9A-F]{2}@|@CLS@"), "").size(),
              kBulletinColumns)
        << line;
}

class ShowCoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.add_node("001");
    board_.add_node("002", "Glean", "Roller", "SECOND BOARD");
    board_.write_log("001", sign_on("Bob", "Miller", "03-10-96") + download("B.ZIP") +
                                sign_on("Amy", "Zed", "03-14-96") + download("A.ZIP"));
    board_.write_log("002", sign_on("Amy", "Able", "03-15-96") + download("C.ZIP"));
    ASSERT_EQ(board_.run({"import", "001", "002"}).status, 0);
  }
  std::string show(std::vector<std::string> args) {
    args.insert(args.begin(), "show");
    const RunResult r = board_.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  Board board_;
};

TEST_F(ShowCoverTest, TheTextOpensWithTheListPeriodDaysAndNodes) {
  struct Case {
    std::vector<std::string> args;
    const char* title;
  } cases[] = {
      {{"files", "--period", "week", "--as-of", "1996-03-15"},
       "files, the last 7 days (1996-03-09 to 1996-03-15), all nodes"},
      {{"--period", "today", "--as-of", "1996-03-15", "--node", "002"},
       "leechers, today (1996-03-15), node 002"},
      {{"--since", "1996-03-10", "--until", "1996-03-14", "--node", "001", "002"},
       "leechers, 1996-03-10 to 1996-03-14, nodes 001, 002"},
      // --until alone: from the first stored day.
      {{"--until", "1996-03-14"}, "leechers, 1996-03-10 to 1996-03-14, all nodes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split(show(c.args), "\n").at(0), c.title) << ::testing::PrintToString(c.args);
  EXPECT_EQ(board_.csv({"--until", "1996-03-14"}),
            "rank,first_name,last_name,transfers\r\n1,Amy,Zed,1\r\n1,Bob,Miller,1\r\n");
}

TEST_F(ShowCoverTest, AnEmptyPeriodSaysSo) {
  EXPECT_EQ(show({"--period", "today", "--as-of", "1996-04-01"}),
            "leechers, today (1996-04-01), all nodes\n"
            "Rank  First name  Last name  Downloads\n"
            "no downloads in this period\n");
  EXPECT_EQ(show({"uploaders"}),
            "uploaders, all time (1996-03-10 to 1996-03-15), all nodes\n"
            "Rank  First name  Last name  Uploads\n"
            "no uploads in this period\n");
  // CSV stays the header row alone.
  EXPECT_EQ(board_.csv({"--period", "today", "--as-of", "1996-04-01"}),
            "rank,first_name,last_name,transfers\r\n");
}

TEST_F(ShowCoverTest, JsonSaysWhatItCovers) {
  EXPECT_EQ(show({"files", "--format", "json", "--since", "1996-03-14", "--until", "1996-03-15",
                  "--node", "002", "--as-of", "1996-03-20"}),
            "{\n  \"list\": \"files\",\n  \"period\": \"1996-03-14 to 1996-03-15\",\n"
            "  \"first_day\": \"1996-03-14\",\n  \"last_day\": \"1996-03-15\",\n"
            "  \"as_of\": \"1996-03-20\",\n  \"nodes\": [\"002\"],\n"
            "  \"board\": \"SECOND BOARD\",\n  \"rows\": [\n"
            "    {\"rank\": 1, \"file\": \"C.ZIP\", \"transfers\": 1}\n  ]\n}\n");
  EXPECT_EQ(show({"--format", "json", "--period", "today", "--as-of", "1996-04-01"}),
            "{\n  \"list\": \"leechers\",\n  \"period\": \"today\",\n"
            "  \"first_day\": \"1996-04-01\",\n  \"last_day\": \"1996-04-01\",\n"
            "  \"as_of\": \"1996-04-01\",\n  \"nodes\": [\"001\", \"002\"],\n"
            "  \"board\": \"COPPERPOT BBS\",\n  \"rows\": []\n}\n");
}

// The columns a line takes on an 80-column screen: board codes (@XX@,
// @CLS@) take none.
size_t screen_columns(const std::string& line) {
  return std::regex_replace(line, std::regex("@[0-9A-Fa-f]{2}@|@CLS@"), "").size();
}

// Whether `text` stands in `line` as an item of its own: a blank (or the
// line's edge, or a board code) on each side.
bool stands_alone(const std::string& line, const std::string& text) {
  const std::string shown = std::regex_replace(line, std::regex("@[0-9A-Fa-f]{2}@"), " ");
  for (size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1)) {
    const bool before = at == 0 || shown[at - 1] == ' ';
    const size_t end = at + text.size();
    if (before && (end == shown.size() || shown[end] == ' ')) return true;
  }
  return false;
}

// The cells of a CSV row (RFC 4180: a quoted cell may hold commas).
std::vector<std::string> csv_cells(const std::string& row) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// Cell `i` of a CSV row as a bulletin's detail line shows it: whole, or cut
// where its board column cuts the column's text (the cells it joins with a
// blank between them) unless it runs to the line's end; empty when the
// bulletin shows none of it.
std::string as_shown(const ListInfo& list, const std::vector<std::string>& cells, size_t i) {
  for (const BoardColumn& column : list.board) {
    if (i < column.first || i >= column.first + column.count) continue;
    size_t offset = 0;
    for (size_t j = column.first; j < i; ++j)
      if (!cells[j].empty()) offset += cells[j].size() + 1;
    if (column.to_line_end) return cells[i];
    if (offset >= column.width) return "";
    return cells[i].substr(0, column.width - offset);
  }
  return "";
}

// The longest names a record and a log line can hold, on every list and for
// every period: no bulletin line is wider than 79 columns, and every value
// and heading stands apart from the next.
TEST(BulletinWidth, EveryLineOfEveryListAndPeriodFitsWithLongestNames) {
  Board board;
  // A protocol as long as the bulletin's column (show has it whole, and a
  // longer one is cut: ProtocolNamesAreWhole).
  const std::string first(15, 'F'), last(25, 'L'), protocol(30, 'P'), file = "FILENAME.EXT";
  board.add_node("001", std::string(15, 'S'), std::string(25, 'T'), std::string(44, 'B'));
  std::string log;
  for (int i = 0; i < 25; ++i) {
    const std::string n = std::to_string(10 + i);
    log += sign_on(first.substr(0, 13) + n, last, "03-15-96") +
           download("FILENA" + n + ".EXT", 99999, protocol) + upload("UPLOAD" + n + ".ZIP");
  }
  board.write_log("001", log + sign_on(first, last, "03-15-96") + download(file, 1, protocol));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  const std::vector<std::vector<std::string>> periods = {
      {"--period", "today"},
      {"--period", "yesterday"},
      {"--period", "week"},
      {"--period", "month"},
      {"--period", "year"},
      {"--period", "all"},
      {"--since", "1996-03-01", "--until", "1996-03-15"},
      {"--until", "1996-03-15"}};
  for (const ListInfo& list : list_infos()) {
    for (const auto& period : periods) {
      SCOPED_TRACE(std::string(list.name) + " " + ::testing::PrintToString(period));
      std::vector<std::string> args = {
          "bulletin", "001", "--out",   "b.bbs",     std::string(list.name),
          "--top",    "99",  "--as-of", "1996-03-15"};
      args.insert(args.end(), period.begin(), period.end());
      const RunResult r = board.run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      const std::vector<std::string> lines = split(file_bytes(board.dir() / "b.bbs"), "\r\n");
      for (const std::string& line : lines)
        EXPECT_LE(screen_columns(line), kBulletinColumns) << line;
      // The heading (the fourth line of a page, after the clear-screen line
      // and the box): each column's heading and the period stand apart.
      const std::string& heading = lines.at(4);
      for (const BoardColumn& column : list.board)
        EXPECT_TRUE(stands_alone(heading, std::string(column.heading))) << heading;
      const std::string label = period[0] == "--period" ? "" : "03/01/96-03/15/96";
      // Where the columns leave room for it (else it is cut to what is left).
      size_t used = 0;
      for (const BoardColumn& column : list.board) used += column.gap + column.width;
      if (!label.empty() && period.size() == 4 &&
          used + 1 + label.size() <= kBulletinColumns - kPageIndent.size()) {
        EXPECT_TRUE(stands_alone(heading, label)) << heading;
      }
      EXPECT_TRUE(stands_alone(lines.at(2), "for")) << lines[2];
      // Every row's cells stand apart in its detail line (the lines of a
      // detail colour and the page's indent), as the CSV gives them.
      std::vector<std::string> details;
      for (const std::string& line : lines)
        if (std::regex_search(line, std::regex("^@[0-9A-F]{2}@   "))) details.push_back(line);
      std::vector<std::string> show_args = {std::string(list.name), "--top", "99", "--as-of",
                                            "1996-03-15"};
      show_args.insert(show_args.end(), period.begin(), period.end());
      const std::vector<std::string> rows = split(board.csv(show_args), "\r\n");
      ASSERT_EQ(details.size() + 1, rows.size());
      for (size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> cells = csv_cells(rows[i]);
        for (size_t c = 0; c < cells.size(); ++c)
          if (const std::string shown = as_shown(list, cells, c); !shown.empty()) {
            EXPECT_TRUE(stands_alone(details[i - 1], shown)) << details[i - 1];
          }
      }
    }
  }
}

}  // namespace
}  // namespace glean::top_test

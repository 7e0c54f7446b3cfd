/*
 * Tests reading a help file: an index of numbered and named entries, followed by text that markers
 * split into pages and categories. Each test builds a file image, opens it, looks up an entry to
 * get a byte offset, then seeks there and reads line by line. Lookups only yield offsets, so what
 * lies at an offset shows only when it is read.
 */
#include "common/help/help_file.h"

#include <gtest/gtest.h>

#include "tests/help/help_test_support.h"

namespace glean {
namespace {

using help_test::end_entry;
using help_test::entry;
using help_test::help_image;
using help_test::lines;
using Pages = std::vector<std::vector<std::string>>;

// The category's text as pages of lines, read to its end.
Pages read_pages(HelpFile& file, uint32_t offset) {
  // Begins with one empty page, so a category without any text comes back as one page with no
  // lines, not as no pages.
  Pages pages(1);
  file.seek(offset);
  // The limit turns a reader that never reports category_end into a test failure instead of a
  // hang.
  for (int guard = 0; guard < 1000; ++guard) {
    const HelpLine line = file.next_line();
    if (line.kind == HelpLineKind::category_end) return pages;
    // A page marker opens the next page at once, even if nothing follows: "one", "*P", "*E" gives
    // {{"one"}, {}}.
    if (line.kind == HelpLineKind::page_end)
      pages.emplace_back();
    else
      pages.back().emplace_back(line.text);
  }
  ADD_FAILURE() << "the text never ended";
  return pages;
}

struct TextCase {
  const char* what;
  std::string text;
  Pages pages;
};

class HelpTextTest : public help_test::TempDirTest,
                     public ::testing::WithParamInterface<TextCase> {};

TEST_P(HelpTextTest, ReadsPagesAndLines) {
  const TextCase& c = GetParam();
  write_file("T.HLP", help_image({{7, "Topic", c.text}}));
  HelpFile file;
  ASSERT_TRUE(file.open("T.HLP"));
  // The explicit int16_t selects the lookup by number; find also accepts a name.
  const auto offset = file.find(int16_t{7});
  ASSERT_TRUE(offset);
  EXPECT_EQ(read_pages(file, *offset), c.pages) << c.what;
}

const std::string k100(100, 'x');

// A marker counts only as a whole line of two characters ended by CR LF. Text is read in pieces of
// at most 79 bytes, line end included. So 77 bytes plus CR LF fit one piece, while 78 bytes plus
// CR fill the first and the LF left over becomes an empty line. After 79 bytes of 'z' the cut
// falls just before "*P", which therefore starts a piece of its own and still works as a marker.
INSTANTIATE_TEST_SUITE_P(
    Markers, HelpTextTest,
    ::testing::Values(
        TextCase{"end marker", lines({"one", "*E", "after"}), {{"one"}}},
        TextCase{"markers in small letters",
                 lines({"one", "*p", "two", "*e", "after"}),
                 {{"one"}, {"two"}}},
        TextCase{"marker with a trailing blank is text",
                 lines({"*E ", "*P ", "x", "*E"}),
                 {{"*E ", "*P ", "x"}}},
        TextCase{"marker without CR is text", "*E\n*P\nx\r\n*E\r\n", {{"*E", "*P", "x"}}},
        TextCase{"marker at the end without CR LF is text", "a\r\n*E", {{"a", "*E"}}},
        TextCase{"page marker directly before the end", lines({"one", "*P", "*E"}), {{"one"}, {}}},
        TextCase{"text to the end of the file", lines({"one", "*P", "two"}), {{"one"}, {"two"}}},
        TextCase{"last line without CR LF", "one\r\ntwo", {{"one", "two"}}},
        TextCase{"empty lines are text", lines({"", "a", ""}), {{"", "a", ""}}},
        TextCase{"a long line in pieces of 79 bytes",
                 lines({k100, "*E"}),
                 {{k100.substr(0, 79), k100.substr(79)}}},
        TextCase{"77 bytes and CR LF are one piece",
                 lines({std::string(77, 'y'), "*E"}),
                 {{std::string(77, 'y')}}},
        TextCase{"78 bytes: CR in the first piece, LF alone",
                 lines({std::string(78, 'y'), "*E"}),
                 {{std::string(78, 'y'), ""}}},
        TextCase{"a piece after a cut is a line of its own",
                 std::string(79, 'z') + "*P\r\nq\r\n*E\r\n",
                 {{std::string(79, 'z')}, {"q"}}},
        TextCase{"control bytes pass",
                 lines({"a\tb\x1b"
                        "A\x1f"
                        "c",
                        "*E"}),
                 {{"a\tb\x1b"
                   "A\x1f"
                   "c"}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class HelpIndexTest : public help_test::TempDirTest {
 protected:
  // Opening is expected to succeed even for an empty file or one without an index; such a file
  // shows itself only by lookups that find nothing.
  HelpFile open(const std::string& bytes) {
    write_file("T.HLP", bytes);
    HelpFile file;
    EXPECT_TRUE(file.open("T.HLP"));
    return file;
  }
};

TEST_F(HelpIndexTest, FirstEntryWithTheNumberWins) {
  HelpFile file = open(help_image({{3, "First", lines({"first", "*E"})},
                                   {3, "Second", lines({"second", "*E"})},
                                   {-2, "Negative", lines({"minus", "*E"})}}));
  auto at = file.find(int16_t{3});
  ASSERT_TRUE(at);
  EXPECT_EQ(read_pages(file, *at), (Pages{{"first"}}));
  at = file.find(int16_t{-2});
  ASSERT_TRUE(at);
  EXPECT_EQ(read_pages(file, *at), (Pages{{"minus"}}));
  EXPECT_FALSE(file.find(int16_t{4}));
}

TEST_F(HelpIndexTest, NamesMatchWhateverTheCaseOfAToZ) {
  HelpFile file = open(help_image({{1, "BBS Name", lines({"bbs", "*E"})},
                                   {2, "bbs name", lines({"second", "*E"})},
                                   {3, "Caf\x82", lines({"cafe", "*E"})}}));
  // The first entry wins here too: "bbs name" is the exact spelling of entry 2, yet it gives the
  // text of entry 1.
  for (std::string_view name : {"BBS Name", "bbs name", "bBs NaMe"}) {
    const auto at = file.find(name);
    ASSERT_TRUE(at) << name;
    EXPECT_EQ(read_pages(file, *at), (Pages{{"bbs"}})) << name;
  }
  // The whole name must match: a trailing blank is not trimmed and a prefix is not enough.
  EXPECT_FALSE(file.find("BBS Name "));
  EXPECT_FALSE(file.find("BBS"));
  EXPECT_TRUE(file.find("CAF\x82"));
  EXPECT_FALSE(file.find("CAF\x90"));  // only A to Z fold: not the CP437 capital
}

TEST_F(HelpIndexTest, IndexMarkerLine) {
  // These checks ask only whether the entry is found; the text at its offset is never read.
  const std::string rest = entry(1, "A", 44) + end_entry() + lines({"a", "*E"});
  EXPECT_TRUE(open("*I\r\n" + rest).find(int16_t{1}));
  EXPECT_TRUE(open("*i\r\n" + rest).find(int16_t{1}));
  EXPECT_FALSE(open("*I \r\n" + rest).find(int16_t{1}));
  EXPECT_FALSE(open("*I\n" + rest).find(int16_t{1}));
  EXPECT_FALSE(open(rest).find(int16_t{1}));
  EXPECT_FALSE(open("").find(int16_t{1}));
  EXPECT_FALSE(open("*I\r\n").find(int16_t{1}));
}

TEST_F(HelpIndexTest, TheIndexEndsAtTheEndEntryOrTheEndOfTheFile) {
  // Entries after the end entry are not looked at.
  HelpFile file =
      open("*I\r\n" + entry(1, "A", 112) + end_entry() + entry(2, "B", 112) + lines({"a", "*E"}));
  EXPECT_TRUE(file.find(int16_t{1}));
  EXPECT_FALSE(file.find(int16_t{2}));
  EXPECT_FALSE(file.find("B"));
  // No end entry: the index runs to the end of the file, a partial entry is
  // not used.
  file = open("*I\r\n" + entry(1, "A", 0) + entry(2, "B", 0) + entry(3, "C", 0).substr(0, 35));
  // Whole entries stay usable without an end entry; only the third, cut to 35 bytes, is dropped.
  EXPECT_TRUE(file.find(int16_t{2}));
  EXPECT_FALSE(file.find(int16_t{3}));
  EXPECT_FALSE(file.find("C"));
}

TEST_F(HelpIndexTest, HostileFilesNeitherCrashNorReadOutOfBounds) {
  // Offsets past the end (and 0xFFFFFFFE) give an empty category.
  HelpFile file = open("*I\r\n" + entry(1, "A", 5000) + entry(2, "B", 0xFFFFFFFE) + end_entry());
  // The lookup itself still succeeds, as the offset is handed back even when it lies past the end.
  // Reading there ends at once, and a request for page 3 stays on page 0.
  for (int16_t n : {1, 2}) {
    const auto at = file.find(n);
    ASSERT_TRUE(at);
    EXPECT_EQ(read_pages(file, *at), (Pages{{}}));
    EXPECT_EQ(file.find_page(*at, 3).page, 0);
  }
  // A name filling all 30 bytes without its NUL.
  const std::string full(30, 'N');
  file = open("*I\r\n" + entry(1, full, 0) + end_entry());
  EXPECT_TRUE(file.find(full));
  // All 30 bytes take part in the comparison, so the first 29 alone do not match.
  EXPECT_FALSE(file.find(full.substr(0, 29)));
  // An offset into the index reads the index bytes as text, in pieces.
  file = open("*I\r\n" + entry(1, "A", 0) + end_entry());
  // Offset 0 is the "*I" line itself, which is no page or category marker, so everything up to the
  // end of the file lands on one page.
  const auto at = file.find(int16_t{1});
  ASSERT_TRUE(at);
  const Pages pages = read_pages(file, *at);
  ASSERT_EQ(pages.size(), 1u);
  for (const std::string& l : pages[0]) EXPECT_LE(l.size(), 79u);
}

TEST_F(HelpIndexTest, FileNamesAreFoundInAnyLetterCase) {
  write_file("gleanset.hlp", help_image({{1, "A", lines({"a"})}}));
  HelpFile file;
  EXPECT_TRUE(file.open("GLEANSET.HLP"));
  EXPECT_TRUE(file.find(int16_t{1}));
  EXPECT_FALSE(file.open("OTHER.HLP"));
  std::filesystem::create_directory("DIR.HLP");
  EXPECT_FALSE(file.open("DIR.HLP"));
  // This object had GLEANSET.HLP open before, so a failed open also leaves the earlier file
  // closed.
  EXPECT_FALSE(file.is_open());
}

TEST_F(HelpIndexTest, PagesAreFoundByCountingPageMarkers) {
  HelpFile file =
      open(help_image({{1, "A", lines({"p0", "*P", "p1", "*p", "p2", "*E", "*P", "x"})}}));
  const auto at = file.find(int16_t{1});
  ASSERT_TRUE(at);
  struct Case {
    int wanted, reached;
    std::string first_line;
  } cases[] = {{0, 0, "p0"}, {1, 1, "p1"}, {2, 2, "p2"}, {3, 2, "p2"}, {9, 2, "p2"}};
  // A page past the last one gives the last page reached: wanting 3 or 9 yields page 2. The "*P"
  // after "*E" is not counted, since the category has ended by then. The returned offset is where
  // the page's text starts, so seeking there reads its first line.
  for (const Case& c : cases) {
    const HelpFile::PageStart p = file.find_page(*at, c.wanted);
    EXPECT_EQ(p.page, c.reached) << c.wanted;
    file.seek(p.offset);
    EXPECT_EQ(file.next_line().text, c.first_line) << c.wanted;
  }
}

}  // namespace
}  // namespace glean

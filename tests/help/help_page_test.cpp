/*
 * Checks how a HelpPage turns raw help lines into shown text and cross references, and how
 * move_selection steps through such references. The first test feeds a case's lines in order to
 * one page, because an open caret carries over to the next line, then compares the returned texts
 * and the collected references. The others pin the limit of twenty references and the wrap-around
 * of the moves.
 */
#include "common/help/help_page.h"

#include <gtest/gtest.h>

namespace glean {
namespace {

// An owning copy of a reference's place and text, with the equality and printer EXPECT_EQ uses on
// whole vectors.
struct Ref {
  int row, col;
  std::string text;
  bool operator==(const Ref&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Ref& r) {
  return os << "{" << r.row << "," << r.col << ",\"" << r.text << "\"}";
}

struct PageCase {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> shown;
  std::vector<Ref> refs;
};

class HelpPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(HelpPageTest, CaretsMakeCrossReferences) {
  const PageCase& c = GetParam();
  HelpPage page;
  std::vector<std::string> shown;
  for (const std::string& l : c.lines) shown.emplace_back(page.add_line(l));
  EXPECT_EQ(shown, c.shown) << c.what;
  std::vector<Ref> refs;
  for (const CrossReference& r : page.cross_references()) refs.push_back({r.row, r.col, r.text});
  EXPECT_EQ(refs, c.refs) << c.what;
}

// Columns count shown characters. In ^^^x^ the first two carets give one literal caret in column 0
// and the third opens the name, so x starts at column 1. ESC, A and the byte after it take no
// columns, and that byte may be a caret without opening a name: x and a blank fill columns 0 and
// 1, so Ref starts at 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, HelpPageTest,
    ::testing::Values(PageCase{"plain text", {"no marks"}, {"no marks"}, {}},
                      PageCase{"a name and a literal caret",
                               {"See ^BBS Name^ or 2^^8."},
                               {"See BBS Name or 2^8."},
                               {{0, 4, "BBS Name"}}},
                      PageCase{"row and column of each",
                               {"intro", "^One^ and ^Two^", "  ^Three^"},
                               {"intro", "One and Two", "  Three"},
                               {{1, 0, "One"}, {1, 8, "Two"}, {2, 2, "Three"}}},
                      PageCase{"a caret pair inside a name", {"^a^^b^"}, {"a^b"}, {{0, 0, "a^b"}}},
                      PageCase{"a pair then a name", {"^^^x^"}, {"^x"}, {{0, 1, "x"}}},
                      PageCase{"open state carries to the next line",
                               {"go ^Activity", "Log^ now"},
                               {"go Activity", "Log now"},
                               {{0, 3, "ActivityLog"}}},
                      PageCase{"never closed", {"^open", "still"}, {"open", "still"}, {}},
                      PageCase{"colour commands are passed and not counted",
                               {"\x1b"
                                "A^x ^Ref^"},
                               {"\x1b"
                                "A^x Ref"},
                               {{0, 2, "Ref"}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(HelpPageLimits, AtMostTwentyCrossReferencesAPage) {
  HelpPage page;
  std::string line;
  for (int i = 0; i < 22; ++i)
    line.append(1, '^').append(1, static_cast<char>('a' + i)).append("^ ");
  EXPECT_EQ(page.add_line(line), "a b c d e f g h i j k l m n o p q r s t u v ");
  ASSERT_EQ(page.cross_references().size(), 20u);
  // The names run from a to v and t is the twentieth: later names are not recorded, though their
  // carets still leave the text.
  EXPECT_EQ(page.cross_references().back().text, "t");
}

TEST(HelpSelection, MovesWrapAround) {
  // Two columns:  A(0,0)  B(0,20)
  //               C(1,0)  D(1,20)
  //               E(2,5)
  const std::vector<CrossReference> refs = {
      {0, 0, "A"}, {0, 20, "B"}, {1, 0, "C"}, {1, 20, "D"}, {2, 5, "E"}};
  // Both from and to are indexes into refs. Column order sorts by column before row, so E in
  // column 5 comes between C and B: index 4 leads to 1, and index 3 wraps to 0.
  struct Case {
    size_t from;
    XrefMove move;
    size_t to;
  } cases[] = {
      {0, XrefMove::next, 1},
      {4, XrefMove::next, 0},
      {0, XrefMove::previous, 4},
      {2, XrefMove::previous, 1},
      // Column order: A C E B D.
      {0, XrefMove::next_in_column, 2},
      {2, XrefMove::next_in_column, 4},
      {4, XrefMove::next_in_column, 1},
      {3, XrefMove::next_in_column, 0},
      {0, XrefMove::previous_in_column, 3},
      {1, XrefMove::previous_in_column, 4},
      {3, XrefMove::first, 0},
      {0, XrefMove::last, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(move_selection(refs, c.from, c.move), c.to)
        << c.from << " " << static_cast<int>(c.move);
  // With no references the result is 0, which is then not a valid index.
  EXPECT_EQ(move_selection({}, 0, XrefMove::next), 0u);
}

}  // namespace
}  // namespace glean

/*
 * Compiles help source text in memory and through the command line tool, and checks what comes
 * out. A good source gives the bytes of a help file, which are written to disk, opened with
 * HelpFile and walked page by page from the offset that a lookup by number or name returned. A bad
 * source gives no bytes, only errors with a line and a message. The last test walks the help file
 * built for gleanset in the same way.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/help/help_file.h"
#include "common/help/help_page.h"
#include "tests/help/help_test_support.h"
#include "tools/help_source.h"

namespace glean {
namespace {

using Pages = std::vector<std::vector<std::string>>;

// The list starts with one page because no marker opens the first: page_end only separates. A
// category without text therefore gives one empty page, not an empty list. Only category_end
// leaves the loop.
Pages read_pages(HelpFile& file, uint32_t offset) {
  Pages pages(1);
  file.seek(offset);
  for (;;) {
    const HelpLine line = file.next_line();
    if (line.kind == HelpLineKind::category_end) return pages;
    if (line.kind == HelpLineKind::page_end)
      pages.emplace_back();
    else
      pages.back().emplace_back(line.text);
  }
}

// Binary mode keeps each CR LF as it is for byte comparisons. A file that cannot be opened gives
// an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class HelpCompilerTest : public help_test::TempDirTest {};

// The source mixes in what must not reach the pages: a comment, trailing blanks, and blank lines
// before a directive. A doubled dot at the start of a line gives one literal dot, while a doubled
// caret stays doubled in the file.
TEST_F(HelpCompilerTest, CompiledSourceReadsBack) {
  const HelpCompileResult r = compile_help_source(
      ".# a comment\n"
      ".category 2 BBS Name\r\n"
      "The name of your board.   \n"
      "See ^sysop name^ and 2^^8.\n"
      "..BBS files\n"
      "\n"
      ".page\n"
      "Second page.\n"
      "\n\n"
      ".category -7 SysOp Name\n"
      "Yours.\n");
  ASSERT_TRUE(r.ok()) << r.errors[0].message;
  write_file("GLEANSET.HLP", r.file);
  EXPECT_TRUE(r.file.starts_with("*I\r\n"));
  HelpFile file;
  ASSERT_TRUE(file.open("GLEANSET.HLP"));
  auto at = file.find(int16_t{2});
  ASSERT_TRUE(at);
  EXPECT_EQ(read_pages(file, *at),
            (Pages{{"The name of your board.", "See ^sysop name^ and 2^^8.", ".BBS files"},
                   {"Second page."}}));
  // A string looks up by name, in any letter case; the number -7 must then lead to the same
  // offset.
  at = file.find("SYSOP NAME");
  ASSERT_TRUE(at);
  EXPECT_EQ(read_pages(file, *at), (Pages{{"Yours."}}));
  EXPECT_EQ(file.find(int16_t{-7}), at);
  EXPECT_TRUE(r.file.ends_with("Yours.\r\n*E\r\n"));
}

TEST_F(HelpCompilerTest, RefusesWhatTheWindowCannotShow) {
  const std::string head = ".category 1 One\n";
  std::string long_page = head;
  for (int i = 0; i < 18; ++i) long_page += "line\n";
  std::string many_refs = head;
  for (int i = 0; i < 7; ++i) many_refs += "^One^ ^One^ ^One^\n";
  // Lines count from 1. Shown and held lengths differ: fourteen ^One^ with blanks between show 14
  // * 3 + 13 = 55 characters, but hold 14 * 5 + 13 = 83, over 77.
  struct Case {
    std::string source;
    int line;
    std::string message;
    // clang-format off
  } cases[] = {
      {"text\n" + head, 1, "text before the first .category"},
      {head + std::string(63, 'x') + "\n", 2, "a line shows at most 62 characters"},
      {head + std::string(62, 'x') + "^^^One^\n", 2, "a line shows at most 62 characters"},
      {head + "^One^ ^One^ ^One^ ^One^ ^One^ ^One^ ^One^ ^One^ ^One^ ^One^ ^One^ ^One^ ^One^ ^One^\n",
       2, "a line holds at most 77 characters"},
      {long_page, 19, "a page has at most 17 lines"},
      {many_refs, 8, "a page has at most 20 cross-references"},
      {head + "see ^Two^\n", 2, "no category is named Two"},
      {head + "see ^One\n", 2, "a cross-reference is not closed on its line"},
      {head + "caf\xc3\xa9\n", 2, "only printable ASCII characters may be used"},
      {head + "tab\there\n", 2, "only printable ASCII characters may be used"},
      {head + "*p\n", 2, "this line would read as a marker line"},
      {head + "*E\n", 2, "this line would read as a marker line"},
      {head + ".pgae\n", 2, "unknown directive: .pgae"},
      {head + ".category 1 Again\nx\n", 2, "category 1 is defined twice"},
      {head + "x\n.category 2 ONE\nx\n", 3, "the name ONE is used twice"},
      {".category 0 Zero\nx\n", 1, "category numbers run from -32768 to 32767, without 0"},
      {".category 40000 Big\nx\n", 1, "category numbers run from -32768 to 32767, without 0"},
      {".category 3\nx\n", 1, "expected .category NUMBER NAME"},
      {".category x Name\nx\n", 1, "expected .category NUMBER NAME"},
      {".category 3 " + std::string(30, 'N') + "\nx\n", 1,
       "a category name has at most 29 characters"},
      {head + ".page\n\n.page\nx\n", 1, "category 1 has an empty page"},
      {"", 1, "no category defined"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const HelpCompileResult r = compile_help_source(c.source);
    EXPECT_TRUE(r.file.empty()) << c.message;
    ASSERT_FALSE(r.errors.empty()) << c.message;
    EXPECT_EQ(r.errors[0].line, c.line) << c.message;
    EXPECT_EQ(r.errors[0].message, c.message);
  }
}

TEST_F(HelpCompilerTest, ToolKeepsTheOldFileWhenTheSourceFails) {
  write_file("good.txt", ".category 1 One\nfine\n");
  write_file("bad.txt", ".category 1 One\nsee ^Nothing^\n");
  const std::string tool = HELP_COMPILER;
  ASSERT_EQ(std::system((tool + " good.txt OUT.HLP").c_str()), 0);
  const std::string good = slurp("OUT.HLP");
  EXPECT_EQ(good, compile_help_source(".category 1 One\nfine\n").file);
  // The shell sends the error output to a file, so that its exact text can be compared below.
  EXPECT_NE(std::system((tool + " bad.txt OUT.HLP 2>err.txt").c_str()), 0);
  EXPECT_EQ(slurp("OUT.HLP"), good);
  EXPECT_EQ(slurp("err.txt"), "bad.txt:2: no category is named Nothing\n");
  EXPECT_FALSE(std::filesystem::exists("OUT.HLP.tmp"));
}

// The help file the build makes for gleanset: a category for each of the 17
// elements of its screens, every page fits the window and every
// cross-reference leads somewhere.
TEST(GleansetHelpFile, EveryCategoryFitsAndLinks) {
  const std::string path = std::string(GLEAN_BINARY_DIR) + "/bin/GLEANSET.HLP";
  const std::string dir = path.substr(0, path.rfind('/'));
  const auto previous = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back before the ASSERT, which
  // could otherwise leave later tests in this one.
  std::filesystem::current_path(dir);
  HelpFile file;
  const bool opened = file.open("GLEANSET.HLP");
  std::filesystem::current_path(previous);
  ASSERT_TRUE(opened) << path;
  for (int16_t category = 1; category <= 17; ++category) {
    const auto at = file.find(category);
    ASSERT_TRUE(at) << category;
    const Pages pages = read_pages(file, *at);
    for (const auto& page : pages) {
      ASSERT_FALSE(page.empty()) << category;
      EXPECT_LE(page.size(), 17u) << category;
      HelpPage layout;
      // All lines go into the layout before its cross-references are read, as add_line is what
      // fills it.
      for (const std::string& line : page) EXPECT_LE(layout.add_line(line).size(), 62u) << line;
      for (const CrossReference& ref : layout.cross_references())
        EXPECT_TRUE(file.find(ref.text)) << category << ": " << ref.text;
    }
  }
}

}  // namespace
}  // namespace glean

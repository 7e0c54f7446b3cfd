// A display file as screen pages: where pages start and end, line ends,
// long lines, colours across pages, and the bytes that are only glyphs.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/view/view_test_support.h"

namespace glean {
namespace {

using view_test::cell;
using view_test::read_pages;
using view_test::row_text;

// Each test puts a short display file in memory, turns it into pages with read_pages and checks
// single rows or cells. row_text drops trailing blanks, so an untouched row compares equal to "",
// while cell also gives the attribute and is used where colour matters. Where the number of pages
// is the point, it is asserted before the vector is indexed. The last test drives a PageReader
// directly, to read pages again from their recorded starts.
TEST(Pages, ClearScreenStartsAPageAndEmptyStretchesAreNoPages) {
  // As the processor writes them: a page that follows another starts with
  // two clear-screen lines, and the file starts with one.
  const auto pages = read_pages("@07@@CLS@\r\none\r\n@07@@CLS@\r\n@07@@CLS@\r\ntwo\r\n");
  // Three clear codes but two pages: between the second and the third there is only a line end and
  // a colour code.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(row_text(pages[0], 0), "");
  EXPECT_EQ(row_text(pages[0], 1), "one");
  EXPECT_EQ(row_text(pages[1], 1), "two");
  EXPECT_EQ(row_text(pages[1], 0), "");
}

TEST(Pages, AFileWithoutCharactersIsOneBlankPage) {
  // The \x1a literal stands apart because its hex escape would otherwise take in the "af" of
  // "after".
  for (const char* text : {"", "@CLS@", "\r\n\r\n@1F@",
                           "\x1a"
                           "after the end"}) {
    SCOPED_TRACE(text);
    const auto pages = read_pages(text);
    ASSERT_EQ(pages.size(), 1u);
    for (int r = 0; r < kScreenRows; ++r) EXPECT_EQ(row_text(pages[0], r), "");
  }
}

TEST(Pages, LineEndsAndColours) {
  const auto pages = read_pages("a@1F@b\nc\r\nd\re@8E@f@");
  ASSERT_EQ(pages.size(), 1u);
  const Page& p = pages[0];
  EXPECT_EQ(cell(p, 0, 0), (Cell{'a', 0x07}));
  EXPECT_EQ(cell(p, 0, 1), (Cell{'b', 0x1F}));
  // A line end leaves the colour alone: c has no code of its own and keeps b's 0x1F.
  EXPECT_EQ(cell(p, 1, 0), (Cell{'c', 0x1F}));
  // A CR without LF stays as its glyph; the file's last '@' is text.
  EXPECT_EQ(row_text(p, 2), "d\ref@");
  // Column 3, because d, CR and e take one column each and the code @8E@ takes none.
  EXPECT_EQ(cell(p, 2, 3), (Cell{'f', 0x8E}));
  EXPECT_EQ(cell(p, 2, 4), (Cell{'@', 0x8E}));
  // Row 3 was never reached, so it holds the default 0x07 and not the 0x8E in force at the end.
  EXPECT_EQ(cell(p, 3, 0), (Cell{' ', 0x07}));
}

TEST(Pages, ClearScreenFillsThePageInTheColourInForce) {
  const auto pages = read_pages("@1F@@CLS@x");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(cell(pages[0], 24, 79), (Cell{' ', 0x1F}));
  EXPECT_EQ(pages[0].start.attr, 0x1F);
}

TEST(Pages, ColoursCarryOverToTheNextPage) {
  const auto pages = read_pages("@4E@one@CLS@two");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(cell(pages[1], 0, 0), (Cell{'t', 0x4E}));
}

TEST(Pages, ALongLineGoesOnInTheNextRowAndAFullLineNeedsNoExtraRow) {
  const std::string eighty(80, 'x');
  const auto pages = read_pages(eighty + "\r\n" + eighty + "yz\r\nnext");
  ASSERT_EQ(pages.size(), 1u);
  // The line end after exactly 80 characters must not skip a row, or the second line would begin
  // in row 2.
  EXPECT_EQ(row_text(pages[0], 0), eighty);
  EXPECT_EQ(row_text(pages[0], 1), eighty);
  EXPECT_EQ(row_text(pages[0], 2), "yz");
  EXPECT_EQ(row_text(pages[0], 3), "next");
}

TEST(Pages, TextPastTheLastRowStartsAnotherPage) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  const auto pages = read_pages(text);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(row_text(pages[0], 24), "line 24");
  EXPECT_EQ(row_text(pages[1], 0), "line 25");
  EXPECT_EQ(row_text(pages[1], 4), "line 29");
  // 25 full rows and then one more character.
  const auto wrapped = read_pages(std::string(25 * 80, 'w') + "!");
  // 25 * 80 = 2000 characters fill the page without opening another; the 2001st does that.
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_EQ(row_text(wrapped[1], 0), "!");
}

TEST(Pages, MacrosAreTextMarkedOnlyForTheViewer) {
  const std::string text = "@1F@Hi @FIRST@!";
  const auto plain = read_pages(text);
  EXPECT_EQ(row_text(plain[0], 0), "Hi @FIRST@!");
  EXPECT_EQ(cell(plain[0], 0, 3).attr, 0x1F);
  const auto marked = read_pages(text, {.mark_macros = true});
  // "Hi " fills columns 0 to 2 and the seven characters of @FIRST@ columns 3 to 9, so the "!" in
  // column 10 is back to 0x1F.
  for (int c = 3; c < 10; ++c) EXPECT_EQ(cell(marked[0], 0, c).attr, kMacroAttr) << c;
  EXPECT_EQ(cell(marked[0], 0, 10), (Cell{'!', 0x1F}));
}

TEST(Pages, ControlBytesAreOnlyGlyphs) {
  // The byte count is passed because the text holds a zero byte, where a plain C string would end.
  const std::string text(
      "\x1b[2J\x07\x08\x09\x9b"
      "31m\x00\xff",
      12);
  const auto pages = read_pages(text);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(row_text(pages[0], 0), text);
}

TEST(Pages, APageReadAgainFromItsStartIsTheSame) {
  std::string text = "@07@@CLS@\r\n";
  for (int p = 0; p < 5; ++p) {
    text += "@1E@page " + std::to_string(p) + std::string(100, '.') + "\r\n";
    // With the 106 characters above, which wrap into two rows, these 30 rows overflow a page of
    // 25. So some pages start at a clear code and others in the middle of a stretch.
    for (int i = 0; i < 30; ++i) text += "@0B@row\r\n";
    text += "@07@@CLS@\r\n";
  }
  const auto pages = read_pages(text);
  ASSERT_GT(pages.size(), 5u);
  TextSource source(text);
  PageReader reader(source);
  Page again;
  for (const Page& p : pages) {
    // Each page is read from its own start, position and colour included, and not by reading on
    // from the page before.
    reader.restart(p.start);
    ASSERT_TRUE(reader.next(again));
    EXPECT_EQ(again.cells, p.cells);
  }
}

// Runs longer than a page (a file of NULs, as a crash leaves one; a line of
// 5,000 letters) end their pages at the same cells whether the reader has the
// whole file at hand or reads it in blocks, and a code, a line end or a macro
// near a page's last cell or across a block boundary is still read as one.
TEST(Pages, RunsLongerThanAPageSplitTheSameWayFromMemoryAndFromAFile) {
  const size_t block = 256 * 1024, page = kScreenRows * kScreenCols;
  std::string text(block - 2, '\0');
  text += "@1F@" + std::string(5000, 'x') + "\r\n" + std::string(3 * page - 4, '\x01') + "@4E@";
  text += std::string(page, 'y') + "\r\n" + std::string(page - 1, 'z') + "@FIRST@end";
  const auto from_memory = read_pages(text);
  ASSERT_GT(from_memory.size(), (block - 2) / page + 6);
  TempDir dir;
  write_bytes(dir / "f", text);
  TextSource source = TextSource::open_file(dir / "f");
  PageReader reader(source);
  Page p;
  for (size_t n = 0; n < from_memory.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(reader.next(p));
    EXPECT_EQ(p.start, from_memory[n].start);
    EXPECT_EQ(p.cells, from_memory[n].cells);
  }
  EXPECT_FALSE(reader.next(p));
}

}  // namespace
}  // namespace glean

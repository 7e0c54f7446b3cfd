// The exports' bytes: ANSI in CP437 and UTF-8, and HTML, for ordinary and
// hostile display files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/display/html_writer.h"
#include "common/display/output.h"
#include "tests/support/temp_dir.h"
#include "tests/view/view_test_support.h"
#include "view/ansi_writer.h"

namespace glean {
namespace {

// What a writer sends to a file descriptor, read back.
template <typename Write>
std::string captured(Write write) {
  TempDir dir;
  const std::string path = dir / "out";
  {
    // The descriptor is closed at the end of this block, before the file is read back.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    Output out(fd.get());
    write(out);
    // The flush has to come while the descriptor is still open, and its result is where a failed
    // write would show.
    EXPECT_TRUE(out.flush());
  }
  return file_bytes(path);
}

std::string ansi(std::string_view text, AnsiOptions options) {
  return captured([&](Output& out) {
    TextSource source(text);
    AnsiWriter(options).write(source, out);
  });
}

// The calls follow the order of the document: begin once, then the pages numbered from 1, then
// end. The page numbers reappear in the ids, such as page-1.
std::string html(std::string_view text, bool ice = false) {
  return captured([&](Output& out) {
    const HtmlWriter writer(ice);
    writer.begin(out, "BULL99.BBS");
    int n = 0;
    for (const Page& p : view_test::read_pages(text)) writer.page(out, p, ++n);
    writer.end(out);
  });
}

// One input with the bytes expected from it in both forms.
struct AnsiCase {
  const char* name;
  std::string text;
  std::string cp437;
  std::string utf8;
};

const AnsiCase kAnsiCases[] = {
    {"codes and line ends", "@07@@CLS@\r\n@1F@Hi\nyou@07@\r\n",
     "\x1b[0;37;40m\x1b[2J\x1b[H\r\n\x1b[0;1;37;44mHi\nyou\x1b[0;37;40m\r\n",
     "\x1b[0;37;40m\x1b[2J\x1b[H\n\x1b[0;1;37;44mHi\nyou\x1b[0;37;40m\n\x1b[0m"},
    {"box characters", "\xc9\xcd\xbb", "\xc9\xcd\xbb", "╔═╗\x1b[0m"},
    {"macros and stray @ stay text", "@FIRST@ @X7@ a@", "@FIRST@ @X7@ a@",
     "@FIRST@ @X7@ a@\x1b[0m"},
    {"end of file byte", "shown\x1ahidden", "shown", "shown\x1b[0m"},
    // A caller's terminal would act on these: never written as they are.
    {"hostile controls", "\x1b[2J\x07\x08\x09\x0b\x0c\x0e\x0f\r!",
     "?[2J????????"
     "!",
     "←[2J•◘○♂♀♫☼♪!\x1b[0m"},
    {"C1 bytes are CP437 letters", "\x9b\x84", "\x9b\x84", "¢ä\x1b[0m"},
    // A terminal drops a DEL and shifts the rest of the line: its look-alike
    // instead, as in HTML (the CP437 form keeps the file's byte).
    {"DEL",
     "a\x7f"
     "b\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f"
     "c\r\n",
     "a\x7f"
     "b\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f"
     "c\r\n",
     "a⌂b⌂⌂⌂⌂⌂⌂⌂⌂c\n\x1b[0m"},
};

TEST(AnsiWriter, BytesOfEachForm) {
  for (const AnsiCase& c : kAnsiCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ansi(c.text, {AnsiForm::cp437, false}), c.cp437);
    EXPECT_EQ(ansi(c.text, {AnsiForm::utf8, false}), c.utf8);
  }
}

TEST(AnsiWriter, ACodeAcrossTheReadBlocksIsStillOneCode) {
  // The file source reads 256 KiB at a time: put a code across that boundary.
  TempDir dir;
  const size_t block = 256 * 1024;
  // The first block ends with "@1" and the second begins with "F@", so the code is complete only
  // when both are joined.
  const std::string text = std::string(block - 2, 'x') + "@1F@y";
  write_bytes(dir / "f", text);
  const std::string out = captured([&](Output& o) {
    // ansi() reads from memory, so this test opens the file itself to go through the block reads.
    TextSource source = TextSource::open_file(dir / "f");
    AnsiWriter({AnsiForm::cp437, false}).write(source, o);
  });
  EXPECT_EQ(out, std::string(block - 2, 'x') + "\x1b[0;1;37;44my");
}

TEST(HtmlWriter, EveryByteIsTextNeverMarkup) {
  const std::string page =
      html("@0F@<script>alert('x')</script> &amp; \"q\" <img src=x onerror=alert(1)>");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  // The & of a ready-made &amp; is escaped again, giving &amp;amp;, so the reader sees the
  // characters that were in the file. Single quotes stay as they are.
  EXPECT_NE(page.find("&lt;script&gt;alert('x')&lt;/script&gt; &amp;amp; &quot;q&quot; &lt;img"),
            std::string::npos);
  // No script may run even if it got in, and nothing is fetched from outside.
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

TEST(HtmlWriter, OneBlockPerPageInTheColoursOfTheCells) {
  const std::string page = html("@07@@CLS@\r\n@1F@Hi@07@ \xc9\xcd@CLS@@4E@two");
  // HTML drops the first line end after <pre>; the second one here is the blank row 0. Attribute
  // 0x1F gives the classes b1 and fF, and the text in 0x07 needs no span.
  EXPECT_NE(page.find("<pre class=\"page\" id=\"page-1\">\n\n<span class=\"b1 fF\">Hi</span> ╔═\n"),
            std::string::npos);
  EXPECT_NE(page.find("<pre class=\"page\" id=\"page-2\">\n<span class=\"b4 fE\">two</span>"),
            std::string::npos);
  EXPECT_EQ(page.find("id=\"page-3\""), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<title>BULL99.BBS</title>"), std::string::npos);
}

// In the test above a row on black ends right after its last character. Here the blanks carry a
// colour and have to be written out, 79 of them after the x.
TEST(HtmlWriter, TrailingBlanksShowOnlyWhereTheyAreNotBlack) {
  const std::string page = html("@1F@@CLS@x");
  // The page was cleared in blue: every row is 80 blue cells.
  EXPECT_NE(page.find("<span class=\"b1 fF\">x" + std::string(79, ' ') + "</span>\n"),
            std::string::npos);
}

TEST(HtmlWriter, BlinkingAndIceBackgrounds) {
  // The top bit of 0x9E means blinking by default, which leaves background 1 and adds class k.
  // With ice colours the same bit belongs to the background, making it 9 without blinking.
  EXPECT_NE(html("@9E@z").find("<span class=\"b1 fE k\">z</span>"), std::string::npos);
  EXPECT_NE(html("@9E@z", true).find("<span class=\"b9 fE\">z</span>"), std::string::npos);
}

TEST(HtmlWriter, FileNamesAreEscapedAndMadeValidUtf8) {
  // A name is taken as UTF-8, so the two bytes of é pass unchanged. 0xFF can't occur in UTF-8 and
  // 0x1B is a control character; each becomes one U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(escape_html_name("<b>&\"x\".BBS"), "&lt;b&gt;&amp;&quot;x&quot;.BBS");
  EXPECT_EQ(escape_html_name("caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(escape_html_name("bad\xff\x1b"), "bad\xef\xbf\xbd\xef\xbf\xbd");
}

}  // namespace
}  // namespace glean

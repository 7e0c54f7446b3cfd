// The HTML page in a real browser (Debian's chromium, headless): a screenshot
// whose pixels at known cells have the PC colours, descenders that the next
// row's background does not cover, a page that fits a phone's width (390 px)
// as well as a desktop's (1280 px) with its text selectable, and a hostile
// display file whose <script> and event handlers never run or even become
// elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/headless_chromium.h"
#include "tests/support/temp_dir.h"
#include "tests/view/png_pixels.h"

namespace glean {
namespace {

// The page's layout on a desktop: the body's padding, the rows' height and a
// character's width in a 16px monospace font (DejaVu Sans Mono: 9.63px; other
// fonts differ a little, which the test cells' wide coloured stretches allow for).
constexpr double kPadding = 16, kRowHeight = 20, kCharWidth = 9.63;

class BrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    chromium_ = find_chromium();
    ASSERT_FALSE(chromium_.empty())
        << "these tests need chromium on PATH (Debian package chromium)";
  }

  // The display file as an HTML page, by the program itself.
  std::string html_page(const std::string& bytes, const std::string& name, bool ice = false) {
    write_bytes(dir_ / name, bytes);
    std::vector<std::string> argv{GLEANVIEW_PATH};
    if (ice) argv.push_back("--ice");
    argv.insert(argv.end(), {"--html", dir_ / name});
    const std::string page = dir_ / (name + ".html");
    EXPECT_EQ(run_program(argv, page), 0);
    return page;
  }

  std::vector<std::string> chromium(const std::string& profile) const {
    return chromium_command(chromium_, dir_ / profile);
  }

  // What the harness page (a script of the test, beside the page, which
  // looks into it from outside: the page itself runs no script) found about
  // `page` shown `width` pixels wide.
  std::string measured(const std::string& page, int width) {
    const std::string harness = dir_ / "harness.html";
    write_bytes(
        harness,
        "<!DOCTYPE html><html><body><iframe id=\"f\" src=\"file://" + page +
            "\" style=\"border:0;width:" + std::to_string(width) +
            "px;height:900px\"></iframe><script>\n"
            "const f = document.getElementById('f');\n"
            "f.onload = () => {\n"
            "  const d = f.contentDocument, pre = d.querySelector('pre');\n"
            "  const root = d.scrollingElement, selection = d.getSelection();\n"
            "  selection.selectAllChildren(pre);\n"
            "  const style = getComputedStyle(pre);\n"
            "  document.body.setAttribute('data-found', [\n"
            "    'scroll ' + (root.scrollWidth > root.clientWidth ? 'sideways' : 'none'),\n"
            "    'page ' + (pre.getBoundingClientRect().right <= root.clientWidth ? 'fits' : "
            "'wider'),\n"
            "    'clipped ' + (pre.scrollHeight > pre.clientHeight || pre.scrollWidth > "
            "pre.clientWidth),\n"
            "    'select ' + style.userSelect, 'font ' + style.fontSize,\n"
            "    'selected ' + selection.toString().replace(/\\s+/g, ' ').trim()].join('|'));\n"
            "};\n</script></body></html>\n");
    std::vector<std::string> argv = chromium("measure-profile");
    argv.insert(argv.end(), {"--allow-file-access-from-files", "--virtual-time-budget=5000",
                             "--dump-dom", "file://" + harness});
    const std::string out = dir_ / "measured.html";
    EXPECT_EQ(run_program(argv, out), 0);
    const std::string d = file_bytes(out);
    const size_t at = d.find("data-found=\"");
    return at == std::string::npos ? "nothing measured: " + d
                                   : d.substr(at + 12, d.find('"', at + 12) - at - 12);
  }

  view_test::Picture screenshot(const std::string& page) {
    std::vector<std::string> argv = chromium("shot-profile");
    const std::string shot = dir_ / "shot.png";
    argv.insert(argv.end(), {"--force-color-profile=srgb", "--hide-scrollbars",
                             "--window-size=900,600", "--screenshot=" + shot, "file://" + page});
    EXPECT_EQ(run_program(argv, dir_ / "chromium.out"), 0);
    return view_test::read_png(shot);
  }

  std::string dom(const std::string& page) {
    std::vector<std::string> argv = chromium("dom-profile");
    argv.insert(argv.end(), {"--dump-dom", "file://" + page});
    const std::string out = dir_ / "dom.html";
    EXPECT_EQ(run_program(argv, out), 0);
    return file_bytes(out);
  }

  static uint32_t cell(const view_test::Picture& p, int row, int col) {
    return p.at(static_cast<int>(kPadding + (col + 0.5) * kCharWidth),
                static_cast<int>(kPadding + (row + 0.5) * kRowHeight));
  }

  TempDir dir_;
  std::string chromium_;
};

// Row 1: red then blue halves; row 2: yellow blocks; row 3: a blinking blue
// background (bright blue with ice colours).
const std::string kColourFile = "@07@@CLS@\r\n@4F@" + std::string(40, ' ') + "@1F@" +
                                std::string(40, ' ') + "@0E@" + std::string(20, '\xdb') +
                                "@07@\r\n@9E@" + std::string(80, ' ') + "@07@after\r\n";

TEST_F(BrowserTest, TheScreenshotShowsThePcColoursAtKnownCells) {
  const view_test::Picture p = screenshot(html_page(kColourFile, "COLOURS.BBS"));
  ASSERT_GT(p.width, 0) << "no screenshot";
  EXPECT_EQ(p.at(4, 4), 0x000000u);
  EXPECT_EQ(cell(p, 1, 10), 0xAA0000u);
  EXPECT_EQ(cell(p, 1, 60), 0x0000AAu);
  EXPECT_EQ(cell(p, 2, 10), 0xFFFF55u);
  EXPECT_EQ(cell(p, 3, 40), 0x0000AAu);
  EXPECT_EQ(cell(p, 10, 40), 0x000000u);

  const view_test::Picture ice = screenshot(html_page(kColourFile, "ICE.BBS", true));
  ASSERT_GT(ice.width, 0) << "no screenshot";
  EXPECT_EQ(cell(ice, 3, 40), 0x5555FFu);
}

// The ink of a row of yellow g's on blue: the same whether the row below is
// black or as blue as its own; a row's background painted over the row above
// would cut the descenders off.
TEST_F(BrowserTest, DescendersAreNotCoveredByTheNextRow) {
  const std::string gs = "@1E@" + std::string(10, 'g') + "@07@\r\n";
  const auto ink = [&](const std::string& next_row, const std::string& name) {
    const view_test::Picture p = screenshot(html_page("@07@@CLS@\r\n" + gs + next_row, name));
    int yellow = 0;
    for (int y = static_cast<int>(kPadding); y < kPadding + 4 * kRowHeight; ++y)
      for (int x = static_cast<int>(kPadding); x < kPadding + 12 * kCharWidth; ++x) {
        const uint32_t rgb = p.at(x, y);
        yellow += (rgb >> 16) > 200 && ((rgb >> 8) & 0xFF) > 200;
      }
    return yellow;
  };
  const int alone = ink("", "ALONE.BBS");
  ASSERT_GT(alone, 0) << "no g drawn";
  EXPECT_EQ(ink("@1E@" + std::string(10, ' ') + "@07@\r\n", "BOXED.BBS"), alone);
}

// A phone's width (390 px) and a desktop's (1280 px): no sideways scroll, the
// whole page in the width, nothing clipped, the text selectable; the desktop
// keeps the 16px font.
TEST_F(BrowserTest, ThePageFitsAPhoneAndADesktopWithItsTextSelectable) {
  const std::string page = html_page(kColourFile + std::string(30, 'w') + "\r\n", "FIT.BBS");
  for (const int width : {390, 1280}) {
    SCOPED_TRACE(width);
    const std::string found = measured(page, width);
    EXPECT_NE(found.find("scroll none|page fits|clipped false|select auto|"), std::string::npos)
        << found;
    std::string blocks;
    for (int i = 0; i < 20; ++i) blocks += "█";
    EXPECT_NE(found.find("|selected " + blocks + " after " + std::string(30, 'w')),
              std::string::npos)
        << found;
    if (width == 1280) {
      EXPECT_NE(found.find("|font 16px|"), std::string::npos) << found;
    }
  }
}

TEST_F(BrowserTest, AHostileFileCannotBecomeMarkupOrScript) {
  const std::string hostile =
      "@0F@<script>document.title='pwned';document.body.textContent='PWNED'</script>\r\n"
      "<img src=x onerror=\"document.title='pwned'\"> &amp; </pre><b>bold</b>\r\n";
  const std::string d = dom(html_page(hostile, "HOSTILE.BBS"));
  ASSERT_FALSE(d.empty()) << "no DOM from chromium";
  EXPECT_NE(d.find("<title>HOSTILE.BBS</title>"), std::string::npos) << d;
  EXPECT_EQ(d.find("pwned</title>"), std::string::npos) << d;
  EXPECT_EQ(d.find("<script"), std::string::npos) << d;
  EXPECT_EQ(d.find("<img"), std::string::npos) << d;
  EXPECT_EQ(d.find("<b>"), std::string::npos) << d;
  // The bytes show as the characters they are.
  EXPECT_NE(d.find("&lt;script&gt;document.title='pwned'"), std::string::npos) << d;
  EXPECT_NE(d.find("&lt;img src=x onerror=\"document.title='pwned'\"&gt; &amp;amp; "
                   "&lt;/pre&gt;&lt;b&gt;bold"),
            std::string::npos)
      << d;
}

}  // namespace
}  // namespace glean

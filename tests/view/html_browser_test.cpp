// The HTML page in a real browser (Debian's chromium, headless): a screenshot
// whose pixels at known cells have the PC colours, and a hostile display file
// whose <script> and event handlers never run or even become elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/headless_chromium.h"
#include "tests/support/temp_dir.h"
#include "tests/view/png_pixels.h"

namespace glean {
namespace {

// The page's layout: the body's padding, the rows' height and a character's
// width in a 16px monospace font (DejaVu Sans Mono: 9.63px; other fonts differ
// a little, which the test cells' wide coloured stretches allow for).
constexpr double kPadding = 16, kRowHeight = 16, kCharWidth = 9.63;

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

// The site in a real browser (Debian's chromium, headless): each page at a
// phone's width (390 px) and a desktop's (1280 px), in light and in dark
// colours. A test page beside the site loads the site's pages in frames of
// that width and reads their layout (the site's own pages run no script: the
// reading is the test page's). Checked: no sideways scrolling, the language,
// tables with headings, text that can be selected, colours that follow
// prefers-color-scheme, a hostile caller's name as text only, and no console
// message from the pages (a refused script or resource would give one).
#include <gmock/gmock.h>

#include <map>
#include <regex>

#include "tests/support/headless_chromium.h"
#include "tests/top/top_test_support.h"
#include "top/lists.h"

namespace glean::top_test {
namespace {

// The index, every list's page and a display page.
const std::vector<std::string> kPages = [] {
  std::vector<std::string> pages{"index.html", "bulletin-001.html"};
  for (const ListInfo& list : list_infos())
    pages.push_back("list-" + std::string(list.name) + ".html");
  return pages;
}();

// The test page: one frame per site page, `width` wide; each frame's
// measures as "RESULT page key=value ..." lines once it has loaded.
std::string test_page(int width) {
  std::string pages;
  for (const std::string& p : kPages) pages += (pages.empty() ? "'" : ", '") + p + "'";
  return R"(<!DOCTYPE html><html><body><div id="out"></div><script>
const pages = [)" +
         pages + R"(];
for (const page of pages) {
  const frame = document.createElement('iframe');
  frame.style.width = ')" +
         std::to_string(width) + R"(px';
  frame.style.height = '900px';
  frame.onload = () => {
    const d = frame.contentDocument, root = d.documentElement, body = d.body;
    const tables = [...d.querySelectorAll('table')];
    const h = d.querySelector('h1') || d.querySelector('pre');
    d.getSelection().selectAllChildren(h);
    const cells = [...d.querySelectorAll('.grid > div')].slice(0, 2).map(e => e.offsetTop);
    const values = {
      scroll: root.scrollWidth - root.clientWidth,
      lang: root.lang,
      tables: tables.length,
      headed: tables.filter(t => t.tHead && t.tHead.querySelectorAll('th').length ===
                                 (t.tBodies[0].rows[0]?.cells.length ?? t.tHead.querySelectorAll('th').length)).length,
      emptybodies: tables.filter(t => t.tBodies[0].rows.length === 0).length,
      selected: d.getSelection().toString().length,
      userselect: getComputedStyle(body).userSelect,
      bg: getComputedStyle(body).backgroundColor.replace(/ /g, ''),
      fg: getComputedStyle(body).color.replace(/ /g, ''),
      elements: d.querySelectorAll('script, img, iframe, object, embed, b').length,
      hostile: body.textContent.includes('<script>') ? 1 : 0,
      side: cells.length === 2 && cells[0] === cells[1] ? 1 : 0,
    };
    const line = document.createElement('div');
    line.textContent = 'RESULT ' + page + ' ' +
        Object.entries(values).map(([k, v]) => k + '=' + v).join(' ') + ' END';
    document.getElementById('out').appendChild(line);
  };
  frame.src = 'web/' + page;
  document.body.appendChild(frame);
}
</script></body></html>
)";
}

using Measures = std::map<std::string, std::string>;

struct BrowserRun {
  std::map<std::string, Measures> pages;
  std::string console;  // the pages' console messages
};

class SiteBrowser : public testing::Test {
 protected:
  SiteBrowser() {
    board.add_node("001");
    std::string log = sign_on("<script>", "&amp;\"'<img>", "03-15-96");
    for (int i = 0; i < 12; ++i)
      log += upload("<b>" + std::to_string(i) + "</b>.ZIP") +
             download("KEEN" + std::to_string(i) + ".ZIP");
    log += sign_on("Maximilian", "Featherstonehaugh-Worthington", "03-15-96") +
           download("AVERYLONG.ZIP", 2400, "Zmodem/MobyTurbo") + upload("LONGNAME.ZIP");
    board.write_log("001", log);
    write_bytes(board.dir() / "c/WC30/DISP/BULL99.BBS", "@0E@<script>x</script> bulletin\r\n");
    EXPECT_EQ(board.run({"import", "001"}).status, 0);
    const RunResult r = board.run({"site", board.dir() / "web", "--as-of", "1996-03-15"});
    EXPECT_EQ(r.status, 0) << r.err;
  }

  BrowserRun browse(int width, bool dark) {
    const std::string chromium = find_chromium();
    EXPECT_FALSE(chromium.empty()) << "these tests need chromium on PATH (Debian package chromium)";
    BrowserRun run;
    if (chromium.empty()) return run;
    const std::string name = "test-" + std::to_string(width) + (dark ? "-dark" : "-light");
    write_bytes(board.dir() / (name + ".html"), test_page(width));
    std::vector<std::string> argv = chromium_command(chromium, board.dir() / (name + "-profile"));
    // The test page reads the frames' documents: the same origin for files.
    argv.insert(argv.end(), {"--allow-file-access-from-files", "--enable-logging=stderr", "--v=0",
                             "--virtual-time-budget=10000", "--window-size=1400,1000"});
    if (dark)
      argv.insert(argv.end(), {"--force-dark-mode", "--blink-settings=preferredColorScheme=0"});
    argv.insert(argv.end(), {"--dump-dom", "file://" + board.dir() / (name + ".html")});
    const std::string out = board.dir() / (name + ".dom"), err = board.dir() / (name + ".err");
    EXPECT_EQ(run_program(argv, out, err), 0);
    const std::string dom = file_bytes(out);
    static const std::regex kResult("RESULT (\\S+) (.*?) END");
    for (std::sregex_iterator i(dom.begin(), dom.end(), kResult), end; i != end; ++i) {
      Measures& m = run.pages[(*i)[1]];
      std::stringstream values((*i)[2]);
      for (std::string pair; values >> pair;)
        if (const size_t eq = pair.find('='); eq != std::string::npos)
          m[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    std::stringstream lines(file_bytes(err));
    for (std::string line; std::getline(lines, line);)
      if (line.find("CONSOLE") != std::string::npos || line.find("Refused to") != std::string::npos)
        run.console += line + "\n";
    return run;
  }

  Board board;
};

TEST_F(SiteBrowser, EveryPageFitsAPhoneAndADesktopInLightAndDark) {
  std::map<bool, std::string> backgrounds, screen_surrounds;
  for (const int width : {390, 1280})
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::to_string(width) + (dark ? " dark" : " light"));
      const BrowserRun run = browse(width, dark);
      EXPECT_EQ(run.console, "");
      ASSERT_EQ(run.pages.size(), kPages.size()) << "not every page was measured";
      for (const std::string& page : kPages) {
        SCOPED_TRACE(page);
        const Measures& m = run.pages.at(page);
        EXPECT_EQ(m.at("lang"), "en");
        EXPECT_EQ(m.at("elements"), "0");  // the names' markup is no element
        // but shown as text, where the page has callers' names
        const bool names = page.find("uploads") != std::string::npos || page == "index.html" ||
                           page.starts_with("bulletin");
        if (names) {
          EXPECT_EQ(m.at("hostile"), "1");
        }
        EXPECT_NE(m.at("selected"), "0");
        EXPECT_NE(m.at("userselect"), "none");
        EXPECT_EQ(m.at("scroll"), "0");  // no page scrolls sideways
        // The board's screen keeps its own colours; the page around it follows
        // the visitor's.
        if (page.starts_with("bulletin")) {
          if (width == 390) screen_surrounds[dark] = m.at("bg");
          continue;
        }
        EXPECT_EQ(m.at("headed"), m.at("tables"));
        EXPECT_NE(m.at("fg"), m.at("bg"));
        if (width == 390) backgrounds[dark] = m.at("bg");
        if (page == "index.html") {
          // The lists side by side on a desktop, one under another on a phone.
          EXPECT_EQ(m.at("side"), width == 1280 ? "1" : "0");
        }
      }
    }
  EXPECT_NE(backgrounds[false], backgrounds[true]) << "the same colours in light and dark";
  EXPECT_NE(screen_surrounds[false], screen_surrounds[true])
      << "a display page's surround in the same colours in light and dark";
}

}  // namespace
}  // namespace glean::top_test

// gleantop site DIR: the files of the site and their links, HTML that parses
// (xmllint), an Atom feed with every element RFC 4287 requires, a hostile
// caller's name as text only, and a failed run that leaves the old site as
// it was.
#include <gmock/gmock.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "tests/support/small_disk.h"
#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

const std::string kHostile = "<script>";

std::string upload_at(std::string_view file, std::string_view time) {
  return std::string(time) + " * File [" + std::string(file) +
         "] UPLOADED via Ymodem in 2:13 (CPS = 228)\r\n";
}

// Standard output and error of a shell command line made of this test's own paths.
std::string tool_output(const std::string& command, int& status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  status = pclose(p);
  return out;
}

std::string require_xmllint() {
  int status = 0;
  tool_output("command -v xmllint", status);
  EXPECT_EQ(status, 0) << "these tests need xmllint (Debian package libxml2-utils)";
  return status == 0 ? "xmllint" : "";
}

// The HTML parser's errors, less those for elements newer than the HTML 4
// it knows (header, nav, svg, ...): those are the only ones allowed.
std::string html_errors(const std::string& path) {
  int status = 0;
  const std::string out = tool_output("xmllint --html --noout '" + path + "'", status);
  static const std::regex kNewer(
      "Tag "
      "(header|nav|main|section|footer|figure|figcaption|time|details|summary|svg|rect|line|text|"
      "title|desc) "
      "invalid");
  std::string errors;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.find("error") != std::string::npos && !std::regex_search(line, kNewer))
      errors += line + "\n";
  return errors;
}

class Site : public testing::Test {
 protected:
  Site() {
    board.add_node("001");
    board.add_node("002");
    board.write_log("001", sign_on("Amy", "Able", "03-14-96") + download("KEEN4.ZIP") +
                               upload_at("FIRST.ZIP", "08:50") +
                               sign_on(kHostile, "&amp;\"'<img>", "03-15-96") +
                               upload_at("<b>X</b>.ZIP", "09:10") +
                               download("DOOM.ZIP", 3000, "Xmodem"));
    board.write_log("002", sign_on("Bob", "Baker", "03-15-96") + download("KEEN4.ZIP"));
    write_bytes(board.dir() / "c/WC30/DISP/BULL99.BBS", "@0E@Hello from the bulletin <&>\r\n");
    EXPECT_EQ(board.run({"import", "001", "002"}).status, 0);
  }
  RunResult site(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"site", board.dir() / "web", "--as-of", "1996-03-15"};
    args.insert(args.end(), more.begin(), more.end());
    return board.run(args);
  }
  std::string page(const std::string& name) { return file_bytes(board.dir() / ("web/" + name)); }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(board.dir() / "web"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  Board board;
};

// Years after the last stored call: every chart of the last days is empty.
TEST_F(Site, ABoardWithNothingInTheChartsDaysHasEmptyCharts) {
  const RunResult r = board.run({"site", board.dir() / "web", "--as-of", "2027-01-02"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(page("index.html").find("<svg"), std::string::npos);
}

TEST_F(Site, EveryFileIsWrittenAndEveryPageParses) {
  const RunResult r = site({"--base-url", "https://bbs.example/glean"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Node 002's record names the same display files; its hello screen and
  // node 001's are missing, which is said and leaves them out.
  EXPECT_THAT(r.err, testing::HasSubstr("HELLO9.BBS: not on the site"));
  EXPECT_THAT(files(), testing::ElementsAre("bulletin-001.html", "bulletin-002.html", "index.html",
                                            "list-callers.html", "list-days.html",
                                            "list-files.html", "list-hours.html",
                                            "list-last-callers.html", "list-leechers.html",
                                            "list-new-callers.html", "list-new-uploads.html",
                                            "list-nodes.html", "list-protocols.html",
                                            "list-uploaders.html", "stats.json", "uploads.atom"));
  const std::string index = page("index.html");
  for (const std::string& file : files())
    if (file != "index.html") {
      EXPECT_THAT(index, testing::HasSubstr("href=\"" + file + "\"")) << file;
    }
  EXPECT_THAT(index, testing::HasSubstr("<html lang=\"en\">"));
  EXPECT_THAT(index, testing::HasSubstr("default-src 'none'; style-src 'unsafe-inline'"));
  EXPECT_THAT(index, testing::HasSubstr("prefers-color-scheme:dark"));
  EXPECT_EQ(index.find("<script"), std::string::npos);
  // The calls: the last callers, newest first.
  EXPECT_THAT(index, testing::HasSubstr("<h2 id=\"last-callers\">Last callers</h2>"));
  EXPECT_THAT(index,
              testing::HasSubstr(
                  "<tr><td>1996-03-15</td><td>08:41</td><td>001</td><td>&lt;script&gt;</td>"));
  // The bulletin by the display layer's HTML writer, as gleanview makes it.
  EXPECT_THAT(
      page("bulletin-001.html"),
      testing::HasSubstr("<span class=\"fE\">Hello from the bulletin &lt;&amp;&gt;</span>"));

  if (require_xmllint().empty()) return;
  for (const std::string& file : files()) {
    if (file.ends_with(".html")) {
      EXPECT_EQ(html_errors(board.dir() / ("web/" + file)), "") << file;
    }
    if (file.ends_with(".json")) continue;
    // The site's own pages and the feed are well-formed XML too (the
    // display pages are gleanview's HTML, which is not XML).
    if (file.starts_with("bulletin")) continue;
    int status = 0;
    EXPECT_EQ(tool_output("xmllint --noout '" + board.dir().path() + "/web/" + file + "'", status),
              "")
        << file;
    EXPECT_EQ(status, 0) << file;
  }
}

// The index: every list of the lists table for each of its four periods,
// and three charts (transfers and calls per day, calls per hour, the
// protocols' shares), each an image with a title and its numbers as text.
TEST_F(Site, TheIndexHoldsEveryListOfItsPeriodsAndThreeCharts) {
  ASSERT_EQ(site().status, 0);
  const std::string index = page("index.html");
  for (const std::string& file : files()) {
    if (!file.starts_with("list-")) continue;
    for (const char* period : {"today", "week", "month", "all"})
      EXPECT_THAT(index, testing::HasSubstr("<caption><a href=\"" + file + "#" + period + "\">"))
          << file << " " << period;
  }

  // The hours of the day are a whole list: all 24 shown, whatever the places.
  EXPECT_THAT(index, testing::HasSubstr("<tr><td class=\"n\">23</td><td class=\"n\">0</td></tr>"));

  static const std::regex kChart(
      "<svg viewBox=\"[0-9 ]+\" role=\"img\" aria-labelledby=\"([a-z-]+)-title \\1-desc\">"
      "<title id=\"\\1-title\">([^<]+)</title><desc id=\"\\1-desc\">([^<]+)</desc>");
  std::vector<std::string> titles;
  std::map<std::string, std::string> descriptions;
  for (std::sregex_iterator i(index.begin(), index.end(), kChart), end; i != end; ++i) {
    titles.push_back((*i)[2]);
    descriptions[(*i)[1]] = (*i)[3];
  }
  EXPECT_THAT(titles, testing::ElementsAre("Transfers and calls per day, the last 30 days",
                                           "Calls per hour of the day",
                                           "The protocols&#39; shares of all transfers"));
  size_t svgs = 0;
  for (size_t at = index.find("<svg"); at != std::string::npos; at = index.find("<svg", at + 1))
    ++svgs;
  EXPECT_EQ(svgs, 3u);
  // The numbers as text: in each chart's description and in its table.
  EXPECT_THAT(
      descriptions["transfers-and-calls-per-day"],
      testing::HasSubstr("1996-03-14: transfers 2, calls 1; 1996-03-15: transfers 3, calls 2"));
  EXPECT_THAT(descriptions["calls-per-hour"], testing::HasSubstr("8: 3; 9: 0"));
  EXPECT_THAT(descriptions["protocol-shares"], testing::HasSubstr("Xmodem: 1"));
  EXPECT_THAT(index, testing::HasSubstr("<tr><td>1996-03-15</td><td class=\"n\">3</td><td "
                                        "class=\"n\">2</td></tr>"));
}

// Every file is written under another name beside the old one and renamed
// into place (no file of the site is ever open for writing under its own
// name), the pages after the files they link to: the display pages, the
// data and the feed, the list pages, the index last.
TEST_F(Site, EveryFileTakesItsPlaceByARenameTheIndexLast) {
  ASSERT_EQ(site().status, 0);  // the old site
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_GE(inotify_add_watch(fd, (board.dir() / "web").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  ASSERT_EQ(site().status, 0);
  std::vector<std::string> renamed, written;
  alignas(inotify_event) char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(at);
      (e->mask & IN_MOVED_TO ? renamed : written).emplace_back(e->len ? e->name : "");
      at += sizeof(inotify_event) + e->len;
    }
  close(fd);
  EXPECT_THAT(renamed, testing::UnorderedElementsAreArray(files()));
  for (const std::string& name : written)
    EXPECT_TRUE(name.starts_with(".") && name.ends_with(".new")) << name << " written in place";
  const auto at = [&](std::string_view name) {
    return std::find(renamed.begin(), renamed.end(), name) - renamed.begin();
  };
  ASSERT_FALSE(renamed.empty());
  EXPECT_EQ(renamed.back(), "index.html");
  for (const std::string& name : renamed) {
    if (!name.starts_with("list-")) continue;
    for (const char* linked :
         {"bulletin-001.html", "bulletin-002.html", "stats.json", "uploads.atom"})
      EXPECT_LT(at(linked), at(name)) << linked << " after " << name;
  }
}

TEST_F(Site, TheFeedHasEveryRequiredElementAndStableIds) {
  ASSERT_EQ(site({"--base-url", "https://bbs.example/glean/"}).status, 0);
  const std::string feed = page("uploads.atom");
  const std::string head = feed.substr(0, feed.find("<entry>"));
  for (const char* element :
       {"<id>urn:uuid:", "<title>COPPERPOT BBS: new uploads</title>",
        "<updated>1996-03-15T09:10:00", "<author><name>Glean Roller</name></author>",
        "<link rel=\"self\" type=\"application/atom+xml\" "
        "href=\"https://bbs.example/glean/uploads.atom\"/>"})
    EXPECT_THAT(head, testing::HasSubstr(element));
  std::vector<std::string> entries;
  for (size_t at = feed.find("<entry>"); at != std::string::npos; at = feed.find("<entry>", at + 1))
    entries.push_back(feed.substr(at, feed.find("</entry>", at) - at));
  ASSERT_EQ(entries.size(), 2u);
  for (const std::string& entry : entries)
    for (const char* element : {"<id>urn:uuid:", "<title>", "<updated>1996-03-1", "<author><name>",
                                "<link rel=\"alternate\" type=\"text/html\" "
                                "href=\"https://bbs.example/glean/list-new-uploads.html\"/>"})
      EXPECT_THAT(entry, testing::HasSubstr(element)) << entry;
  // Newest first; the markup of the name and file as text.
  EXPECT_THAT(entries[0], testing::HasSubstr("<title>&lt;b&gt;X&lt;/b&gt;.ZIP</title>"));
  EXPECT_THAT(entries[0], testing::HasSubstr("on node 001, 1996-03-15 09:10"));
  EXPECT_THAT(entries[1], testing::HasSubstr("<author><name>Amy Able</name></author>"));
  // The same ids in the next run.
  ASSERT_EQ(site({"--base-url", "https://bbs.example/glean/"}).status, 0);
  EXPECT_EQ(page("uploads.atom"), feed);
}

TEST_F(Site, AHostileCallerNameIsText) {
  ASSERT_EQ(site().status, 0);
  for (const std::string file : {"index.html", "list-uploaders.html", "list-new-uploads.html"}) {
    const std::string html = page(file);
    EXPECT_THAT(
        html, testing::HasSubstr("<td>&lt;script&gt;</td><td>&amp;amp;&quot;&#39;&lt;img&gt;</td>"))
        << file;
    EXPECT_EQ(html.find("<script"), std::string::npos) << file;
    EXPECT_EQ(html.find("<img"), std::string::npos) << file;
    EXPECT_EQ(html.find("<b>"), std::string::npos) << file;
  }
  EXPECT_THAT(
      page("stats.json"),
      testing::HasSubstr("\"first_name\": \"<script>\", \"last_name\": \"&amp;\\\"'<img>\""));
}

TEST_F(Site, StatsHoldEveryListOfEveryPeriod) {
  ASSERT_EQ(site().status, 0);
  const std::string stats = page("stats.json");
  for (const char* list : {"leechers", "uploaders", "files", "protocols", "nodes", "new-uploads"})
    for (const char* period :
         {"today", "yesterday", "the last 7 days", "this month", "this year", "all time"})
      EXPECT_THAT(stats, testing::HasSubstr("{\n  \"list\": \"" + std::string(list) +
                                            "\",\n  \"period\": \"" + period + "\""))
          << list << " " << period;
  EXPECT_THAT(stats, testing::HasSubstr("\"period\": \"today\",\n  \"first_day\": \"1996-03-15\",\n"
                                        "  \"last_day\": \"1996-03-15\""));
}

// A board whose log holds no call and no transfer yet: every list and
// chart empty, the pages still whole.
TEST(SiteOfNothing, EveryPageIsWrittenForAnEmptyStore) {
  Board board;
  board.add_node("001");
  board.write_log("001", other());
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  const RunResult r = board.run({"site", board.dir() / "web", "--as-of", "1996-03-15"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string index = file_bytes(board.dir() / "web/index.html");
  EXPECT_THAT(index, testing::HasSubstr("No uploads in this period."));
  EXPECT_THAT(index, testing::HasSubstr("<desc id=\"protocol-shares-desc\">No data.</desc>"));
  EXPECT_THAT(index, testing::EndsWith("</html>\n"));
  EXPECT_THAT(file_bytes(board.dir() / "web/uploads.atom"), testing::EndsWith("</feed>\n"));
}

// Made where the store is but no node record: the pages still have a
// heading and a title, the board's name left out.
TEST_F(Site, ASiteWithoutANodeRecordHasAHeadingAndTitle) {
  std::filesystem::remove(board.dir() / "GLEANSET.001");
  std::filesystem::remove(board.dir() / "GLEANSET.002");
  ASSERT_EQ(site().status, 0);
  EXPECT_THAT(page("index.html"), testing::HasSubstr("<title>The board</title>"));
  EXPECT_THAT(page("index.html"), testing::HasSubstr("<h1>The board</h1>"));
  EXPECT_THAT(page("list-leechers.html"),
              testing::HasSubstr("<title>The Top Leechers - The board</title>"));
}

TEST_F(Site, AFailedRunLeavesTheOldSiteWhole) {
  SmallDisk disk(board.dir() / "web", "512k");
  ASSERT_TRUE(disk.mounted()) << disk.why_not();
  ASSERT_EQ(site().status, 0);
  std::map<std::string, std::string> before;
  for (const std::string& file : files()) before[file] = page(file);
  ASSERT_FALSE(before.empty());
  // The disk is full: no new file can be whole.
  {
    std::FILE* filler = std::fopen((board.dir() / "web/filler").c_str(), "w");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }
  board.append_log("001", sign_on("Cy", "Cole", "03-15-96") + upload_at("NEWER.ZIP", "11:11"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  const RunResult r = site();
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::HasSubstr("cannot write"));
  std::filesystem::remove(board.dir() / "web/filler");
  std::map<std::string, std::string> after;
  for (const std::string& file : files()) after[file] = page(file);
  EXPECT_EQ(after, before);  // no new copy left behind either
}

}  // namespace
}  // namespace glean::top_test

// gleantop(1) describes what the program takes and answers: every option,
// period and list, every exit status, and the other three programs.
#include <gmock/gmock.h>

#include <regex>

#include "tests/support/temp_dir.h"
#include "tests/top/top_test_support.h"
#include "top/lists.h"

namespace glean {
namespace {

// The page as man shows it: roff's escaped '-' and '\e' as themselves, font
// changes gone.
std::string manual_text() {
  std::string page = file_bytes(std::filesystem::path(GLEAN_SOURCE_DIR) / "doc/gleantop.1");
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  return std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
}

TEST(Manual, NamesEveryOptionPeriodListStatusAndProgram) {
  const std::string page = manual_text();
  // Each option in an entry of OPTIONS (a .TP tag line of its own).
  const size_t options = page.find(".SH OPTIONS");
  ASSERT_NE(options, std::string::npos);
  const std::string entries = page.substr(options, page.find(".SH ", options + 1) - options);
  for (const char* option :
       {"--period", "--since", "--until", "--as-of", "--top", "--node", "--format", "--with-sysop",
        "--with-local", "--out", "--add", "--help", "--version"})
    EXPECT_TRUE(std::regex_search(
        entries, std::regex("\\.TP\\n\\.(B|BI|BR) [^\\n]*" + std::string(option) + "\\b")))
        << option << " has no entry";
  for (const char* period : {"today", "yesterday", "week", "month", "year", "all"})
    EXPECT_TRUE(std::regex_search(page, std::regex("\\.BR? " + std::string(period) + "\\b")))
        << period;
  for (const ListInfo& list : list_infos())
    EXPECT_TRUE(std::regex_search(page, std::regex("\\.BR? " + std::string(list.name) + "\\b")))
        << list.name;
  const std::string statuses = page.substr(page.find(".SH EXIT STATUS"));
  for (const char* status : {"\n0\n", "\n1\n", "\n2\n", "\n3\n", "\n128 + n\n"})
    EXPECT_NE(statuses.find(status), std::string::npos) << status;
  const std::string see_also = page.substr(page.find(".SH SEE ALSO"));
  for (const char* program : {"gleanrol", "gleanset", "gleanview"})
    EXPECT_NE(see_also.find(program), std::string::npos) << program;
}

// How to publish the site with a web server one already runs (a directory it
// serves: nginx's alias, or python3's http.server to try it) and how to post
// new uploads to a chat through --exec with the webhook example (curl): in
// gleantop(1), in each command's --help and in the README.
TEST(Manual, TellsHowToPublishTheSiteAndPostNewUploads) {
  const top_test::Board board;
  const std::string readme = file_bytes(std::filesystem::path(GLEAN_SOURCE_DIR) / "README.md");
  const std::string manual = manual_text();
  const std::string examples = manual.substr(manual.find(".SH EXAMPLES"));
  const std::string help = board.run({"site", "--help"}).out + board.run({"uploads", "--help"}).out;
  for (const auto& [where, text] :
       {std::pair{"README.md", readme}, std::pair{"gleantop(1)", examples},
        std::pair{"--help", help}}) {
    SCOPED_TRACE(where);
    EXPECT_TRUE(std::regex_search(text, std::regex("gleantop site \\S+")));
    EXPECT_TRUE(std::regex_search(text, std::regex("location /\\S*/ \\{ alias \\S+/; \\}")));
    EXPECT_TRUE(std::regex_search(text, std::regex("python3 -m http.server -d \\S+ [0-9]+")));
    EXPECT_TRUE(std::regex_search(
        text, std::regex("uploads --new --mark \\S+[^\\n]*(\\n[^\\n]*)?--exec "
                         "'?/usr/share/glean-roll/examples/post-upload-webhook.sh")));
    EXPECT_THAT(text, testing::HasSubstr("curl"));
  }
}

}  // namespace
}  // namespace glean

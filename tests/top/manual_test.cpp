// gleantop(1) describes what the program takes and answers: every option,
// period and list, every exit status, and the other three programs.
#include <gmock/gmock.h>

#include <regex>

#include "tests/support/temp_dir.h"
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

}  // namespace
}  // namespace glean

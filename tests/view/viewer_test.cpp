// The viewer on a scripted display: what each key shows, the status row,
// several files, and files that cannot be read.
#include "view/viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/window/kit.h"
#include "tests/support/scripted_display.h"
#include "tests/support/temp_dir.h"

namespace glean {
namespace {

constexpr KeyCode kSpace = 0x3920, kN = 0x316E, kP = 0x1970, kQ = 0x1071;

// A display file of `pages` pages, each saying "NAME page N" on its second row.
std::string pages_file(const std::string& name, int pages) {
  std::string text = "@07@@CLS@\r\n";
  for (int p = 1; p <= pages; ++p) {
    text += "@1E@" + name + " page " + std::to_string(p) + "@07@\r\n";
    if (p < pages) text += "@07@@CLS@\r\n@07@@CLS@\r\n";
  }
  return text;
}

struct ViewerRun {
  ScriptedDisplay display;
  int code = -1;
  std::string errors;

  void run(const std::vector<std::string>& files, std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) display.press(k);
    FILE* err = std::tmpfile();
    {
      Kit kit(display, stdout, err);
      code = run_viewer(kit, files);
      kit.finish(code);
    }
    std::rewind(err);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, err)) errors += buffer;
    std::fclose(err);
  }
  // The screen shown while waiting for the i-th key.
  const Screen& before_key(size_t i) const { return display.waits.at(i); }
  static std::string row(const Screen& s, int r) {
    std::string t = s.text(r);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
};

TEST(Viewer, KeysTurnThePagesAndTheLastRowSaysWhere) {
  TempDir dir;
  write_bytes(dir / "BULL99.BBS", pages_file("bull", 3));
  ViewerRun v;
  v.run({dir / "BULL99.BBS"},
        {key::pgdn, kSpace, key::enter, key::pgup, key::home, key::end, key::pgup, kQ});
  EXPECT_EQ(v.code, 0);
  const char* expected[] = {"bull page 1", "bull page 2", "bull page 3", "bull page 3",
                            "bull page 2", "bull page 1", "bull page 3", "bull page 2"};
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ViewerRun::row(v.before_key(i), 1), expected[i]);
  }
  const Screen& first = v.before_key(0);
  EXPECT_EQ(first.at(1, 0), (Cell{'b', 0x1E}));
  const std::string status = ViewerRun::row(first, 24);
  EXPECT_NE(status.find("BULL99.BBS  page 1 of 3"), std::string::npos) << status;
  EXPECT_NE(status.find("PgDn PgUp Home End n p Esc"), std::string::npos) << status;
  EXPECT_EQ(first.at(24, 0).attr, 0x70);
  EXPECT_EQ(first.at(24, 79).attr, 0x70);
  EXPECT_NE(ViewerRun::row(v.before_key(6), 24).find("page 3 of 3"), std::string::npos);
  EXPECT_EQ(v.display.starts, 1);
  EXPECT_EQ(v.display.stops, 1);
}

TEST(Viewer, SeveralFilesOneAfterTheOther) {
  TempDir dir;
  write_bytes(dir / "one", pages_file("one", 2));
  write_bytes(dir / "two", pages_file("two", 2));
  ViewerRun v;
  v.run({dir / "one", dir / "two"},
        {kN, kP, key::pgdn, key::pgdn, key::pgdn, key::pgup, key::pgup, kN, kN, key::esc});
  EXPECT_EQ(v.code, 0);
  const char* expected[] = {"one page 1", "two page 1", "one page 1", "one page 2", "two page 1",
                            "two page 2", "two page 1", "one page 2", "two page 1", "two page 1"};
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ViewerRun::row(v.before_key(i), 1), expected[i]);
  }
  EXPECT_NE(ViewerRun::row(v.before_key(1), 24).find("two  page 1 of 2  (file 2 of 2)"),
            std::string::npos)
      << ViewerRun::row(v.before_key(1), 24);
}

TEST(Viewer, AFileThatCannotBeOpenedIsNamedBeforeTheScreenStarts) {
  TempDir dir;
  write_bytes(dir / "one", "x");
  ViewerRun v;
  v.run({dir / "one", dir / "missing"}, {});
  EXPECT_EQ(v.code, 1);
  EXPECT_EQ(v.errors, "gleanview: " + (dir / "missing") + ": No such file or directory\n");
  EXPECT_EQ(v.display.starts, 0);
  ViewerRun d;
  d.run({dir.path()}, {});
  EXPECT_EQ(d.code, 1);
  EXPECT_EQ(d.errors, "gleanview: " + dir.path() + ": Is a directory\n");
}

TEST(Viewer, AFileWithoutCharactersIsOneBlankPage) {
  TempDir dir;
  for (const char* text : {"", "@70@@CLS@\r\n"}) {
    SCOPED_TRACE(text);
    write_bytes(dir / "e", text);
    ViewerRun v;
    v.run({dir / "e"}, {key::pgdn, key::end, key::esc});
    EXPECT_EQ(v.code, 0) << v.errors;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(ViewerRun::row(v.before_key(i), 0), "");
      EXPECT_NE(ViewerRun::row(v.before_key(i), 24).find("page 1 of 1"), std::string::npos);
    }
  }
}

TEST(Viewer, HostileBytesAreCellsOnTheScreen) {
  TempDir dir;
  write_bytes(dir / "h",
              "\x1b[31mred\x9b"
              "2J\x07");
  ViewerRun v;
  v.run({dir / "h"}, {key::esc});
  const Screen& s = v.before_key(0);
  EXPECT_EQ(s.text(0, 0, 10),
            "\x1b[31mred\x9b"
            "2J");
  EXPECT_EQ(s.at(0, 11).ch, 0x07);
}

TEST(Viewer, BoardMacrosAreMarked) {
  TempDir dir;
  write_bytes(dir / "m", "@0F@Hello @FIRST@, welcome");
  ViewerRun v;
  v.run({dir / "m"}, {key::esc});
  const Screen& s = v.before_key(0);
  EXPECT_EQ(s.at(0, 0).attr, 0x0F);
  EXPECT_EQ(s.at(0, 6).attr, 0x5E);
  EXPECT_EQ(s.at(0, 12).attr, 0x5E);
  EXPECT_EQ(s.at(0, 13), (Cell{',', 0x0F}));
}

}  // namespace
}  // namespace glean

// The viewer on a scripted display: what each key shows, the status row,
// several files, and files that cannot be read.
#include "view/viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "common/window/kit.h"
#include "tests/support/scripted_display.h"
#include "tests/support/temp_dir.h"

namespace glean {
namespace {

constexpr KeyCode kSpace = 0x3920, kN = 0x316E, kP = 0x1970, kQ = 0x1071, kS = 0x1F73;
constexpr std::string_view kHints = "PgDn PgUp Home End \x18\x19 s n p Esc";

// A display file of `pages` pages, each saying "NAME page N" on its second row.
std::string pages_file(const std::string& name, int pages) {
  // The line end after the clear moves the text down to row 1, which is why the tests look for it
  // there and find row 0 blank.
  std::string text = "@07@@CLS@\r\n";
  for (int p = 1; p <= pages; ++p) {
    text += "@1E@" + name + " page " + std::to_string(p) + "@07@\r\n";
    // Two clears in a row come between pages. The screen between them stays empty and must not
    // count as a page: the status row has to say "of 3" for a file made with pages = 3.
    if (p < pages) text += "@07@@CLS@\r\n@07@@CLS@\r\n";
  }
  return text;
}

struct ViewerRun {
  ScriptedDisplay display;
  int code = -1;
  std::string errors;

  void run(const std::vector<std::string>& files, std::initializer_list<KeyCode> keys) {
    run(display, files, keys);
  }
  void run(ScriptedDisplay& shown_on, const std::vector<std::string>& files,
           std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) shown_on.press(k);
    FILE* err = std::tmpfile();
    {
      Kit kit(shown_on, stdout, err);
      try {
        code = run_viewer(kit, files);
      } catch (const ProgramExit& exit) {
        code = exit.code;
      }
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
  EXPECT_TRUE(status.ends_with(kHints)) << status;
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
  // PgDn on the last page of "one" goes on to page 1 of "two", and PgUp from there returns to page
  // 2 of "one", not to its start. The second n in a row finds no further file and stays on "two".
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
  // The first file is readable, yet the missing second one stops the whole run. No keys are
  // scripted, as the viewer must not get as far as waiting for one.
  v.run({dir / "one", dir / "missing"}, {});
  EXPECT_EQ(v.code, 1);
  EXPECT_EQ(v.errors, "gleanview: " + (dir / "missing") + ": No such file or directory\n");
  EXPECT_EQ(v.display.starts, 0);
  // POSIX lets a directory be opened for reading and fails only at the read, so this takes a
  // different path from the missing file.
  ViewerRun d;
  d.run({dir.path()}, {});
  EXPECT_EQ(d.code, 1);
  EXPECT_EQ(d.errors, "gleanview: " + dir.path() + ": Is a directory\n");
}

TEST(Viewer, AFileWithoutCharactersIsOneBlankPage) {
  TempDir dir;
  // The second text has bytes but puts no character on the screen, so it must count as one page
  // just like the empty file.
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
  // A \x escape takes in all hex digits that follow, so the literal is split after \x9b; otherwise
  // the 2 would become part of the escape.
  write_bytes(dir / "h",
              "\x1b[31mred\x9b"
              "2J\x07");
  ViewerRun v;
  v.run({dir / "h"}, {key::esc});
  const Screen& s = v.before_key(0);
  // Columns 0 to 10 hold the first eleven bytes one for one, and the bell byte follows in column
  // 11.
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
  // The colour code takes no cell, so "Hello " fills columns 0 to 5 and @FIRST@ columns 6 to 12.
  // The comma in column 13 must be back in the text's own 0x0F.
  EXPECT_EQ(s.at(0, 0).attr, 0x0F);
  EXPECT_EQ(s.at(0, 6).attr, 0x5E);
  EXPECT_EQ(s.at(0, 12).attr, 0x5E);
  EXPECT_EQ(s.at(0, 13), (Cell{',', 0x0F}));
}

// The status row names the file by its base name, however long its path,
// and a blank always stands between what it says and the key hints.
TEST(Viewer, TheStatusRowShowsTheBaseNameAndKeepsABlankBeforeTheHints) {
  TempDir dir;
  const std::string deep = dir / std::string(60, 'd');
  std::filesystem::create_directories(deep);
  const std::string long_name(40, 'L');
  write_bytes(deep + "/BULL99.BBS", pages_file("bull", 2));
  write_bytes(deep + "/" + long_name, pages_file("long", 1));
  ViewerRun v;
  v.run({deep + "/BULL99.BBS", deep + "/" + long_name}, {kN, key::esc});
  const std::string first = ViewerRun::row(v.before_key(0), 24);
  const std::string said_first = " BULL99.BBS  page 1 of 2  (file 1 of 2)";
  // The row's 80th cell is a blank (left out by row()).
  EXPECT_EQ(first, said_first + std::string(79 - said_first.size() - kHints.size(), ' ') +
                       std::string(kHints));
  const std::string cut = ViewerRun::row(v.before_key(1), 24);
  const std::string said = "  page 1 of 1  (file 2 of 2) " + std::string(kHints);
  ASSERT_TRUE(cut.ends_with(said)) << cut;
  EXPECT_EQ(cut.substr(0, cut.size() - said.size()), " <" + std::string(79 - 2 - said.size(), 'L'))
      << cut;
}

// The status row covers the page's 25th row until a key hides it; on a
// terminal of 24 rows the page shows in 23 rows (24 without the status row),
// and the arrow keys scroll it by a row as far as its last row.
TEST(Viewer, TheStatusRowHidesAndAShortTerminalScrollsByARow) {
  TempDir dir;
  std::string text;
  for (int r = 1; r <= 25; ++r) text += "row " + std::to_string(r) + (r < 25 ? "\r\n" : "");
  write_bytes(dir / "ROWS.BBS", text);
  {
    ViewerRun v;
    v.run({dir / "ROWS.BBS"}, {kS, kS, key::esc});
    EXPECT_NE(ViewerRun::row(v.before_key(0), 24).find("ROWS.BBS"), std::string::npos);
    EXPECT_EQ(ViewerRun::row(v.before_key(1), 24), "row 25");
    EXPECT_EQ(ViewerRun::row(v.before_key(1), 0), "row 1");
    EXPECT_NE(ViewerRun::row(v.before_key(2), 24).find("ROWS.BBS"), std::string::npos);
  }
  struct Step {
    const char* top;     // the screen's first row
    int status_row;      // -1: none
    const char* bottom;  // the last page row shown
  };
  const Step steps[] = {
      {"row 1", 23, "row 23"}, {"row 2", 23, "row 24"}, {"row 3", 23, "row 25"},
      {"row 3", 23, "row 25"}, {"row 2", -1, "row 25"}, {"row 1", -1, "row 24"},
      {"row 1", -1, "row 24"}, {"row 1", 23, "row 23"},
  };
  ScriptedDisplay short_terminal;
  short_terminal.rows = 24;
  ViewerRun v;
  v.run(short_terminal, {dir / "ROWS.BBS"},
        {key::down, key::down, key::down, kS, key::up, key::up, kS, key::esc});
  EXPECT_TRUE(short_terminal.follows_rows);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Screen& s = short_terminal.waits.at(i);
    const Step& step = steps[i];
    EXPECT_EQ(ViewerRun::row(s, 0), step.top);
    const int last_page_row = step.status_row < 0 ? 23 : 22;
    EXPECT_EQ(ViewerRun::row(s, last_page_row), step.bottom);
    if (step.status_row >= 0) {
      EXPECT_NE(ViewerRun::row(s, step.status_row).find("ROWS.BBS"), std::string::npos);
    }
    EXPECT_EQ(ViewerRun::row(s, 24), "");  // not on the terminal
  }
}

// A display whose clock moves on at every look: counting pages takes time.
class TickingDisplay : public ScriptedDisplay {
 public:
  int64_t now_ms() override {
    advance(1);
    return ScriptedDisplay::now_ms();
  }
};

// End counts the pages between looks at the keyboard: a key typed while a
// long file is counted is served at once, Ctrl-C included; with the count
// done End shows the last page.
TEST(Viewer, EndCountsThePagesBetweenKeys) {
  TempDir dir;
  std::string text;
  for (int p = 1; p <= 20000; ++p) text += "page " + std::to_string(p) + "@CLS@";
  write_bytes(dir / "LONG.BBS", text);
  {
    TickingDisplay display;
    ViewerRun v;
    v.run(display, {dir / "LONG.BBS"}, {key::end, key::ctrl_c});
    clear_pending_signal();
    EXPECT_EQ(v.code, 128 + SIGINT);
    const std::string status = ViewerRun::row(display.waits.back(), 24);
    EXPECT_NE(status.find("page 1 of "), std::string::npos) << status;
    EXPECT_NE(status.find("+ "), std::string::npos)
        << "all pages counted before Ctrl-C: " << status;
  }
  TickingDisplay display;
  ViewerRun v;
  display.press(key::end);
  display.press(key::esc, 1);  // not there at the looks between slices
  v.run(display, {dir / "LONG.BBS"}, {});
  EXPECT_EQ(v.code, 0);
  const std::string status = ViewerRun::row(display.waits.back(), 24);
  EXPECT_NE(status.find("page 20000 of 20000 "), std::string::npos) << status;
  EXPECT_EQ(ViewerRun::row(display.waits.back(), 0), "page 20000");
}

// Display files named as the node records hold them: through the drive's
// variable, whatever the letter case; an unmapped drive is named.
TEST(Viewer, DosPathsAreFoundThroughTheDrivesVariable) {
  TempDir dir;
  std::filesystem::create_directories(dir / "c/WC30/DISP");
  write_bytes(dir / "c/WC30/DISP/BULL98.BBS", pages_file("dos", 1));
  setenv("GLEAN_DRIVE_C", (dir / "c").c_str(), 1);
  unsetenv("GLEAN_DRIVE_Q");
  ViewerRun v;
  v.run({"C:\\wc30\\disp\\bull98.bbs"}, {key::esc});
  EXPECT_EQ(v.code, 0) << v.errors;
  EXPECT_EQ(ViewerRun::row(v.before_key(0), 1), "dos page 1");
  EXPECT_TRUE(ViewerRun::row(v.before_key(0), 24).starts_with(" bull98.bbs  page 1 of 1"));
  ViewerRun unmapped;
  unmapped.run({"Q:\\BULL.BBS"}, {});
  EXPECT_EQ(unmapped.code, 1);
  EXPECT_EQ(unmapped.errors,
            "gleanview: Q:\\BULL.BBS: drive Q: is not mapped (set GLEAN_DRIVE_Q)\n");
  unsetenv("GLEAN_DRIVE_C");
}

}  // namespace
}  // namespace glean

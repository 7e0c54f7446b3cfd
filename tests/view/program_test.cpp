// gleanview run in-process: the command line, the exports written through the
// program's entry, PNG pages read back pixel by pixel, and every failure
// named with its file and reason, leaving no half-written output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/scripted_display.h"
#include "tests/support/temp_dir.h"
#include "tests/view/png_pixels.h"
#include "view/gleanview.h"

namespace glean {
namespace {

namespace fs = std::filesystem;

// Runs run_gleanview with files in place of its output streams and compares the exit code, the
// texts and the files it leaves. The gleanview helper does this inside the test process;
// gleanview_with_file_limit forks first, because a file size limit and an ignored signal would
// otherwise stay with the tests that follow. PNG pages are checked in two ways: single pixels
// through read_png where colours matter, whole file bytes where a page must not have changed.
struct ProgramRun {
  // Starts at -1 so that a result never filled in cannot pass for success.
  int code = -1;
  std::string out, err;
};

// gleanview with `args`, its standard output and errors into files.
ProgramRun gleanview(const std::vector<std::string>& args, const std::string& out_path = "") {
  TempDir scratch;
  const std::string out_file = out_path.empty() ? scratch / "stdout" : out_path;
  ProgramRun r;
  FILE* out = std::fopen(out_file.c_str(), "w");
  FILE* err = std::fopen((scratch / "stderr").c_str(), "w");
  ViewEnvironment env;
  env.out_fd = fileno(out);
  env.out = out;
  env.err = err;
  env.has_terminal = [] { return false; };
  env.make_display = [] { return std::make_unique<ScriptedDisplay>(); };
  env.at_terminal = [] { return false; };
  r.code = run_gleanview(args, env);
  std::fclose(out);
  std::fclose(err);
  if (out_path.empty()) r.out = file_bytes(out_file);  // "/dev/full" reads as endless zeros
  r.err = file_bytes(scratch / "stderr");
  return r;
}

// The same, in a child process whose files may grow to `limit` bytes at most
// (a full disk, as far as the program can tell).
int gleanview_with_file_limit(const std::vector<std::string>& args, const std::string& out_path,
                              rlim_t limit, std::string& err_text) {
  const std::string err_path = out_path + ".err";
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    FILE* out = std::fopen(out_path.c_str(), "w");
    FILE* err = std::fopen(err_path.c_str(), "w");
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    ViewEnvironment env{fileno(out), out, err, [] { return false; }, nullptr, [] { return false; }};
    const int code = run_gleanview(args, env);
    std::fflush(err);
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  err_text = file_bytes(err_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A directory is iterated in no particular order, so the names are sorted to compare with a fixed
// list. Files of any name count, so a leftover temporary file would show as well.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Program, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  };
  const Case cases[] = {
      {{}, 2, "gleanview: no display file named\nTry 'gleanview --help'.\n"},
      {{"--bogus", "f"}, 2, "gleanview: unknown option --bogus\nTry 'gleanview --help'.\n"},
      {{"--ansi", "--html", "f"},
       2,
       "gleanview: choose one of --ansi, --utf8, --html and --png\nTry 'gleanview --help'.\n"},
      {{"--png"}, 2, "gleanview: --png needs a directory\nTry 'gleanview --help'.\n"},
      {{"--png", "BULL98.BBS"},
       2,
       "gleanview: --png needs a directory, then the display file: --png DIR FILE\n"
       "Try 'gleanview --help'.\n"},
      // The backslashes of an unquoted DOS path, taken by the shell.
      {{"C:WC30DISPBULL98.BBS"},
       2,
       "gleanview: C:WC30DISPBULL98.BBS: a drive with no backslash after it (the shell took the "
       "backslashes of an unquoted DOS path): quote it with its backslashes, as in "
       "'C:\\DIR\\NAME'\n"
       "Try 'gleanview --help'.\n"},
      {{"--png", "c:PAGES", "B.BBS"},
       2,
       "gleanview: c:PAGES: a drive with no backslash after it (the shell took the backslashes of "
       "an unquoted DOS path): quote it with its backslashes, as in 'c:\\DIR\\NAME'\n"
       "Try 'gleanview --help'.\n"},
      {{"--html", "a", "b"},
       2,
       "gleanview: an export takes one display file\nTry 'gleanview --help'.\n"},
      {{"f"},
       1,
       "gleanview: viewing needs a terminal; --ansi, --utf8, --html or --png write the file "
       "instead\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProgramRun r = gleanview(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  const ProgramRun help = gleanview({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: gleanview [--ice] FILE...")) << help.out;
  const ProgramRun version = gleanview({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.out.starts_with("gleanview (Glean Roll) ")) << version.out;
}

TEST(Program, ExportsWriteToStandardOutput) {
  TempDir dir;
  write_bytes(dir / "B.BBS", "@07@@CLS@\r\n@1F@Hi@07@\r\n");
  const ProgramRun ansi = gleanview({"--ansi", dir / "B.BBS"});
  EXPECT_EQ(ansi.code, 0);
  // @07@ becomes the first sequence, @CLS@ the clear and the cursor home, and @1F@ bold white on
  // blue (1;37;44). The CR LF pairs stay as they are.
  EXPECT_EQ(ansi.out, "\x1b[0;37;40m\x1b[2J\x1b[H\r\n\x1b[0;1;37;44mHi\x1b[0;37;40m\r\n");
  const ProgramRun utf8 = gleanview({"--utf8", "--", dir / "B.BBS"});
  EXPECT_EQ(utf8.code, 0);
  // The UTF-8 form differs in two ways: line ends are a bare LF, and a final reset gives the shell
  // its own colours back.
  EXPECT_EQ(utf8.out, "\x1b[0;37;40m\x1b[2J\x1b[H\n\x1b[0;1;37;44mHi\x1b[0;37;40m\n\x1b[0m");
  const ProgramRun html = gleanview({"--html", dir / "B.BBS"});
  EXPECT_EQ(html.code, 0);
  EXPECT_NE(html.out.find("<title>B.BBS</title>"), std::string::npos);
  EXPECT_TRUE(html.out.ends_with("</html>\n"));
}

// A display file given as a pipe or FIFO (`gleanview --utf8 <(cat F)`) is
// read as a stream: each export is the one of the same bytes in a file. The
// viewer, which pages back, refuses it and says what to do instead.
TEST(Program, ExportsReadAPipeAsAStream) {
  TempDir dir;
  // Longer than a pipe holds and than the reader's block, with codes across.
  std::string text;
  for (int row = 0; text.size() < 600000; ++row)
    text += "@0" + std::string(1, "123456789ABCDEF"[row % 15]) + "@row " + std::to_string(row) +
            " \xb0\xb1\xb2 \x1b[1;3" + std::to_string(row % 8) + "mcode@07@\r\n";
  fs::create_directories(dir / "file");
  fs::create_directories(dir / "fifo");
  write_bytes(dir / "file/B.BBS", text);
  ASSERT_EQ(mkfifo((dir / "fifo/B.BBS").c_str(), 0600), 0);
  // Each run of the FIFO gets its bytes from a writer of its own, which a
  // reader that stops early ends with EPIPE (not SIGPIPE, for this process).
  const auto old_pipe_action = std::signal(SIGPIPE, SIG_IGN);
  const auto from_fifo = [&](const std::vector<std::string>& args, std::string_view text) {
    std::thread writer([&] {
      const int fd = ::open((dir / "fifo/B.BBS").c_str(), O_WRONLY);
      for (size_t at = 0; fd >= 0 && at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      if (fd >= 0) ::close(fd);
    });
    ProgramRun r = gleanview(args);
    writer.join();
    return r;
  };
  for (const char* mode : {"--ansi", "--utf8", "--html"}) {
    SCOPED_TRACE(mode);
    const ProgramRun file = gleanview({mode, dir / "file/B.BBS"});
    const ProgramRun fifo = from_fifo({mode, dir / "fifo/B.BBS"}, text);
    EXPECT_EQ(fifo.code, 0) << fifo.err;
    EXPECT_EQ(fifo.err, "");
    EXPECT_TRUE(fifo.out == file.out)
        << fifo.out.size() << " bytes, from a file " << file.out.size();
  }
  // PNG pages are slow to make: fewer of them, from more bytes than a pipe holds.
  const std::string_view some = std::string_view(text).substr(0, 100000);
  write_bytes(dir / "file/B.BBS", some);
  const ProgramRun file_png = gleanview({"--png", dir / "file/pages", dir / "file/B.BBS"});
  const ProgramRun fifo_png = from_fifo({"--png", dir / "fifo/pages", dir / "fifo/B.BBS"}, some);
  EXPECT_EQ(fifo_png.code, 0) << fifo_png.err;
  ASSERT_EQ(names_in(dir / "fifo/pages"), names_in(dir / "file/pages"));
  for (const std::string& name : names_in(dir / "file/pages"))
    EXPECT_TRUE(file_bytes(dir / ("fifo/pages/" + name)) ==
                file_bytes(dir / ("file/pages/" + name)))
        << name;

  FILE* err = std::tmpfile();
  ViewEnvironment env;
  env.out = stdout;
  env.err = err;
  env.has_terminal = [] { return true; };
  env.make_display = [] { return std::make_unique<ScriptedDisplay>(); };
  env.at_terminal = [] { return true; };
  std::thread writer([&] {
    const int fd = ::open((dir / "fifo/B.BBS").c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
  });
  EXPECT_EQ(run_gleanview({dir / "fifo/B.BBS"}, env), 1);
  writer.join();
  std::rewind(err);
  std::string said(512, '\0');
  said.resize(std::fread(said.data(), 1, said.size(), err));
  std::fclose(err);
  EXPECT_EQ(said, "gleanview: " + (dir / "fifo/B.BBS") +
                      ": a pipe or FIFO cannot be viewed (its pages cannot be read again): save it "
                      "to a file first, or write it with --ansi, --utf8, --html or --png\n");
  std::signal(SIGPIPE, old_pipe_action);
}

TEST(Program, UnreadableFilesAndFullOutputsAreNamed) {
  TempDir dir;
  for (const char* mode : {"--ansi", "--utf8", "--html"}) {
    SCOPED_TRACE(mode);
    const ProgramRun missing = gleanview({mode, dir / "NOPE.BBS"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "gleanview: " + (dir / "NOPE.BBS") + ": No such file or directory\n");
    const ProgramRun directory = gleanview({mode, dir.path()});
    EXPECT_EQ(directory.code, 1);
    EXPECT_EQ(directory.err, "gleanview: " + dir.path() + ": Is a directory\n");
  }
  // A name that would be an escape sequence is shown safely.
  const ProgramRun hostile = gleanview({"--ansi", dir / "\x1b[2J\x9b"
                                                        "31m.BBS"});
  // ESC and the single byte 0x9B, a C1 control, each become U+FFFD (EF BF BD in UTF-8). The
  // printable rest of the name stays readable.
  EXPECT_EQ(hostile.err, "gleanview: " +
                             (dir / "\xef\xbf\xbd[2J\xef\xbf\xbd"
                                    "31m.BBS") +
                             ": No such file or directory\n");
  write_bytes(dir / "B.BBS", std::string(100000, 'x'));
  // /dev/full can be opened, but writes to it fail with ENOSPC, which gives a full disk without
  // filling one.
  const ProgramRun full = gleanview({"--html", dir / "B.BBS"}, "/dev/full");
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.err, "gleanview: standard output: No space left on device\n");
}

TEST(Program, PngPagesShowTheCellsInPcColours) {
  TempDir dir;
  std::string text = "@07@@CLS@\r\n";
  text += "@1F@" + std::string(10, '\xdb') + "@07@\r\n";  // row 1: white blocks on blue
  text += "@4E@          @07@\r\n";                       // row 2: red background
  text += "@9E@          @07@\r\n";                       // row 3: blinking blue (bright with ice)
  text += "@07@@CLS@\r\n@07@@CLS@\r\n@2A@second page\r\n";
  write_bytes(dir / "B.BBS", text);
  // Neither pages nor pages/new exists yet, so the program has to create both levels.
  const ProgramRun r = gleanview({"--png", dir / "pages/new", dir / "B.BBS"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(names_in(dir / "pages/new"), (std::vector<std::string>{"page-01.png", "page-02.png"}));
  const view_test::Picture p = view_test::read_png(dir / "pages/new/page-01.png");
  // 80 columns of 8 pixels and 25 rows of 16.
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 400);
  EXPECT_EQ(p.cell(0, 0), 0x000000u);
  // The block glyph covers its cell, so the middle pixel has the foreground colour. In the blank
  // cells of rows 2 and 3 the same pixel shows the background.
  EXPECT_EQ(p.cell(1, 0), 0xFFFFFFu);
  EXPECT_EQ(p.cell(1, 9), 0xFFFFFFu);
  EXPECT_EQ(p.cell(1, 10), 0x000000u);
  EXPECT_EQ(p.cell(2, 5), 0xAA0000u);
  // 0x9E has background 9. Without ice its top bit means blinking and leaves 1, blue 0000AA; with
  // ice it is colour 9, 5555FF, as checked at the end.
  EXPECT_EQ(p.cell(3, 5), 0x0000AAu);
  EXPECT_EQ(p.cell(24, 79), 0x000000u);
  const view_test::Picture second = view_test::read_png(dir / "pages/new/page-02.png");
  EXPECT_EQ(second.cell(1, 6), 0x00AA00u);  // the blank in "second page"

  const ProgramRun ice = gleanview({"--ice", "--png", dir / "ice", dir / "B.BBS"});
  ASSERT_EQ(ice.code, 0) << ice.err;
  EXPECT_EQ(view_test::read_png(dir / "ice/page-01.png").cell(3, 5), 0x5555FFu);
}

TEST(Program, PngPagesReplaceAnEarlierRunWhole) {
  TempDir dir;
  write_bytes(dir / "three", "a@CLS@b@CLS@c");
  write_bytes(dir / "one", "only");
  ASSERT_EQ(gleanview({"--png", dir / "out", dir / "three"}).code, 0);
  ASSERT_EQ(names_in(dir / "out").size(), 3u);
  // Pages of the longer earlier run would read as pages of this file.
  ASSERT_EQ(gleanview({"--png", dir / "out", dir / "one"}).code, 0);
  EXPECT_EQ(names_in(dir / "out"), (std::vector<std::string>{"page-01.png"}));
}

TEST(Program, PngFailuresLeaveNoHalfWrittenPage) {
  TempDir dir;
  write_bytes(dir / "B.BBS", "a@CLS@b@CLS@c");
  write_bytes(dir / "file", "x");
  // The parent of the wanted directory is a regular file, so creating it fails with ENOTDIR.
  const ProgramRun not_a_dir = gleanview({"--png", dir / "file/sub", dir / "B.BBS"});
  EXPECT_EQ(not_a_dir.code, 1);
  EXPECT_EQ(not_a_dir.err, "gleanview: " + (dir / "file/sub") + ": Not a directory\n");

  // A short first page and a long second one: room for a first page but not a second.
  std::string second;
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 79; ++c) {
      // One coloured character as a C string: for r = 1, c = 2 it is "@3E@#". Background and glyph
      // change from cell to cell, which keeps the PNG from compressing well.
      const char code[] = {'@', "0123456789ABCDEF"[(r + c) % 16],      'E',
                           '@', static_cast<char>('!' + (r * c) % 90), '\0'};
      second += code;
    }
  write_bytes(dir / "B.BBS", "a@CLS@" + second);
  ASSERT_EQ(gleanview({"--png", dir / "out", dir / "B.BBS"}).code, 0);
  const std::string first_before = file_bytes(dir / "out/page-01.png");
  const std::string second_before = file_bytes(dir / "out/page-02.png");
  // The limit used below is the first page's size plus 500, so the second page must be larger by
  // clearly more than that.
  ASSERT_GT(second_before.size(), first_before.size() + 1000);
  // Both pages differ from the earlier run, so a page replaced in spite of the failure would show
  // in its bytes.
  write_bytes(dir / "B.BBS", "b@CLS@" + second + "!");
  std::string err;
  const int code = gleanview_with_file_limit({"--png", dir / "out", dir / "B.BBS"}, dir / "stdout",
                                             first_before.size() + 500, err);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "gleanview: " + (dir / "out/page-02.png") + ": File too large\n");
  EXPECT_EQ(names_in(dir / "out"), (std::vector<std::string>{"page-01.png", "page-02.png"}));
  // The new first page fits the limit, yet the old one must still be there: a run that fails on
  // page 2 replaces neither page.
  EXPECT_EQ(file_bytes(dir / "out/page-01.png"), first_before);
  EXPECT_EQ(file_bytes(dir / "out/page-02.png"), second_before);

  // The 1896 coloured characters alone need more than 1000 bytes of HTML. err is overwritten by
  // the call, so nothing of the PNG run is left in it.
  const int html = gleanview_with_file_limit({"--html", dir / "B.BBS"}, dir / "html", 1000, err);
  EXPECT_EQ(html, 1);
  EXPECT_EQ(err, "gleanview: standard output: File too large\n");
}

// Pages are numbered to the width of their count, so that the names sort as
// the pages do; a run with another width leaves none of the earlier names.
TEST(Program, PngPagesAreNumberedToTheWidthOfTheirCount) {
  TempDir dir;
  std::string text = "1";
  for (int p = 2; p <= 100; ++p) text += "@CLS@" + std::to_string(p);
  write_bytes(dir / "HUNDRED.BBS", text);
  write_bytes(dir / "THREE.BBS", "a@CLS@b@CLS@c");
  ASSERT_EQ(gleanview({"--png", dir / "out", dir / "HUNDRED.BBS"}).code, 0);
  const std::vector<std::string> hundred = names_in(dir / "out");
  ASSERT_EQ(hundred.size(), 100u);
  EXPECT_EQ(hundred.front(), "page-001.png");
  EXPECT_EQ(hundred[9], "page-010.png");
  EXPECT_EQ(hundred.back(), "page-100.png");
  ASSERT_EQ(gleanview({"--png", dir / "out", dir / "THREE.BBS"}).code, 0);
  EXPECT_EQ(names_in(dir / "out"),
            (std::vector<std::string>{"page-01.png", "page-02.png", "page-03.png"}));
}

// DOS paths as the node records hold them, through the drive's variable and
// whatever the letter case; an unmapped drive is named with the variable to set.
TEST(Program, DisplayFilesAndDirectoriesMayBeDosPaths) {
  TempDir dir;
  fs::create_directories(dir / "c/WC30/DISP");
  write_bytes(dir / "c/WC30/DISP/BULL98.BBS", "@1F@Hi");
  setenv("GLEAN_DRIVE_C", (dir / "c").c_str(), 1);
  unsetenv("GLEAN_DRIVE_Q");
  const ProgramRun ansi = gleanview({"--ansi", "C:\\wc30\\Disp\\bull98.bbs"});
  EXPECT_EQ(ansi.code, 0) << ansi.err;
  EXPECT_EQ(ansi.out, "\x1b[0;1;37;44mHi");
  const ProgramRun html = gleanview({"--html", "C:\\WC30\\DISP\\BULL98.BBS"});
  EXPECT_NE(html.out.find("<title>BULL98.BBS</title>"), std::string::npos);
  const ProgramRun png = gleanview({"--png", "C:\\WC30\\WEB", "C:\\WC30\\DISP\\BULL98.BBS"});
  EXPECT_EQ(png.code, 0) << png.err;
  EXPECT_EQ(names_in(dir / "c/WC30/WEB"), (std::vector<std::string>{"page-01.png"}));
  const ProgramRun unmapped = gleanview({"--utf8", "Q:\\BULL.BBS"});
  EXPECT_EQ(unmapped.code, 1);
  EXPECT_EQ(unmapped.err, "gleanview: Q:\\BULL.BBS: drive Q: is not mapped (set GLEAN_DRIVE_Q)\n");
  const ProgramRun no_dir = gleanview({"--png", "Q:\\WEB", "C:\\WC30\\DISP\\BULL98.BBS"});
  EXPECT_EQ(no_dir.code, 1);
  EXPECT_EQ(no_dir.err, "gleanview: Q:\\WEB: drive Q: is not mapped (set GLEAN_DRIVE_Q)\n");
  unsetenv("GLEAN_DRIVE_C");
}

// At a terminal on which the viewer cannot draw, the message names TERM and
// what it is set to.
TEST(Program, ViewingNamesTermWhenItCannotDrawOnTheTerminal) {
  TempDir dir;
  write_bytes(dir / "B.BBS", "x");
  const char* old = std::getenv("TERM");
  const std::string saved = old ? old : "";
  const std::string fix =
      ": set TERM to the terminal's type (TERM=xterm-256color, say) to view; --ansi, --utf8, "
      "--html or --png write the file instead\n";
  struct Case {
    const char* term;  // nullptr: not set
    bool has_description;
    std::string said;
  };
  const Case cases[] = {
      {nullptr, false, "gleanview: TERM is not set, so the screen cannot be drawn" + fix},
      {"", false, "gleanview: TERM is not set, so the screen cannot be drawn" + fix},
      {"dumb", false, "gleanview: TERM=dumb: a terminal without a screen to draw on" + fix},
      {"nosuch\x1b[2J", true,
       "gleanview: TERM=nosuch\xef\xbf\xbd[2J: no description of this terminal (terminfo)" + fix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "(unset)");
    if (c.term)
      setenv("TERM", c.term, 1);
    else
      unsetenv("TERM");
    FILE* err = std::tmpfile();
    ViewEnvironment env;
    env.out = stdout;
    env.err = err;
    // As main has it: a TERM that is set and not dumb passes, and its display
    // is the headless one when terminfo has no such terminal.
    env.has_terminal = [&] { return c.has_description; };
    env.make_display = [] { return std::make_unique<ScriptedDisplay>(false); };
    env.at_terminal = [] { return true; };
    EXPECT_EQ(run_gleanview({dir / "B.BBS"}, env), 1);
    std::rewind(err);
    std::string said(512, '\0');
    said.resize(std::fread(said.data(), 1, said.size(), err));
    std::fclose(err);
    EXPECT_EQ(said, c.said);
  }
  setenv("TERM", saved.c_str(), 1);
  if (!old) unsetenv("TERM");
}

}  // namespace
}  // namespace glean

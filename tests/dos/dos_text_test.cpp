#include "common/dos/dos_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/xorshift.h"

namespace glean {
namespace {

std::vector<std::string> read_lines(std::string_view bytes, size_t block = 64) {
  TempDir dir;
  write_bytes(dir / "log", bytes);
  UniqueFd fd(open((dir / "log").c_str(), O_RDONLY));
  DosLineReader reader(fd.get(), block);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  EXPECT_EQ(reader.error(), 0);
  return lines;
}

// What a DOS program read in text mode with fgets into 500 bytes: CR LF
// becomes LF, 0x1A ends the file, pieces of at most 499 characters.
std::vector<std::string> reference_lines(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size() && bytes[i] != 0x1A; ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  std::vector<std::string> lines;
  std::string piece;
  for (char c : text) {
    piece += c;
    if (c == '\n' || piece.size() == 499) {
      lines.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) lines.push_back(piece);
  return lines;
}

TEST(DosLineReaderTest, TextModeLines) {
  const std::string x499(499, 'x'), x498(498, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF and LF ends", "one\r\ntwo\nthree\r\n", {"one\n", "two\n", "three\n"}},
      {"a CR not before LF stays", "a\rb\r\r\nc\r", {"a\rb\r\n", "c\r"}},
      {"0x1A ends the file",
       "a\nb\x1A"
       "c\n",
       {"a\n", "b"}},
      {"0x1A at the start",
       "\x1A"
       "a\n",
       {}},
      {"empty file", "", {}},
      {"empty lines", "\n\r\n\n", {"\n", "\n", "\n"}},
      {"last line without LF", "a\nlast", {"a\n", "last"}},
      {"1000 characters are three records",
       std::string(1000, 'y') + "\n",
       {std::string(499, 'y'), std::string(499, 'y'), "yy\n"}},
      {"499 characters and CR LF", x499 + "\r\n", {x499, "\n"}},
      {"498 characters and CR LF fit", x498 + "\r\nz\n", {x498 + "\n", "z\n"}},
      {"NUL bytes are kept", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_lines(c.bytes), c.lines);
    EXPECT_EQ(reference_lines(c.bytes), c.lines) << "the reference agrees";
  }
}

// Long random text across many block reads: CR LF pairs split between two
// reads, lines longer than a piece, 0x1A far into the file.
TEST(DosLineReaderTest, MatchesTheReferenceAcrossBlocks) {
  XorShift next(12345);
  for (int round = 0; round < 20; ++round) {
    std::string bytes;
    while (bytes.size() < 40000) {
      const size_t length = next() % 7 == 0 ? next() % 1300 : next() % 90;
      for (size_t i = 0; i < length; ++i) bytes += next() % 13 == 0 ? '\r' : 'a' + next() % 26;
      bytes += next() % 3 ? "\r\n" : "\n";
    }
    if (round % 4 == 3) bytes[30000 + round] = 0x1A;
    if (round % 5 == 1) bytes += "last line without an end";
    SCOPED_TRACE(round);
    EXPECT_EQ(read_lines(bytes, 1 + round * 700), reference_lines(bytes));
  }
}

// The watched pairs: a line that holds one is always told so; a line without
// one (that is not a piece of a longer line) never is.
TEST(DosLineReaderTest, WatchedPairsAreFoundInTheirLines) {
  XorShift next(4242);
  const std::string pairs = "lyDaFibp";
  std::string bytes;
  while (bytes.size() < 60000) {
    const size_t length = next() % 11 == 0 ? next() % 1100 : next() % 100;
    for (size_t i = 0; i < length; ++i) bytes += "lyDaFibpx "[next() % 10];
    bytes += next() % 2 ? "\r\n" : "\n";
  }
  TempDir dir;
  write_bytes(dir / "log", bytes);
  UniqueFd fd(open((dir / "log").c_str(), O_RDONLY));
  DosLineReader reader(fd.get(), 3000);
  reader.watch_pairs(pairs);
  std::string_view line;
  int marked = 0;
  while (reader.next(line)) {
    bool holds = false;
    for (size_t j = 0; j < pairs.size(); j += 2)
      holds |= line.find(pairs.substr(j, 2)) != std::string_view::npos;
    if (line.size() < DosLineReader::kMaxLine) {
      EXPECT_EQ(reader.has_pair(line), holds) << line;
    } else if (holds) {
      EXPECT_TRUE(reader.has_pair(line)) << line;
    }
    marked += holds;
  }
  EXPECT_GT(marked, 100);
}

// Passing over the lines without a pair hands out exactly the lines that
// next() and has_pair() would, and counts every piece passed over: long lines,
// CR LF and LF, empty lines, a last line without its end, small blocks.
TEST(DosLineReaderTest, NextWatchedPassesOverExactlyTheLinesWithoutAPair) {
  XorShift next(99);
  const std::string pairs = "lyDaFibp";
  for (int round = 0; round < 8; ++round) {
    std::string bytes;
    while (bytes.size() < 40000) {
      const size_t length = next() % 13 == 0 ? 490 + next() % 30 : next() % 90;
      const char* alphabet = next() % 2 ? "lyDaFibpxx  " : "xxxxxxxxxyax    ";
      for (size_t i = 0; i < length; ++i) bytes += alphabet[next() % 12];
      bytes += next() % 2 ? "\r\n" : "\n";
    }
    if (round % 2) bytes += "Fi, no line end";
    TempDir dir;
    write_bytes(dir / "log", bytes);
    UniqueFd a(open((dir / "log").c_str(), O_RDONLY));
    UniqueFd b(open((dir / "log").c_str(), O_RDONLY));
    const size_t block = round < 4 ? 2100 + 333 * round : DosLineReader::kDefaultBlock;
    DosLineReader each(a.get(), block), watched(b.get(), block);
    each.watch_pairs(pairs);
    watched.watch_pairs(pairs);
    std::string_view line, found;
    uint64_t expected_passed = 0, passed = 0, lines = 0, plain = 0;
    while (each.next(line)) {
      ++lines;
      if (!each.has_pair(line)) {
        ++expected_passed;
        ++plain;
        continue;
      }
      ASSERT_TRUE(watched.next_watched(found, passed));
      ASSERT_EQ(found, line);
      ASSERT_EQ(passed, expected_passed);
      expected_passed = 0;
    }
    EXPECT_FALSE(watched.next_watched(found, passed));
    EXPECT_EQ(passed, expected_passed);
    EXPECT_GT(plain, lines / 4);
    EXPECT_GT(lines - plain, lines / 4);
  }
}

TEST(DosLineReaderTest, ToldWhetherANulWasSeen) {
  for (const auto& [bytes, nul] : std::vector<std::pair<std::string, bool>>{
           {"abc\n", false}, {std::string("a\0\n", 3), true}}) {
    TempDir dir;
    write_bytes(dir / "log", bytes);
    UniqueFd fd(open((dir / "log").c_str(), O_RDONLY));
    DosLineReader reader(fd.get());
    std::string_view line;
    while (reader.next(line)) {
    }
    EXPECT_EQ(reader.seen_nul(), nul);
  }
}

TEST(DosLineReaderTest, ReadErrorEndsTheFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "d");
  UniqueFd fd(open((dir / "d").c_str(), O_RDONLY));
  DosLineReader reader(fd.get());
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(reader.error(), EISDIR);
}

struct DosLineWriterTest : ::testing::Test {
  TempDir dir;
  std::string path = dir / "out.txt";
  DosLineWriter open_writer(int flags = O_WRONLY | O_CREAT | O_APPEND) {
    return DosLineWriter(UniqueFd(open(path.c_str(), flags, 0644)), path);
  }
};

TEST_F(DosLineWriterTest, LinesEndInCrLf) {
  DosLineWriter writer = open_writer();
  EXPECT_TRUE(writer.write("one\n"));
  EXPECT_TRUE(writer.write("two\nthree\n"));
  EXPECT_TRUE(writer.write("\n"));
  EXPECT_TRUE(writer.write("cr\r\n"));
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(file_bytes(path), "one\r\ntwo\r\nthree\r\n\r\ncr\r\r\n");
}

TEST_F(DosLineWriterTest, FirstLineAtOnceThenWholeLinesGathered) {
  DosLineWriter writer = open_writer();
  writer.write("first\n");
  EXPECT_EQ(file_bytes(path), "first\r\n") << "a file that takes no data shows on the first line";
  writer.write("second\n");
  writer.write("third\n");
  EXPECT_EQ(file_bytes(path), "first\r\n");
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(file_bytes(path), "first\r\nsecond\r\nthird\r\n");
}

TEST_F(DosLineWriterTest, EveryWriteHoldsWholeLines) {
  // A small buffer: the writer must hand over what it holds before a line
  // that does not fit, and a line longer than the buffer in one write.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UniqueFd read_end(fds[0]);
  DosLineWriter writer(UniqueFd(fds[1]), "pipe", 32);
  const std::string lines[] = {"probe\n", "aaaaaaaaaa\n", "bbbbbbbbbb\n",
                               std::string(100, 'c') + "\n", "dd\n"};
  for (const std::string& line : lines) ASSERT_TRUE(writer.write(line));
  ASSERT_TRUE(writer.close());
  std::vector<std::string> chunks;
  char buffer[1024];
  ssize_t n;
  while ((n = read(read_end.get(), buffer, sizeof buffer)) > 0) chunks.emplace_back(buffer, n);
  std::string all;
  for (const std::string& chunk : chunks) {
    ASSERT_GE(chunk.size(), 2u);
    EXPECT_EQ(chunk.substr(chunk.size() - 2), "\r\n") << "every write ends a line";
    all += chunk;
  }
  EXPECT_EQ(all, "probe\r\naaaaaaaaaa\r\nbbbbbbbbbb\r\n" + std::string(100, 'c') + "\r\ndd\r\n");
}

TEST_F(DosLineWriterTest, FailureIsReportedAndSticks) {
  DosLineWriter writer(UniqueFd(open("/dev/full", O_WRONLY)), "/dev/full");
  ASSERT_TRUE(writer.is_open());
  EXPECT_FALSE(writer.write("line\n"));
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.error(), ENOSPC);
  EXPECT_FALSE(writer.write("next\n"));
  EXPECT_EQ(writer.line_room(10), nullptr) << "no room in a failed writer";
  EXPECT_FALSE(writer.close());
  EXPECT_EQ(writer.error(), ENOSPC);
}

TEST_F(DosLineWriterTest, ALineMadeInPlaceIsTakenAsWriteLineTakesIt) {
  DosLineWriter writer = open_writer();
  char* room = writer.line_room(16);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "first and scrap", 15);
  EXPECT_TRUE(writer.commit_line(5));
  EXPECT_EQ(file_bytes(path), "first\r\n") << "the first line goes to the kernel at once";
  EXPECT_EQ(writer.accepted(), 7u);
  room = writer.line_room(8);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "second", 6);
  EXPECT_TRUE(writer.commit_line(6));
  EXPECT_EQ(file_bytes(path), "first\r\n") << "then gathered";
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(file_bytes(path), "first\r\nsecond\r\n");
}

TEST_F(DosLineWriterTest, FailureAfterTheFirstLineShowsAtFlush) {
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UniqueFd read_end(fds[0]);
  DosLineWriter writer(UniqueFd(fds[1]), "pipe");
  EXPECT_TRUE(writer.write("first\n"));
  read_end.close();
  EXPECT_TRUE(writer.write("gathered\n")) << "not yet handed to the kernel";
  EXPECT_FALSE(writer.flush());
  EXPECT_EQ(writer.error(), EPIPE);
  EXPECT_FALSE(writer.write("more\n"));
  EXPECT_FALSE(writer.close());
}

// Many fillings of a small buffer, lines given all three ways (made in place
// with scratch bytes behind them) and lines longer than the buffer: the same
// bytes in the same order, and a flush puts them all in the file.
TEST_F(DosLineWriterTest, ManyBuffersWriteTheSameBytesInOrder) {
  DosLineWriter writer(UniqueFd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)), path, 64);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(i % 97, 'x');
    if (i % 3 == 0) {
      ASSERT_TRUE(writer.write(line + "\n"));
    } else if (i % 3 == 1) {
      ASSERT_TRUE(writer.write_line(line));
    } else if (char* room = writer.line_room(line.size() + 4)) {
      std::memcpy(room, (line + "\n\n\n\n").data(), line.size() + 4);
      ASSERT_TRUE(writer.commit_line(line.size()));
    } else {
      ASSERT_GT(line.size() + 6, 64u) << "only a line too long for the buffer has no room";
      ASSERT_TRUE(writer.write_line(line));
    }
    expected += line + "\r\n";
    if (i % 1000 == 999) {
      ASSERT_TRUE(writer.flush());
      EXPECT_EQ(file_bytes(path), expected);
    }
  }
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(file_bytes(path), expected);
}

// A buffer's write fails part way (the file-size limit, with SIGXFSZ
// ignored): the append or the close reports it, the writer takes nothing
// more, and the file ends with a whole line.
TEST_F(DosLineWriterTest, FailurePartWayIsReportedAndCutToWholeLines) {
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = before;
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  bool refused = false;
  uint64_t in_file = 0;
  {
    DosLineWriter writer(UniqueFd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)), path,
                         256);
    for (int i = 0; i < 1000 && !refused; ++i)
      refused = !writer.write_line("a line of the import file");
    EXPECT_FALSE(writer.close());
    EXPECT_EQ(writer.error(), EFBIG);
    EXPECT_FALSE(writer.write_line("after the failure"));
    in_file = writer.in_file();
  }
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(refused) << "an append after the failed write is refused";
  // The part of a line the failed write made is cut off again, and the
  // writer counts exactly what is in the file.
  const std::string bytes = file_bytes(path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.size() % std::string("a line of the import file\r\n").size(), 0u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_EQ(in_file, bytes.size());
}

TEST(DosLineWriterWithoutFileTest, TakesNothing) {
  DosLineWriter closed;
  EXPECT_FALSE(closed.write("x\n"));
  EXPECT_TRUE(closed.close()) << "nothing was lost at close";
}

}  // namespace
}  // namespace glean

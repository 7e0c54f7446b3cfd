// `gleantop uploads --new --mark NAME`: each upload handed on once, the mark
// moved only after a delivery, a failed or hung command repeating its upload
// next time, runs with one mark at once never both handing on one upload;
// and the new-uploads list.
#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "tests/top/top_test_support.h"

namespace glean::top_test {
namespace {

// The log line holds a time and no date, so an upload takes its day from the sign_on that stands
// before it in the log.
std::string upload_at(std::string_view file, std::string_view time) {
  return std::string(time) + " * File [" + std::string(file) +
         "] UPLOADED via Ymodem in 2:13 (CPS = 228)\r\n";
}

// Empty text gives no lines, and a final newline adds no empty one, so a run that printed nothing
// compares as an empty list.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of "key" in a JSON line of show's or uploads' form.
std::string json_field(const std::string& line, const std::string& key) {
  // The key is matched with its quotes, the colon and one space, so "id" cannot match inside a
  // longer key. A missing key gives an empty string, which the comparisons then show as a failure.
  const size_t at = line.find("\"" + key + "\": ");
  if (at == std::string::npos) return {};
  // The 4 is the two quotes, the colon and the space: for id, the value starts 2 + 4 = 6
  // characters after the match.
  size_t from = at + key.size() + 4;
  if (line[from] == '"') {
    // Escapes are not undone: the value ends at the next quote, so this suits only values without
    // an escaped one.
    const size_t end = line.find('"', from + 1);
    return line.substr(from + 1, end - from - 1);
  }
  return line.substr(from, line.find_first_of(",}", from) - from);
}

class NewUploads : public testing::Test {
 protected:
  // Stores one upload before any mark exists, and a download that must never show up among the
  // uploads. EXPECT is used because ASSERT's bare return does not compile in a constructor.
  NewUploads() {
    board.add_node("001");
    board.write_log(
        "001", sign_on("Amy", "Able") + upload_at("FIRST.ZIP", "08:50") + download("KEEN4.ZIP"));
    EXPECT_EQ(board.run({"import", "001"}).status, 0);
  }
  // Grows the log and imports it again. All the files get the same minute, so the order the tests
  // expect within one call is that of the log lines, not of the times.
  void add_uploads(std::initializer_list<std::string_view> files) {
    std::string text = sign_on("Bob", "Baker", "03-16-96");
    for (std::string_view f : files) text += upload_at(f, "10:05");
    board.append_log("001", text);
    ASSERT_EQ(board.run({"import", "001"}).status, 0);
  }
  // The mark is always chat, so successive calls within a test continue from where the one before
  // left off.
  RunResult uploads(std::vector<std::string> more) {
    std::vector<std::string> args{"uploads", "--new", "--mark", "chat"};
    args.insert(args.end(), more.begin(), more.end());
    return board.run(args);
  }
  std::vector<std::string> files_of(const std::string& jsonl) {
    std::vector<std::string> files;
    for (const std::string& line : lines_of(jsonl)) files.push_back(json_field(line, "file"));
    return files;
  }
  Board board;
};

TEST_F(NewUploads, ANewMarkStartsAtTheNewestUploadAndEachUploadComesOnce) {
  RunResult r = uploads({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");  // FIRST.ZIP was there before the mark
  add_uploads({"TWO.ZIP", "THREE.ZIP"});
  r = uploads({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(files_of(r.out), testing::ElementsAre("TWO.ZIP", "THREE.ZIP"));
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(json_field(lines[0], "first_name"), "Bob");
  EXPECT_EQ(json_field(lines[0], "node"), "001");
  EXPECT_EQ(json_field(lines[0], "date"), "1996-03-16");
  EXPECT_EQ(json_field(lines[0], "time"), "10:05");
  // The form of a version 8 UUID: the third group starts with 8, and the fourth with the variant
  // digit 8, 9, a or b.
  EXPECT_THAT(json_field(lines[0], "id"),
              testing::MatchesRegex(
                  "urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
  EXPECT_EQ(uploads({}).out, "");  // nothing new
  add_uploads({"FOUR.ZIP"});
  EXPECT_THAT(files_of(uploads({}).out), testing::ElementsAre("FOUR.ZIP"));

  // Another mark from the start: every upload, with the same ids.
  const RunResult all = board.run({"uploads", "--new", "--mark", "web", "--from-start"});
  EXPECT_THAT(files_of(all.out),
              testing::ElementsAre("FIRST.ZIP", "TWO.ZIP", "THREE.ZIP", "FOUR.ZIP"));
  // FIRST.ZIP comes first here, so index 1 is TWO.ZIP, which was index 0 under the other mark. The
  // id belongs to the upload and not to the mark; THREE.ZIP, from the same caller and minute, has
  // another.
  EXPECT_EQ(json_field(lines_of(all.out)[1], "id"), json_field(lines[0], "id"));
  EXPECT_NE(json_field(lines_of(all.out)[1], "id"), json_field(lines[1], "id"));

  const RunResult text =
      board.run({"uploads", "--new", "--mark", "t", "--from-start", "--format", "text"});
  EXPECT_EQ(lines_of(text.out)[1], "1996-03-16 10:05  node 001  Bob Baker  TWO.ZIP");
}

TEST_F(NewUploads, TheMarkMovesOnlyPastWhatTheCommandTookAndAHungCommandIsEnded) {
  // Sets the mark at FIRST.ZIP. Without this run the first one with --exec would start the mark at
  // C.ZIP and hand on nothing.
  uploads({});
  add_uploads({"A.ZIP", "B.ZIP", "C.ZIP"});
  // The command fails at the second upload: the first is delivered, the
  // second and third come again.
  const std::string failing =
      "read line; echo \"$GLEAN_UPLOAD_FILE\" >> got.txt; [ \"$GLEAN_UPLOAD_FILE\" != B.ZIP ]";
  RunResult r = uploads({"--exec", failing});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::HasSubstr("exited with status 1"));
  // B.ZIP is here because the command writes the name before its last test fails. C.ZIP is not:
  // the run stops at the first failure.
  EXPECT_EQ(file_bytes(board.dir() / "got.txt"), "A.ZIP\nB.ZIP\n");

  const auto started = std::chrono::steady_clock::now();
  r = uploads({"--exec", "sleep 30", "--timeout", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::HasSubstr("timed out after 1 s"));
  // Well under the 30 s of the sleep, so the run cannot have waited for the command to finish by
  // itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  r = uploads({"--exec", "cat >> stdin.jsonl"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A.ZIP does not come again, and neither the failed nor the timed-out run moved the mark past
  // B.ZIP.
  EXPECT_THAT(files_of(file_bytes(board.dir() / "stdin.jsonl")),
              testing::ElementsAre("B.ZIP", "C.ZIP"));
  EXPECT_EQ(uploads({}).out, "");
}

TEST_F(NewUploads, ACallersBytesReachTheCommandAsDataOnly) {
  uploads({});
  // File names are at most 12 characters.
  add_uploads({"$(touch P).Z", "`touch Q`'\"Z"});
  // The shell does not expand the value of a quoted variable again. Were the name pasted into the
  // command's text, touch would run and leave P or Q in the board's directory.
  const RunResult r = uploads({"--exec", "printf '%s\\n' \"$GLEAN_UPLOAD_FILE\" >> names.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file_bytes(board.dir() / "names.txt"), "$(touch P).Z\n`touch Q`'\"Z\n");
  EXPECT_FALSE(std::filesystem::exists(board.dir() / "P"));
  EXPECT_FALSE(std::filesystem::exists(board.dir() / "Q"));
}

TEST_F(NewUploads, TwoRunsWithOneMarkAtOnceNeverHandOnOneUploadTwice) {
  uploads({});
  add_uploads({"U1.ZIP", "U2.ZIP", "U3.ZIP", "U4.ZIP", "U5.ZIP", "U6.ZIP", "U7.ZIP", "U8.ZIP"});
  // The sleep makes the runs overlap: eight uploads one after another take at least 0.4 s.
  const std::vector<std::string> args{"uploads", "--new",  "--mark",
                                      "chat",    "--exec", "sleep 0.05; cat >> both.jsonl"};
  RunResult first, second;
  std::thread a([&] { first = board.run(args); });
  std::thread b([&] { second = board.run(args); });
  a.join();
  b.join();
  // Which run delivers which upload is left open. Both must succeed, even one that finds nothing
  // left, and the file they share must hold each upload once and in order.
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_THAT(files_of(file_bytes(board.dir() / "both.jsonl")),
              testing::ElementsAre("U1.ZIP", "U2.ZIP", "U3.ZIP", "U4.ZIP", "U5.ZIP", "U6.ZIP",
                                   "U7.ZIP", "U8.ZIP"));
}

// A wrong command line exits with 2, apart from the 1 of a failed delivery.
TEST_F(NewUploads, CommandLineMistakes) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"uploads", "--mark", "x"},
           {"uploads", "--new"},
           {"uploads", "--new", "--mark", "../x"},
           {"uploads", "--new", "--mark", "x", "--format", "csv"},
           {"uploads", "--new", "--mark", "x", "--timeout", "0"},
           {"uploads", "--new", "--mark", "x", "--format", "text", "--exec", "cat"},
       })
    EXPECT_EQ(board.run(args).status, 2) << args.back();
}

TEST_F(NewUploads, TheListOfNewUploadsIsNewestFirstWithoutTheSysop) {
  add_uploads({"LATER.ZIP"});
  board.append_log("001", sign_on("Glean", "Roller", "03-17-96") + upload_at("SYSOP.ZIP", "11:00"));
  ASSERT_EQ(board.run({"import", "001"}).status, 0);
  // SYSOP.ZIP is the newest of all, so its absence shows that the SysOp is left out and not merely
  // sorted lower.
  EXPECT_EQ(board.csv({"new-uploads"}),
            "date,time,node,first_name,last_name,file\r\n"
            "1996-03-16,10:05,001,Bob,Baker,LATER.ZIP\r\n"
            "1996-03-15,08:50,001,Amy,Able,FIRST.ZIP\r\n");
  // Both ends of the range count: the uploads of the 16th and the 17th are in, and FIRST.ZIP of
  // the 15th is out.
  EXPECT_EQ(
      board.csv({"new-uploads", "--since", "1996-03-16", "--until", "1996-03-17", "--with-sysop"}),
      "date,time,node,first_name,last_name,file\r\n"
      "1996-03-17,11:00,001,Glean,Roller,SYSOP.ZIP\r\n"
      "1996-03-16,10:05,001,Bob,Baker,LATER.ZIP\r\n");
  const RunResult bulletin = board.run({"bulletin", "001", "--out", "C:\\WC30\\DISP\\NEW.BBS",
                                        "new-uploads", "--as-of", "1996-03-17"});
  ASSERT_EQ(bulletin.status, 0) << bulletin.err;
  // The DOS path given to --out lands below the board's directory, with drive C: as the directory
  // c.
  const std::string text = file_bytes(board.dir() / "c/WC30/DISP/NEW.BBS");
  EXPECT_THAT(text, testing::HasSubstr("The Newest Uploads"));
  // The file name is padded to 12 characters, the longest a name can be, and one space follows:
  // LATER.ZIP has 9, so 4 spaces stand before the caller.
  EXPECT_THAT(text, testing::HasSubstr("   1996-03-16 10:05 001  LATER.ZIP    Bob Baker@07@"));
}

}  // namespace
}  // namespace glean::top_test

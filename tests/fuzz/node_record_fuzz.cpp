// libFuzzer target: a node file of the fuzzer's bytes, read as the processor
// reads it and then opened in the editor, whose form checks every stored field
// (the six colour codes at the start of each pass, the rest as the cursor
// leaves them) while a scripted sequence of keys edits and perhaps saves it.
//
// Input: up to 323 bytes of node file. Longer inputs: the 323 bytes, one
// byte whose high bit asks for 1 to 64 extra bytes behind the record in the
// file, then one key per byte (kKeys). The editor is started, node "1" is
// answered, and the keys follow.
//
// Properties beyond "no crash, no sanitizer report":
//   - the processor's read gives the file's first 323 bytes, zero behind a
//     short file;
//   - a node file is never shortened, and its bytes past 323 never change;
//   - a save stamps "V 5.0" and "001", pads every form field to its edit
//     length with its NUL behind, and leaves every other byte (reserved,
//     create_import, run_postcall, the slots' bytes behind the NUL) as read;
//   - the path checks leave no file behind and change none.
//
// Paths: the editor tests the stored paths (stat, open, create and remove).
// Record paths that could leave the scratch directory (from the root, or with
// a ".." component) have their separators and dots replaced first, and the
// keys hold no separator, dot, Backspace or Delete, so no edit can turn a
// path into one that leaves it either.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "common/record/node_config.h"
#include "common/window/console.h"
#include "common/window/kit.h"
#include "editor/editor.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_display.h"

namespace {

using glean::KeyCode;
using glean::NodeConfig;
using glean::fuzz::require;
namespace key = glean::key;

constexpr size_t kRecord = glean::kNodeConfigSize;
constexpr const char* kNodeFile = "GLEANSET.001";
constexpr const char* kOldHello = "c/WC30/DISP/HELLO9.BBS";
constexpr std::string_view kOldHelloText = "an existing hello screen\r\n";

// clang-format off
constexpr KeyCode kKeys[] = {
    key::tab,   key::shift_tab, key::enter, key::ctrl_enter, key::esc,   key::f10,  key::f1,
    key::alt_x, key::home,      key::end,   key::left,       key::right, key::up,   key::down,
    key::ins,   key::ctrl_y,    key::ctrl_c, '0', '1', '7', '9', 'A', 'B', 'C', 'F', 'G', 'a', 'c', 'f',
    '@', ' ', 'Y', 'y', 'N', 'n', 'O', 'o', 'x', 'Z', '-', '\'',
};
// clang-format on

struct Slot {
  size_t offset, size;
  int edit;  // the form's edit length; 0 for slots the form does not edit
};
// Every slot of the record in order, so that together they cover its 323 bytes.
// clang-format off
constexpr Slot kSlots[] = {
    {0, 45, 24},   {45, 16, 15},  {61, 26, 25},  {87, 45, 0},   {132, 45, 43}, {177, 45, 43},
    {222, 45, 43}, {267, 2, 0},   {269, 2, 0},   {271, 2, 1},   {273, 2, 1},   {275, 6, 4},
    {281, 6, 4},   {287, 6, 4},   {293, 6, 4},   {299, 6, 4},   {305, 6, 4},   {311, 4, 0},
    {315, 6, 0},   {321, 2, 1},
};
// clang-format on
constexpr size_t kPathOffsets[] = {132, 177, 222};

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A stored path that stays inside the scratch directory: not from the root
// (after an optional drive prefix a root is the drive's own directory), and no
// ".." component.
bool stays_inside(std::string_view path) {
  if (!path.empty() && is_separator(path[0])) return false;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !is_separator(path[i])) continue;
    std::string_view part = path.substr(start, i - start);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (part == ".." || part.ends_with(":..")) return false;
    start = i + 1;
  }
  return true;
}

void keep_paths_inside(NodeConfig& c) {
  char* bytes = reinterpret_cast<char*>(&c);
  for (size_t off : kPathOffsets) {
    char* field = bytes + off;
    const std::string_view path(field, strnlen(field, 45));
    if (stays_inside(path)) continue;
    for (size_t i = 0; i < path.size(); ++i)
      if (is_separator(field[i]) || field[i] == '.') field[i] = '_';
  }
}

// Every path under the scratch directory, for "the checks left no file".
void list_tree(const std::string& dir, std::set<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    out.insert(path);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) list_tree(path, out);
  }
  closedir(d);
}

void check_processor_read(std::string_view file) {
  NodeConfig read{};
  if (!glean::read_node_config("001", read).ok())
    glean::fuzz::fail("the processor could not open an existing node file");
  std::string expected(file.substr(0, kRecord));
  expected.resize(kRecord, '\0');
  require(std::memcmp(&read, expected.data(), kRecord) == 0,
          "the processor read other bytes than the file's");
}

void check_saved(const std::string& before, const std::string& after) {
  const char* now = after.data();
  for (const Slot& s : kSlots) {
    const char* slot = now + s.offset;
    size_t keep_from = 0;  // bytes of the slot from here on are as they were read
    if (s.edit > 0) {
      require(strnlen(slot, s.size) == static_cast<size_t>(s.edit),
              "a saved field is not its edit length");
      keep_from = s.edit + 1;
    } else if (s.offset == 311) {
      require(std::memcmp(slot, "001", 4) == 0, "the save did not stamp the node id");
      keep_from = s.size;
    } else if (s.offset == 315) {
      require(std::memcmp(slot, "V 5.0", 6) == 0, "the save did not stamp V 5.0");
      keep_from = s.size;
    }
    for (size_t i = keep_from; i < s.size; ++i)
      require(slot[i] == before[s.offset + i], "the save changed a byte the form does not edit");
  }
}

std::string g_scratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_scratch = glean::fuzz::enter_scratch_directory("record");
  for (char drive = 'A'; drive <= 'Z'; ++drive)
    unsetenv((std::string("GLEAN_DRIVE_") + drive).c_str());
  setenv("GLEAN_DRIVE_C", (g_scratch + "/c").c_str(), 1);
  mkdir("c", 0755);
  mkdir("c/WC30", 0755);
  mkdir("c/WC30/DISP", 0755);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  glean::fuzz::Input in(data, size);
  std::string file(in.take(kRecord));
  if (file.size() == kRecord) {
    keep_paths_inside(*reinterpret_cast<NodeConfig*>(file.data()));
    const uint8_t extra = in.byte();
    if (extra & 0x80) file.append(1 + (extra & 0x3F), 'z');
  }
  glean::fuzz::remove_plain_files();
  glean::fuzz::write_file(kNodeFile, file);
  glean::fuzz::write_file(kOldHello, kOldHelloText);
  check_processor_read(file);

  std::set<std::string> tree_before;
  list_tree(".", tree_before);
  {
    glean::ScriptedDisplay display;
    FILE* null = std::fopen("/dev/null", "w");
    glean::Kit kit(display, null, null);
    display.press_text("1");
    display.press(key::enter);
    while (in.left()) display.press(kKeys[in.byte() % std::size(kKeys)]);
    try {
      glean::run_gleanset(kit);
    } catch (const glean::ScriptExhausted&) {
      kit.finish(0);  // the keys ran out while the editor waited
    }
    std::fclose(null);
  }
  glean::clear_pending_signal();

  std::set<std::string> tree_after;
  list_tree(".", tree_after);
  require(tree_after == tree_before, "the editor left a file behind or removed one");
  require(glean::fuzz::read_file(kOldHello) == kOldHelloText,
          "a path check changed an existing file");
  const std::string now = glean::fuzz::read_file(kNodeFile);
  require(now.size() >= file.size(), "the node file was shortened");
  if (file.size() > kRecord)
    require(now.compare(kRecord, std::string::npos, file, kRecord) == 0,
            "bytes behind the record changed");
  if (now != file) {
    std::string before = file.substr(0, kRecord);
    before.resize(kRecord, '\0');
    require(now.size() >= kRecord, "a save wrote less than the record");
    check_saved(before, now);
  }
  return 0;
}

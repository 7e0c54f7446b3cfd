#include "view/viewer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/display/utf8.h"
#include "common/glyphs/glyphs.h"
#include "common/process/program_exit.h"
#include "common/window/windows.h"
#include "view/page_index.h"

namespace glean {
namespace {

constexpr uint8_t kStatusAttr = 0x70;  // black on light grey, apart from any page's colours
constexpr int kStatusRow = kScreenRows - 1;
constexpr std::string_view kKeysHint = "PgDn PgUp Home End n p Esc ";
// Time spent finding pages before looking for a key again.
constexpr int kCountSliceMs = 15;

struct ViewedFile {
  std::string name;
  TextSource source;
  std::unique_ptr<PageIndex> index;
};

// A file name as CP437 bytes for the status row ('?' for what the code page lacks).
std::string cp437_name(std::string_view name) {
  std::string out;
  for (char32_t c : decode_utf8_lossy(name)) {
    const int b = unicode_to_cp437(c);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

class Viewer {
 public:
  Viewer(Kit& kit, std::vector<ViewedFile>& files) : kit_(kit), files_(files) {}
  int run();

 private:
  enum class Go { stay, next, previous, first, last, next_file, previous_file, leave };
  static Go meaning(KeyCode key);
  void show();
  void draw_status();
  void move(Go go);
  void open_file(size_t file, bool at_last_page);
  size_t last_page();
  KeyCode next_key();
  PageIndex& index() { return *files_[file_].index; }
  [[noreturn]] void read_failed();

  Kit& kit_;
  std::vector<ViewedFile>& files_;
  size_t file_ = 0, page_ = 0;
  Page shown_;
};

Viewer::Go Viewer::meaning(KeyCode key) {
  struct Binding {
    KeyCode key;
    Go go;
  };
  // Space, n, p and q as PC key codes (scan code * 256 + character), either case.
  static constexpr Binding kBindings[] = {
      {key::pgdn, Go::next},       {key::enter, Go::next},  {0x3920, Go::next},
      {key::pgup, Go::previous},   {key::home, Go::first},  {key::end, Go::last},
      {0x316E, Go::next_file},     {0x314E, Go::next_file}, {0x1970, Go::previous_file},
      {0x1950, Go::previous_file}, {key::esc, Go::leave},   {0x1071, Go::leave},
      {0x1051, Go::leave},
  };
  for (const Binding& b : kBindings)
    if (b.key == key) return b.go;
  return Go::stay;
}

void Viewer::read_failed() {
  const ViewedFile& f = files_[file_];
  // Without a read error a page found before is gone: the file was cut short.
  const std::string why =
      f.source.error() ? std::strerror(f.source.error()) : "the file changed while it was shown";
  kit_.console.err("gleanview: " + terminal_safe(f.name + ": " + why) + "\n");
  throw ProgramExit{ExitStatus::failed};
}

void Viewer::draw_status() {
  for (int c = 0; c < kScreenCols; ++c) kit_.screen.at(kStatusRow, c) = Cell{' ', kStatusAttr};
  PageIndex& ix = index();
  std::string where = "  page " + std::to_string(page_ + 1) + " of " + std::to_string(ix.known()) +
                      (ix.complete() ? "" : "+");
  if (files_.size() > 1)
    where += "  (file " + std::to_string(file_ + 1) + " of " + std::to_string(files_.size()) + ")";
  const int room = kScreenCols - 1 - static_cast<int>(where.size() + kKeysHint.size());
  std::string name = cp437_name(files_[file_].name);
  if (static_cast<int>(name.size()) > room) {
    // The end of a long name says most: its start gives way to a '<'.
    const size_t keep = static_cast<size_t>(std::max(room - 1, 0));
    name.erase(0, name.size() - keep);
    name.insert(name.begin(), '<');
  }
  draw_text(kit_.screen, kStatusRow, 1, name + where, kStatusAttr);
  draw_text(kit_.screen, kStatusRow, kScreenCols - static_cast<int>(kKeysHint.size()), kKeysHint,
            kStatusAttr);
}

void Viewer::show() {
  kit_.screen.cells() = shown_.cells;
  draw_status();
}

// The current file's last page, all its pages counted first.
size_t Viewer::last_page() {
  while (index().find_next()) {
  }
  if (files_[file_].source.error()) read_failed();
  return std::max<size_t>(index().known(), 1) - 1;
}

void Viewer::open_file(size_t file, bool at_last_page) {
  file_ = file;
  page_ = at_last_page ? last_page() : 0;
  if (!index().load(page_, shown_)) read_failed();
}

void Viewer::move(Go go) {
  size_t target = page_;
  switch (go) {
    case Go::next:
      if (index().load(page_ + 1, shown_)) {
        ++page_;
        return;
      }
      if (files_[file_].source.error()) read_failed();
      if (file_ + 1 < files_.size()) open_file(file_ + 1, false);
      return;
    case Go::previous:
      if (page_ == 0) {
        if (file_ > 0) open_file(file_ - 1, true);
        return;
      }
      target = page_ - 1;
      break;
    case Go::first: target = 0; break;
    case Go::last: target = last_page(); break;
    case Go::next_file:
      if (file_ + 1 < files_.size()) open_file(file_ + 1, false);
      return;
    case Go::previous_file:
      if (file_ > 0) open_file(file_ - 1, false);
      return;
    case Go::stay:
    case Go::leave: return;
  }
  if (!index().load(target, shown_)) read_failed();
  page_ = target;
}

// The next key; while the current file's pages are not all counted, they are
// counted in short slices between looks at the keyboard.
KeyCode Viewer::next_key() {
  for (;;) {
    if (index().complete()) return kit_.keys.get_key();
    const int64_t until = kit_.display.now_ms() + kCountSliceMs;
    while (index().find_next() && kit_.display.now_ms() < until) {
    }
    if (files_[file_].source.error()) read_failed();
    draw_status();
    if (const KeyCode k = kit_.keys.wait_ms(0); k != key::none) return k;
  }
}

int Viewer::run() {
  kit_.start_full_screen();
  kit_.hide_cursor();
  open_file(0, false);
  for (;;) {
    show();
    const Go go = meaning(next_key());
    if (go == Go::leave) return 0;
    move(go);
  }
}

}  // namespace

int run_viewer(Kit& kit, const std::vector<std::string>& names) {
  std::vector<ViewedFile> files;
  files.reserve(names.size());
  for (const std::string& name : names) {
    files.push_back({name, TextSource::open_file(name), nullptr});
    if (const int error = files.back().source.error()) {
      kit.console.err("gleanview: " + terminal_safe(name + ": " + std::strerror(error)) + "\n");
      return 1;
    }
  }
  for (ViewedFile& f : files) f.index = std::make_unique<PageIndex>(f.source);
  Viewer viewer(kit, files);
  return viewer.run();
}

}  // namespace glean

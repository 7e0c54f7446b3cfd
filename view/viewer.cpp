#include "view/viewer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "common/display/utf8.h"
#include "common/glyphs/glyphs.h"
#include "common/process/exit_status.h"
#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "common/window/windows.h"
#include "view/file_names.h"
#include "view/page_index.h"

namespace glean {
namespace {

constexpr uint8_t kStatusAttr = 0x70;  // black on light grey, apart from any page's colours
constexpr Cell kBlank{' ', kStartAttr};
// CP437 0x18 and 0x19 are the arrows up and down.
constexpr std::string_view kKeysHint = "PgDn PgUp Home End \x18\x19 s n p Esc";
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
  enum class Go {
    stay,
    next,
    previous,
    first,
    last,
    next_file,
    previous_file,
    row_up,
    row_down,
    status,
    leave
  };
  static Go meaning(KeyCode key);
  int page_rows() const;
  void show();
  void draw_status(int row);
  void move(Go go);
  void show_page(size_t file, size_t page);
  void go_to_last(size_t file);
  size_t last_page(size_t file) { return std::max<size_t>(index(file).known(), 1) - 1; }
  KeyCode next_key();
  PageIndex& index(size_t file) { return *files_[file].index; }
  [[noreturn]] void read_failed(size_t file);

  Kit& kit_;
  std::vector<ViewedFile>& files_;
  size_t file_ = 0, page_ = 0;
  int top_ = 0;  // the page's row at the top of the screen
  bool status_shown_ = true;
  // The file whose last page is shown as soon as its pages are all counted.
  std::optional<size_t> seeking_last_;
  Page shown_;
};

Viewer::Go Viewer::meaning(KeyCode key) {
  struct Binding {
    KeyCode key;
    Go go;
  };
  // Space, n, p, s and q as PC key codes (scan code * 256 + character), either case.
  static constexpr Binding kBindings[] = {
      {key::pgdn, Go::next},       {key::enter, Go::next},  {0x3920, Go::next},
      {key::pgup, Go::previous},   {key::home, Go::first},  {key::end, Go::last},
      {0x316E, Go::next_file},     {0x314E, Go::next_file}, {0x1970, Go::previous_file},
      {0x1950, Go::previous_file}, {key::up, Go::row_up},   {key::down, Go::row_down},
      {0x1F73, Go::status},        {0x1F53, Go::status},    {key::esc, Go::leave},
      {0x1071, Go::leave},         {0x1051, Go::leave},
  };
  for (const Binding& b : kBindings)
    if (b.key == key) return b.go;
  return Go::stay;
}

void Viewer::read_failed(size_t file) {
  const ViewedFile& f = files_[file];
  // Without a read error a page found before is gone: the file was cut short.
  const std::string why =
      f.source.error() ? std::strerror(f.source.error()) : "the file changed while it was shown";
  kit_.console.err("gleanview: " + terminal_safe(f.name + ": " + why) + "\n");
  throw ProgramExit{ExitStatus::failed};
}

// The rows of the page on the screen: the terminal's rows (25, or fewer on a
// shorter terminal) less the status row while it is shown.
int Viewer::page_rows() const {
  const int rows = std::clamp(kit_.display.shown_rows(), 1, kScreenRows);
  return std::max(rows - (status_shown_ ? 1 : 0), 1);
}

void Viewer::draw_status(int row) {
  for (int c = 0; c < kScreenCols; ++c) kit_.screen.at(row, c) = Cell{' ', kStatusAttr};
  PageIndex& ix = index(file_);
  std::string where = "  page " + std::to_string(page_ + 1) + " of " + std::to_string(ix.known()) +
                      (ix.complete() ? "" : "+");
  if (files_.size() > 1)
    where += "  (file " + std::to_string(file_ + 1) + " of " + std::to_string(files_.size()) + ")";
  // The hints end one column short of the edge, and a blank always stands before them.
  const int hint_col = kScreenCols - 1 - static_cast<int>(kKeysHint.size());
  const int room = hint_col - 2 - static_cast<int>(where.size());
  std::string name = cp437_name(base_name(files_[file_].name));
  if (static_cast<int>(name.size()) > room) {
    // The end of a long name says most: its start gives way to a '<'.
    const size_t keep = static_cast<size_t>(std::max(room - 1, 0));
    name.erase(0, name.size() - std::min(keep, name.size()));
    name.insert(name.begin(), '<');
  }
  draw_text(kit_.screen, row, 1, (name + where).substr(0, static_cast<size_t>(hint_col - 2)),
            kStatusAttr);
  draw_text(kit_.screen, row, hint_col, kKeysHint, kStatusAttr);
}

// The page's rows from top_ that fit, then the status row; rows the terminal
// does not show are blank.
void Viewer::show() {
  const int rows = page_rows();
  top_ = std::clamp(top_, 0, kScreenRows - rows);
  Screen::Cells& cells = kit_.screen.cells();
  cells.fill(kBlank);
  const auto from = shown_.cells.begin() + top_ * kScreenCols;
  std::copy(from, from + rows * kScreenCols, cells.begin());
  if (status_shown_ && rows < std::clamp(kit_.display.shown_rows(), 1, kScreenRows))
    draw_status(rows);
}

void Viewer::show_page(size_t file, size_t page) {
  if (!index(file).load(page, shown_)) read_failed(file);
  file_ = file;
  page_ = page;
  top_ = 0;
}

// The file's last page: at once when its pages are counted, else once they
// are (next_key() counts them between keys, so a key or a signal is never kept
// waiting by a long file).
void Viewer::go_to_last(size_t file) {
  if (index(file).complete())
    show_page(file, last_page(file));
  else
    seeking_last_ = file;
}

void Viewer::move(Go go) {
  switch (go) {
    case Go::next:
      if (index(file_).load(page_ + 1, shown_)) {
        ++page_;
        top_ = 0;
        return;
      }
      if (files_[file_].source.error()) read_failed(file_);
      if (file_ + 1 < files_.size()) show_page(file_ + 1, 0);
      return;
    case Go::previous:
      if (page_ > 0) return show_page(file_, page_ - 1);
      if (file_ > 0) go_to_last(file_ - 1);
      return;
    case Go::first: return show_page(file_, 0);
    case Go::last: return go_to_last(file_);
    case Go::next_file:
      if (file_ + 1 < files_.size()) show_page(file_ + 1, 0);
      return;
    case Go::previous_file:
      if (file_ > 0) show_page(file_ - 1, 0);
      return;
    case Go::row_up: --top_; return;
    case Go::row_down: top_ = std::min(top_ + 1, kScreenRows - page_rows()); return;
    case Go::status: status_shown_ = !status_shown_; return;
    case Go::stay:
    case Go::leave: return;
  }
}

// The next key. While pages are still to be counted (the current file's, or
// those of a file whose last page was asked for) they are counted in short
// slices between looks at the keyboard; a key ends the wait for a last page.
KeyCode Viewer::next_key() {
  for (;;) {
    const size_t counting = seeking_last_.value_or(file_);
    PageIndex& ix = index(counting);
    if (ix.complete()) {
      if (seeking_last_) {
        seeking_last_.reset();
        show_page(counting, last_page(counting));
        show();
        continue;
      }
      // No key: the terminal's size changed, and the screen is laid out again.
      if (const KeyCode k = kit_.keys.wait_ms(-1); k != key::none) return k;
      show();
      continue;
    }
    const int64_t until = kit_.display.now_ms() + kCountSliceMs;
    while (ix.find_next() && kit_.display.now_ms() < until) {
    }
    if (files_[counting].source.error()) read_failed(counting);
    show();
    if (const KeyCode k = kit_.keys.wait_ms(0); k != key::none) {
      seeking_last_.reset();
      return k;
    }
  }
}

int Viewer::run() {
  kit_.display.follow_terminal_rows();
  kit_.start_full_screen();
  kit_.hide_cursor();
  show_page(0, 0);
  for (;;) {
    show();
    const Go go = meaning(next_key());
    if (go == Go::leave) return status_code(ExitStatus::done);
    move(go);
  }
}

}  // namespace

int run_viewer(Kit& kit, const std::vector<std::string>& names) {
  std::vector<ViewedFile> files;
  files.reserve(names.size());
  for (const std::string& name : names) {
    NamedFile named = open_named_file(name);
    if (!named.problem.empty()) {
      // A signal that broke off the opening (of a FIFO nobody writes, say)
      // ends the viewer as a signal does: the file itself did not fail.
      if (const int sig = pending_signal()) return signal_status(sig);
      kit.console.err("gleanview: " + terminal_safe(name + ": " + named.problem) + "\n");
      return status_code(ExitStatus::failed);
    }
    // The viewer pages back and forth: a pipe's bytes cannot be read again.
    if (!named.source.seekable()) {
      kit.console.err("gleanview: " + terminal_safe(name) +
                      ": a pipe or FIFO cannot be viewed (its pages cannot be read again): save it "
                      "to a file first, or write it with --ansi, --utf8, --html or --png\n");
      return status_code(ExitStatus::failed);
    }
    files.push_back({name, std::move(named.source), nullptr});
  }
  for (ViewedFile& f : files) f.index = std::make_unique<PageIndex>(f.source);
  Viewer viewer(kit, files);
  return viewer.run();
}

}  // namespace glean

/*
 * Opens the help window over the program's screen, shows a category in it and puts the saved state
 * back when the reader leaves. The viewer turns the category number into a text offset, then
 * alternates between writing one page and waiting for keys on it. A `Place` carries the position
 * between the two: key handling changes it, and the next page is drawn from it. When there is
 * nothing to show, a message waits for one key instead.
 */
#include "common/help/help_viewer.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/help/help_file.h"
#include "common/help/help_page.h"
#include "common/window/attributes.h"
#include "common/window/kit.h"

namespace glean {
namespace {

// The help window, frame included, and where the page label sits in its
// bottom frame line.
constexpr int kTop = 3, kLeft = 8, kBottom = 21, kRight = 71;
// Counted from the window's left edge: 8 + 52 puts the nine-character label in columns 60 to 68,
// short of the corner at 71.
constexpr int kLabelOffset = 52;
constexpr std::string_view kTitle = "[ Help ]";

constexpr std::string_view kPressAKey = "\nPress a key to continue.";
constexpr std::string_view kNoCategory = "No help category defined.";
constexpr std::string_view kFileNotFound = "Help file not found:  ";
constexpr std::string_view kCategoryNotFound = "Help category not found:  ";

// Page labels by [earlier page exists][next page exists].
constexpr std::string_view kLabels[2][2] = {
    {"\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", "\xC4\xC4\xC4\xC4\xC4PgDn"},
    {"\xC4\xC4\xC4\xC4\xC4PgUp", "PgUp/PgDn"},
};

// What a key does on a page.
enum class Act { none, leave, page_down, page_up, jump, move };
// `move` counts only with `Act::move`; the other rows carry `first` as a filler.
struct KeyAct {
  KeyCode key;
  Act act;
  XrefMove move;
};
constexpr KeyAct kKeys[] = {
    {key::esc, Act::leave, XrefMove::first},
    {key::pgdn, Act::page_down, XrefMove::first},
    {key::pgup, Act::page_up, XrefMove::first},
    {key::enter, Act::jump, XrefMove::first},
    {key::right, Act::move, XrefMove::next},
    {key::left, Act::move, XrefMove::previous},
    {key::down, Act::move, XrefMove::next_in_column},
    {key::up, Act::move, XrefMove::previous_in_column},
    {key::home, Act::move, XrefMove::first},
    {key::end, Act::move, XrefMove::last},
};

KeyAct act_of(KeyCode k) {
  for (const KeyAct& a : kKeys)
    if (a.key == k) return a;
  return {k, Act::none, XrefMove::first};
}

// Changes ASCII letters only, whatever the locale; bytes above 0x7F stay as they are.
std::string upper_case(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

class HelpViewer {
 public:
  HelpViewer(Kit& kit, const HelpSetup& setup) : kit_(kit), setup_(setup) {}

  // Inside the open help window: the category's pages, or the message why
  // there are none (no category, no help file, no such category).
  void run(int16_t category);

 private:
  // What key handling needs from a drawn page. The references are copied because the `HelpPage`
  // that collected them ends with `show_page`.
  struct Shown {
    std::vector<CrossReference> refs;
    bool has_next = false;
  };
  // Where the category's pages stand.
  struct Place {
    // The three fields change together: `page` counts from 0 within the category, and `page_start`
    // is the offset of that page's first line.
    uint64_t category_start = 0;
    int page = 0;
    uint64_t page_start = 0;
  };
  enum class Outcome { leave, show_page };

  bool open_file(const std::string& name);
  std::string not_found_text(const std::string& name) const;
  void show_category(uint64_t start);
  Shown show_page(const Place& place);
  void draw_label(bool earlier, bool next);
  void draw_refs(const std::vector<CrossReference>& refs, size_t selected);
  Outcome wait_on_page(Place& place, const Shown& shown);
  bool turn_page(Place& place, int wanted);
  void jump(Place& place, const CrossReference& ref);
  void say(std::string_view text);
  void wait_for_answer();
  // For attributes drawn straight to the screen instead of through `kit_.windows`.
  uint8_t mapped(uint8_t attr) const { return kit_.display.monochrome() ? mono_attr(attr) : attr; }

  Kit& kit_;
  const HelpSetup& setup_;
  HelpFile file_;
};

void HelpViewer::say(std::string_view text) {
  kit_.windows.set_text_attr(setup_.text_attr);
  kit_.windows.put(text);
  kit_.windows.put(kPressAKey);
  wait_for_answer();
}

// Type-ahead never answers a message: it waits for a fresh key.
void HelpViewer::wait_for_answer() {
  kit_.keys.drain();
  kit_.keys.get_key();
}

void HelpViewer::run(int16_t category) {
  // Category 0 stands for none, so it is answered before any file is looked for.
  if (category == 0) return say(kNoCategory);
  const std::string name = upper_case(setup_.file_name);
  if (!open_file(name)) return say(not_found_text(name));
  const std::optional<uint32_t> start = file_.find(category);
  if (!start) return say(std::string(kCategoryNotFound) + std::to_string(category));
  show_category(*start);
}

// The upper-cased name serves the current directory only. The fallback directories are tried in
// order with the name as given, since `open_path` does not adjust letter case.
bool HelpViewer::open_file(const std::string& name) {
  if (file_.open(name)) return true;
  for (const std::string& dir : setup_.fallback_dirs)
    if (file_.open_path(dir + "/" + setup_.file_name)) return true;
  return false;
}

// Every place looked in, once there is more than the current directory.
std::string HelpViewer::not_found_text(const std::string& name) const {
  std::string text = std::string(kFileNotFound) + name;
  if (setup_.fallback_dirs.empty()) return text;
  text += "\nLooked in the current directory";
  for (const std::string& dir : setup_.fallback_dirs) text += "\nand in " + dir;
  return text;
}

// The window is cleared between pages because a page's reference rows count from 0; text left from
// the page before would put them out of step. Clearing also removes the message of a failed jump.
void HelpViewer::show_category(uint64_t start) {
  Place place{start, 0, start};
  for (;;) {
    const Shown shown = show_page(place);
    if (wait_on_page(place, shown) == Outcome::leave) return;
    kit_.windows.clear();
  }
}

HelpViewer::Shown HelpViewer::show_page(const Place& place) {
  kit_.windows.set_text_attr(setup_.text_attr);
  // Searching and counting pages move the file position, so each page begins by seeking to its own
  // start.
  file_.seek(place.page_start);
  HelpPage page;
  Shown shown;
  for (bool first = true;; first = false) {
    const HelpLine line = file_.next_line();
    if (line.kind != HelpLineKind::text) {
      shown.has_next = line.kind == HelpLineKind::page_end;
      break;
    }
    // The row ends when the next line starts, so a full page never scrolls.
    if (!first) kit_.windows.put("\n");
    // `line.text` is a view into the file's buffer and must be used up before the next
    // `next_line`.
    kit_.windows.put(page.add_line(line.text));
  }
  shown.refs = page.cross_references();
  draw_label(place.page > 0, shown.has_next);
  return shown;
}

// The two flags index `kLabels` directly. Its entries are all nine characters long, so a new label
// covers the old one completely.
void HelpViewer::draw_label(bool earlier, bool next) {
  draw_text(kit_.screen, kBottom, kLeft + kLabelOffset, kLabels[earlier][next],
            mapped(setup_.window_attr));
}

// Writes each reference again over its place in the page text, so the bar moves without redrawing
// the page.
void HelpViewer::draw_refs(const std::vector<CrossReference>& refs, size_t selected) {
  for (size_t i = 0; i < refs.size(); ++i)
    kit_.windows.print_at(refs[i].row, refs[i].col, refs[i].text,
                          i == selected ? setup_.bar_attr : setup_.xref_attr);
}

HelpViewer::Outcome HelpViewer::wait_on_page(Place& place, const Shown& shown) {
  // Each page starts with its first reference selected. On a page without references 0 is no valid
  // index, hence the checks for an empty list before drawing, jumping and moving.
  size_t selected = 0;
  for (;;) {
    if (!shown.refs.empty()) draw_refs(shown.refs, selected);
    const KeyAct a = act_of(kit_.keys.get_key());
    switch (a.act) {
      case Act::leave: return Outcome::leave;
      case Act::page_down:
        if (turn_page(place, place.page + 1)) return Outcome::show_page;
        break;
      case Act::page_up:
        if (place.page > 0 && turn_page(place, place.page - 1)) return Outcome::show_page;
        break;
      case Act::jump:
        if (shown.refs.empty()) break;
        jump(place, shown.refs[selected]);
        return Outcome::show_page;
      case Act::move:
        if (!shown.refs.empty()) selected = move_selection(shown.refs, selected, a.move);
        break;
      case Act::none: break;
    }
  }
}

// False when the page reached is the one shown (PgDn on the last page).
bool HelpViewer::turn_page(Place& place, int wanted) {
  // Pages are counted from the category's start in both directions, as no earlier offsets are
  // kept: going from page 2 back to 1 passes one "*P". On the last page, say 1, asking for 2 gives
  // 1 again and `place` stays untouched.
  const HelpFile::PageStart at = file_.find_page(place.category_start, wanted);
  if (at.page == place.page) return false;
  place.page = at.page;
  place.page_start = at.offset;
  return true;
}

// A failed jump says so below the page's text and then shows the category
// being read again from its first page.
void HelpViewer::jump(Place& place, const CrossReference& ref) {
  // The lookup is by name, the reference's own text. When it fails `category_start` keeps its
  // value, which is what brings the same category back.
  if (const std::optional<uint32_t> target = file_.find(ref.text)) {
    place.category_start = *target;
  } else {
    kit_.windows.set_text_attr(setup_.text_attr);
    kit_.windows.put("\n");
    say(std::string(kCategoryNotFound) + ref.text);
  }
  place.page = 0;
  place.page_start = place.category_start;
}

}  // namespace

void show_help(Kit& kit, const HelpSetup& setup) {
  const Cursor cursor = kit.screen.cursor;
  const int16_t category = kit.windows.help_category();
  const uint8_t fill = kit.windows.fill();
  kit.windows.set_fill(' ');
  // Rows 3 to 21 and columns 8 to 71 less the frame leave 17 by 62, matching `kHelpRows` and
  // `kHelpColumns`. The blank fill is set for this call alone and put back before the result is
  // tested, so a failed open leaves it unchanged too.
  const bool opened = kit.windows.open(kTop, kLeft, kBottom, kRight, frame::single,
                                       setup.window_attr, setup.window_attr);
  kit.windows.set_fill(fill);
  if (!opened) return;
  kit.windows.title(kTitle, setup.window_attr);
  if (setup.after_open) setup.after_open();
  // Comes after `after_open`, so the cursor is hidden whatever that routine did with it, and after
  // the failure return, which therefore has no cursor to restore.
  kit.hide_cursor();
  HelpViewer(kit, setup).run(category);
  // The window closes first; the saved cursor and category go back last, so that they hold
  // whatever closing does to them.
  kit.windows.close();
  kit.screen.cursor = cursor;
  kit.windows.set_current_help_category(category);
}

}  // namespace glean

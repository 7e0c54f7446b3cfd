/*
 * Runs a data-entry form as a loop over keys. define() prepares a slot and an edit text of equal
 * width, and read() passes each key to handle(), which edits the current field or moves between
 * fields. Leaving a field goes through leave_to() and check(); finishing goes through
 * finish_checks(), which copies the edit texts into the slots. The current field, the cursor
 * position and insert mode are shared by all these steps, and each edit text keeps exactly its
 * field's width.
 */
#include "common/window/form.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/window/kit.h"

namespace glean {
namespace {

enum class Action {
  none,
  enter,
  finish,
  escape,
  next_field,
  previous_field,
  left,
  right,
  home,
  end,
  backspace,
  del,
  toggle_insert,
  clear_to_end,
};

struct KeyAction {
  KeyCode key;
  Action action;
};

// The form's editing keys. The bare control characters stand for the same keys
// when a display delivers them without a scan code.
// clang-format off
constexpr KeyAction kKeyActions[] = {
    {key::enter, Action::enter},          {0x000D, Action::enter},
    {key::ctrl_enter, Action::finish},    {0x000A, Action::finish},
    {key::esc, Action::escape},           {0x001B, Action::escape},
    {key::tab, Action::next_field},       {0x0009, Action::next_field},
    {key::down, Action::next_field},      {key::shift_tab, Action::previous_field},
    {key::up, Action::previous_field},    {key::left, Action::left},
    {key::right, Action::right},          {key::home, Action::home},
    {key::end, Action::end},              {key::backspace, Action::backspace},
    {0x0008, Action::backspace},          {0x007F, Action::backspace},
    {key::del, Action::del},              {key::ins, Action::toggle_insert},
    {key::ctrl_y, Action::clear_to_end},  {0x0019, Action::clear_to_end},
};
// clang-format on

Action action_of(KeyCode k) {
  for (const KeyAction& ka : kKeyActions)
    if (ka.key == k) return ka.action;
  return Action::none;
}

// What a picture position takes.
bool picture_takes(char picture, unsigned char ch) {
  return picture == '*' && ch >= 0x20 && ch <= 0x7E;
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
// Plain ASCII arithmetic, independent of the locale, which suffices because a picture position
// takes only 0x20 to 0x7E.
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Mixed case: a word starts after one of these (or at the field's start).
bool starts_word_after(char c) { return std::strchr(" ,-./_", c) != nullptr && c != '\0'; }

// Looks only at the character left of the cursor, so typing "new YORK" from the start in mixed
// case gives "New York". Text already to the right is not converted again.
char convert(Letters letters, char typed, std::string_view text, int pos) {
  switch (letters) {
    case Letters::as_typed: return typed;
    case Letters::capitals: return to_upper(typed);
    case Letters::mixed_case:
      return pos == 0 || starts_word_after(text[pos - 1]) ? to_upper(typed) : to_lower(typed);
  }
  return typed;
}

}  // namespace

// Keeps the length: "AB  " becomes "  AB". An all-blank text has no last character, so used is 0
// and it stays blank.
void right_justify(std::string& text) {
  const size_t last = text.find_last_not_of(' ');
  const size_t used = last == std::string::npos ? 0 : last + 1;
  text = std::string(text.size() - used, ' ') + text.substr(0, used);
}

// The kit is held by reference and must outlive the form.
Form::Form(Kit& kit, uint8_t edit_attr, uint8_t field_attr)
    : kit_(kit), edit_attr_(edit_attr), field_attr_(field_attr) {}

// The definition is copied into the form, but its slot and picture still refer to the caller's
// memory, which must stay valid while the form is in use.
void Form::define(const FieldDefinition& def) {
  const size_t width = def.picture.size();
  if (width == 0 || def.slot == nullptr || def.slot_size < width + 1)
    throw std::invalid_argument("form field: the slot must hold its picture and a NUL");
  if (def.picture.find_first_not_of('*') != std::string_view::npos)
    throw std::invalid_argument("form field: unknown picture character");

  // The scan is bounded by slot_size, so a slot without a NUL is not read past its end.
  const size_t len = strnlen(def.slot, def.slot_size);
  std::string text(def.slot, std::min(len, width));
  text.resize(width, ' ');
  if (def.right_justified) right_justify(text);
  std::memcpy(def.slot, text.data(), width);
  def.slot[width] = '\0';
  // Only the edit text is blanked; the slot keeps its padded value, which an escaped form then
  // leaves in place.
  if (!def.show_initial) text.assign(width, ' ');

  fields_.push_back({def, static_cast<int>(width), std::move(text)});
  kit_.windows.print_at(def.row, def.col, fields_.back().text, field_attr_);
}

// The edit texts are not reloaded from the slots here, so a second read() goes on from what the
// first one left.
FormEnd Form::read() {
  if (fields_.empty()) return FormEnd::finished;
  const bool cursor_was_visible = kit_.screen.cursor.visible;
  insert_ = false;
  // Must precede the drawing below, because draw() picks the attribute by comparing with current_.
  current_ = 0;
  pos_ = 0;
  for (size_t i = 0; i < fields_.size(); ++i) draw(i);
  // enter_field() sets the category only when the field changes, so the first field needs it set
  // here.
  kit_.windows.set_current_help_category(fields_[0].def.help_category);
  for (;;) {
    // Shown on every wait: a hot-key routine may have hidden it.
    place_cursor();
    kit_.show_cursor();
    const Step step = handle(kit_.keys.get_key());
    if (step == Step::stay) continue;
    kit_.screen.cursor.visible = cursor_was_visible;
    return step == Step::finish ? FormEnd::finished : FormEnd::escaped;
  }
}

Form::Step Form::handle(KeyCode k) {
  const size_t count = fields_.size();
  const size_t next = (current_ + 1) % count;
  // Adding count first keeps the unsigned value from wrapping below zero: with 3 fields, field 0
  // goes back to (0 + 3 - 1) % 3 = 2.
  const size_t previous = (current_ + count - 1) % count;
  Field& f = fields_[current_];
  switch (action_of(k)) {
    case Action::none: {
      const char ch = key::ascii(k);
      if (picture_takes(f.def.picture[pos_], static_cast<unsigned char>(ch))) type(ch);
      break;
    }
    case Action::enter:
      if (f.def.right_justified) {
        right_justify(f.text);
        draw(current_);
      }
      if (current_ + 1 == count) return finish_checks() ? Step::finish : Step::stay;
      leave_to(next, 0);
      break;
    case Action::finish: return finish_checks() ? Step::finish : Step::stay;
    // Leaves without running any check, so a refused field cannot hold the user in the form.
    case Action::escape: return Step::escape;
    case Action::next_field: leave_to(next, 0); break;
    case Action::previous_field: leave_to(previous, 0); break;
    case Action::left:
      if (pos_ > 0)
        --pos_;
      else
        leave_to(previous, fields_[previous].width - 1);
      break;
    case Action::right:
      if (pos_ + 1 < f.width)
        ++pos_;
      else
        leave_to(next, 0);
      break;
    case Action::home: pos_ = 0; break;
    case Action::end: {
      const size_t last = f.text.find_last_not_of(' ');
      // One past the last non-blank, capped at the last position: with width 5, "AB" goes to 2 and
      // "ABCDE" to 4.
      pos_ = last == std::string::npos ? 0 : std::min<int>(last + 1, f.width - 1);
      break;
    }
    case Action::backspace:
      if (pos_ > 0) delete_at(--pos_);
      break;
    case Action::del: delete_at(pos_); break;
    case Action::toggle_insert: insert_ = !insert_; break;
    case Action::clear_to_end:
      std::fill(f.text.begin() + pos_, f.text.end(), ' ');
      draw(current_);
      break;
  }
  return Step::stay;
}

// In insert mode the last character drops off to keep the width: X typed at position 1 of "ABCD"
// gives "AXBC". Past the last position, leave_to() sets pos_ again whether the check accepts or
// refuses, so it does not stay equal to the width.
void Form::type(char typed) {
  Field& f = fields_[current_];
  const char ch = convert(f.def.letters, typed, f.text, pos_);
  if (insert_) {
    f.text.insert(f.text.begin() + pos_, ch);
    f.text.pop_back();
  } else {
    f.text[pos_] = ch;
  }
  draw(current_);
  // Typing the last position leaves the field, as any other way out does.
  if (++pos_ == f.width) leave_to((current_ + 1) % fields_.size(), 0);
}

// A blank enters at the end to keep the width: deleting position 1 of "ABCD" gives "ACD ".
void Form::delete_at(int pos) {
  Field& f = fields_[current_];
  f.text.erase(f.text.begin() + pos);
  f.text.push_back(' ');
  draw(current_);
}

// On refusal current_ is untouched and only the cursor returns to the first position.
bool Form::leave_to(size_t target, int target_pos) {
  if (!check(current_)) {
    pos_ = 0;
    return false;
  }
  enter_field(target, target_pos);
  return true;
}

bool Form::check(size_t i) {
  Field& f = fields_[i];
  // Justified before the routine runs, so it judges the text in the form that would be stored.
  if (f.def.right_justified) {
    right_justify(f.text);
    draw(i);
  }
  if (!f.def.check) return true;
  const bool accepted = f.def.check(f.text);
  draw(i);
  return accepted;
}

// Every field in screen order; the first refusal makes its field current.
// When all accept, the edit texts go into the slots.
bool Form::finish_checks() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Makes the field current before its check, so a refusal can simply return and leave the
    // cursor there.
    enter_field(i, 0);
    place_cursor();
    if (!check(i)) return false;
  }
  // Reached only after every check has accepted, so a refusal in the last field leaves all slots
  // unchanged. The terminator fits because define() demanded a slot of width + 1.
  for (Field& f : fields_) {
    std::memcpy(f.def.slot, f.text.data(), f.width);
    f.def.slot[f.width] = '\0';
  }
  return true;
}

void Form::enter_field(size_t field, int pos) {
  const size_t before = current_;
  current_ = field;
  pos_ = pos;
  if (before != field) {
    // current_ has already changed, so the old field is drawn in the plain attribute and the new
    // one in the edit attribute.
    draw(before);
    draw(field);
    kit_.windows.set_current_help_category(fields_[field].def.help_category);
  }
}

void Form::draw(size_t i) {
  const Field& f = fields_[i];
  kit_.windows.print_at(f.def.row, f.def.col, f.text, i == current_ ? edit_attr_ : field_attr_);
}

void Form::place_cursor() {
  const Field& f = fields_[current_];
  kit_.windows.move_cursor(f.def.row, f.def.col + std::min(pos_, f.width - 1));
}

}  // namespace glean

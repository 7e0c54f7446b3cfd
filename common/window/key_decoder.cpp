#include "common/window/key_decoder.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "common/glyphs/glyphs.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace glean {
namespace {

constexpr char32_t kEsc = 0x1B;

// US keyboard scan codes of the letters A to Z.
// clang-format off
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Scan codes of the other printable ASCII characters (0x20 to 0x7E; letters 0 here).
constexpr uint8_t kPunctScan[95] = {
    //  sp    !     "     #     $     %     &     '     (     )     *     +     ,     -     .     /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    //  0     1     2     3     4     5     6     7     8     9     :     ;     <     =     >     ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    //  @   A-O
    0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // P-Z                                     [     \     ]     ^     _
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    //  `   a-o
    0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // p-z                                     {     |     }     ~
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1A, 0x2B, 0x1B, 0x29};

int letter_index(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<int>(ch - 'a');
  if (ch >= 'A' && ch <= 'Z') return static_cast<int>(ch - 'A');
  return -1;
}

int scan_of(char32_t ch) {
  if (int i = letter_index(ch); i >= 0) return kLetterScan[i];
  if (ch >= 0x20 && ch < 0x7F) return kPunctScan[ch - 0x20];
  return 0;
}

KeyCode make_key(int scan, int ch) { return static_cast<KeyCode>(scan << 8 | (ch & 0xFF)); }

// Control characters that are keys of their own on the PC keyboard.
struct ControlKey {
  char32_t ch;
  KeyCode key;
};
constexpr ControlKey kControlKeys[] = {
    {0x00, 0x0300},         {0x08, key::backspace}, {0x09, key::tab},  {0x0A, key::ctrl_enter},
    {0x0D, key::enter},     {0x1B, key::esc},       {0x1C, 0x2B1C},   {0x1D, 0x1B1D},
    {0x1E, 0x071E},         {0x1F, 0x0C1F},         {0x7F, key::backspace},
};
// clang-format on

// A character typed on its own.
KeyCode plain_key(char32_t ch) {
  for (const ControlKey& c : kControlKeys)
    if (c.ch == ch) return c.key;
  if (ch >= 0x01 && ch <= 0x1A) return make_key(kLetterScan[ch - 1], static_cast<int>(ch));
  if (ch >= 0x20 && ch < 0x7F) return make_key(scan_of(ch), static_cast<int>(ch));
  // Other characters as their CP437 byte, with no scan code (as Alt+keypad typed them).
  const int byte = unicode_to_cp437(ch);
  return byte > 0 ? static_cast<KeyCode>(byte) : key::none;
}

// Alt with a key: the scan code alone; the number row has codes of its own.
KeyCode alt_key(char32_t ch) {
  if (ch >= '1' && ch <= '9') return make_key(0x78 + static_cast<int>(ch - '1'), 0);
  switch (ch) {
    case '0': return 0x8100;
    case '-': return 0x8200;
    case '=': return 0x8300;
    case 0x0D: return 0x1C00;
    case 0x09: return 0xA500;
    case 0x08:
    case 0x7F: return 0x0E00;
    default: break;
  }
  if (ch > 0x20 && ch < 0x7F) return make_key(scan_of(ch), 0);
  return key::none;
}

struct NamedKey {
  int code;
  KeyCode key;
};

// ncurses function key codes.
// clang-format off
constexpr NamedKey kCursesKeys[] = {
    {KEY_F(1), key::f1},       {KEY_F(2), key::f2},       {KEY_F(3), key::f3},
    {KEY_F(4), key::f4},       {KEY_F(5), key::f5},       {KEY_F(6), key::f6},
    {KEY_F(7), key::f7},       {KEY_F(8), key::f8},       {KEY_F(9), key::f9},
    {KEY_F(10), key::f10},     {KEY_F(11), 0x8500},       {KEY_F(12), 0x8600},
    {KEY_UP, key::up},         {KEY_DOWN, key::down},     {KEY_LEFT, key::left},
    {KEY_RIGHT, key::right},   {KEY_HOME, key::home},     {KEY_END, key::end},
    {KEY_PPAGE, key::pgup},    {KEY_NPAGE, key::pgdn},    {KEY_IC, key::ins},
    {KEY_DC, key::del},        {KEY_BTAB, key::shift_tab}, {KEY_BACKSPACE, key::backspace},
    {KEY_ENTER, key::enter},   {KEY_A1, key::home},       {KEY_A3, key::pgup},
    {KEY_C1, key::end},        {KEY_C3, key::pgdn},       {KEY_FIND, key::home},
    {KEY_SELECT, key::end},    {KEY_LL, key::end},        {KEY_SLEFT, key::left},
    {KEY_SRIGHT, key::right},  {KEY_SHOME, key::home},    {KEY_SEND, key::end},
    {KEY_SIC, key::ins},       {KEY_SDC, key::del},
};

// ESC [ n ~
constexpr NamedKey kTildeKeys[] = {
    {1, key::home}, {2, key::ins},  {3, key::del},  {4, key::end},  {5, key::pgup},
    {6, key::pgdn}, {7, key::home}, {8, key::end},  {11, key::f1},  {12, key::f2},
    {13, key::f3},  {14, key::f4},  {15, key::f5},  {17, key::f6},  {18, key::f7},
    {19, key::f8},  {20, key::f9},  {21, key::f10}, {23, 0x8500},   {24, 0x8600},
};

struct LetterKey {
  char final_byte;
  KeyCode key;
};

// ESC [ x (and ESC [ 1 ; m x with modifiers, which are dropped).
constexpr LetterKey kCsiLetterKeys[] = {
    {'A', key::up},   {'B', key::down},      {'C', key::right}, {'D', key::left},
    {'H', key::home}, {'F', key::end},       {'Z', key::shift_tab},
    {'P', key::f1},   {'Q', key::f2},        {'S', key::f4},
};

// ESC O x
constexpr LetterKey kSs3Keys[] = {
    {'P', key::f1},   {'Q', key::f2},   {'R', key::f3},    {'S', key::f4},
    {'A', key::up},   {'B', key::down}, {'C', key::right}, {'D', key::left},
    {'H', key::home}, {'F', key::end},  {'M', key::enter},
};

// ESC [ [ x: the Linux console's F1 to F5.
constexpr LetterKey kLinuxFKeys[] = {
    {'A', key::f1}, {'B', key::f2}, {'C', key::f3}, {'D', key::f4}, {'E', key::f5},
};
// clang-format on

template <typename Table>
KeyCode find_letter(const Table& table, char32_t ch) {
  for (const LetterKey& k : table)
    if (static_cast<char32_t>(k.final_byte) == ch) return k.key;
  return key::none;
}

KeyCode find_named(const NamedKey* begin, const NamedKey* end, int code) {
  for (const NamedKey* k = begin; k != end; ++k)
    if (k->code == code) return k->key;
  return key::none;
}

// A character with xterm modifiers (1 + shift 1, alt 2, ctrl 4), as
// modifyOtherKeys and the kitty protocol report them.
KeyCode modified_char(int code, int modifiers) {
  const int m = modifiers > 0 ? modifiers - 1 : 0;
  const bool alt = m & 2, ctrl = m & 4, shift = m & 1;
  if (code == 0x0D) return ctrl ? key::ctrl_enter : alt ? KeyCode{0x1C00} : key::enter;
  if (code == 0x09) return shift ? key::shift_tab : key::tab;
  if (code < 0 || code > 0x10FFFF) return key::none;
  const auto ch = static_cast<char32_t>(code);
  if (alt) return alt_key(ch);
  if (ctrl && letter_index(ch) >= 0) return plain_key(static_cast<char32_t>(letter_index(ch) + 1));
  return plain_key(ch);
}

// Up to three numbers separated by ';' (missing ones are 0). False when the
// parameters hold anything else (private markers such as '<' or '?').
bool parse_params(std::string_view text, int (&values)[3]) {
  values[0] = values[1] = values[2] = 0;
  int n = 0;
  while (!text.empty()) {
    if (n == 3) return false;
    const size_t semi = text.find(';');
    const std::string_view part = text.substr(0, semi);
    if (!part.empty()) {
      auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), values[n]);
      if (ec != std::errc() || ptr != part.data() + part.size()) return false;
    }
    ++n;
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return true;
}

}  // namespace

int escape_delay_ms(const char* escdelay, bool over_ssh) {
  if (escdelay && *escdelay) {
    int value = 0;
    const char* end = escdelay + std::char_traits<char>::length(escdelay);
    auto [ptr, ec] = std::from_chars(escdelay, end, value);
    if (ec == std::errc() && ptr == end && value >= 0) return value;
  }
  return over_ssh ? 100 : 50;
}

void KeyDecoder::emit(KeyCode k) {
  if (k == key::none || count_ == out_.size()) return;
  out_[(head_ + count_) % out_.size()] = k;
  ++count_;
}

KeyCode KeyDecoder::take() {
  if (count_ == 0) return key::none;
  const KeyCode k = out_[head_];
  head_ = (head_ + 1) % out_.size();
  --count_;
  return k;
}

void KeyDecoder::clear() {
  state_ = State::idle;
  head_ = count_ = 0;
}

int64_t KeyDecoder::deadline() const { return state_ == State::idle ? -1 : last_ms_ + delay_; }

void KeyDecoder::expire(int64_t now_ms) {
  if (state_ != State::idle && now_ms >= last_ms_ + delay_) resolve_prefix();
}

// Nothing more came: ESC alone is Esc; ESC O and ESC [ are Alt-O and Alt-[
// typed on their own; a longer unfinished sequence is dropped.
void KeyDecoder::resolve_prefix() {
  if (state_ == State::esc) emit(key::esc);
  if (state_ == State::ss3) emit(alt_key('O'));
  if (state_ == State::csi && param_len_ == 0) emit(alt_key('['));
  state_ = State::idle;
}

void KeyDecoder::feed_key(int code, int64_t now_ms) {
  expire(now_ms);
  if (state_ != State::idle) resolve_prefix();
  last_ms_ = now_ms;
  emit(find_named(std::begin(kCursesKeys), std::end(kCursesKeys), code));
}

void KeyDecoder::feed_char(char32_t ch, int64_t now_ms) {
  expire(now_ms);
  last_ms_ = now_ms;
  switch (state_) {
    case State::idle: feed_idle(ch); break;
    case State::esc: feed_after_esc(ch); break;
    case State::csi: feed_csi(ch); break;
    case State::ss3:
      state_ = State::idle;
      emit(find_letter(kSs3Keys, ch));
      break;
    case State::csi_bracket:
      state_ = State::idle;
      emit(find_letter(kLinuxFKeys, ch));
      break;
  }
}

void KeyDecoder::feed_idle(char32_t ch) {
  if (ch == kEsc) {
    state_ = State::esc;
    return;
  }
  emit(plain_key(ch));
}

void KeyDecoder::feed_after_esc(char32_t ch) {
  state_ = State::idle;
  if (ch == kEsc) {  // two quick presses arrive so inside tmux: one Esc
    emit(key::esc);
    return;
  }
  if (ch == '[') {
    state_ = State::csi;
    param_len_ = 0;
    param_overflow_ = false;
    return;
  }
  if (ch == 'O') {
    state_ = State::ss3;
    return;
  }
  if (KeyCode alt = alt_key(ch); alt != key::none) {
    emit(alt);
    return;
  }
  emit(key::esc);
  emit(plain_key(ch));
}

void KeyDecoder::feed_csi(char32_t ch) {
  if (ch == '[' && param_len_ == 0) {
    state_ = State::csi_bracket;
    return;
  }
  if (ch >= 0x20 && ch <= 0x3F) {  // parameter and intermediate bytes
    if (param_len_ < params_.size())
      params_[param_len_++] = static_cast<char>(ch);
    else
      param_overflow_ = true;
    return;
  }
  state_ = State::idle;
  if (ch >= 0x40 && ch <= 0x7E) {
    finish_csi(static_cast<char>(ch));
    return;
  }
  feed_idle(ch);  // not part of a sequence: the sequence is dropped, the key kept
}

void KeyDecoder::finish_csi(char final_byte) {
  int p[3];
  if (param_overflow_ || !parse_params(std::string_view(params_.data(), param_len_), p)) return;
  if (final_byte == '~') {
    if (p[0] == 27) {
      emit(modified_char(p[2], p[1]));
      return;
    }
    emit(find_named(std::begin(kTildeKeys), std::end(kTildeKeys), p[0]));
    return;
  }
  if (final_byte == 'u') {
    emit(modified_char(p[0], p[1]));
    return;
  }
  // Letters with parameters other than "1;modifiers" are reports, not keys.
  if (param_len_ == 0 || p[0] == 1)
    emit(find_letter(kCsiLetterKeys, static_cast<char32_t>(final_byte)));
}

}  // namespace glean

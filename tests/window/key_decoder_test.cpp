/*
 * Checks how raw terminal input turns into PC-style key codes, with virtual times passed in so
 * that no test has to sleep. The helpers build lists of timed inputs, decode plays a list into a
 * fresh KeyDecoder and collects what comes out, and a table row names the codes expected. Two
 * tests drive a decoder by hand to see its deadline and its clearing, and the last checks how the
 * escape delay is chosen.
 */
#include "common/window/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Has to stand before the include: it keeps curses from defining macros for its own functions,
// whose names, such as clear, are also method names here.
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace glean {
namespace {

// The table writes its boundary times relative to this value, so they move with it: kDelay - 1 is
// still inside the delay, kDelay itself is past it.
constexpr int64_t kDelay = 50;

// One input: a character, or an ncurses function key code, at a virtual time.
struct Input {
  // Decides which feed method gets the value, since the number alone does not tell a character
  // from a function key code.
  enum Kind { ch, code } kind;
  int value;
  int64_t at_ms;
};
Input C(char32_t c, int64_t at = 0) { return {Input::ch, static_cast<int>(c), at}; }
Input K(int code, int64_t at = 0) { return {Input::code, code, at}; }
// Characters that arrive together, as a terminal writes a key sequence.
std::vector<Input> S(std::string_view text, int64_t at = 0) {
  // The bytes share one time, so the delay cannot run out between them. Reading them as unsigned
  // char keeps a byte above 0x7F from turning negative and then into a huge char32_t.
  std::vector<Input> v;
  for (unsigned char c : text) v.push_back(C(c, at));
  return v;
}

struct Case {
  const char* name;
  std::vector<Input> inputs;
  int64_t end_ms;  // the decoder is expired at this time after the inputs
  // In order of arrival; an empty list means that the input must produce nothing.
  std::vector<KeyCode> keys;
};

// Keys are drained after each input and once more after the expiry, so the result holds them in
// the order the decoder released them. Expiry is called only at the end; a prefix that times out
// earlier must be resolved by the next feed call. With ESC at 100 and x at 150, that call alone
// has to yield both esc and x.
std::vector<KeyCode> decode(const Case& c) {
  KeyDecoder d(kDelay);
  std::vector<KeyCode> out;
  auto drain = [&] {
    while (d.has_key()) out.push_back(d.take());
  };
  for (const Input& in : c.inputs) {
    if (in.kind == Input::ch)
      d.feed_char(static_cast<char32_t>(in.value), in.at_ms);
    else
      d.feed_key(in.value, in.at_ms);
    drain();
  }
  // Releases a prefix that is still waiting: a lone ESC fed at 0 gives esc when the end is 50 and
  // nothing when it is 49.
  d.expire(c.end_ms);
  drain();
  return out;
}

// Takes the first list by value and appends to that copy. Times are not shifted, so both parts
// keep the times they were built with.
std::vector<Input> cat(std::vector<Input> a, const std::vector<Input>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A code holds the scan code in its high byte and the character in its low byte: y is 0x1579, Y is
// 0x1559 from the same key, and alt-q is 0x1000 with no character. In the CSI forms with
// modifiers, the modifier number is one plus a bit mask, so 3 is Alt and 5 is Ctrl: ESC[120;3u is
// character 120, x, with Alt. The literals "\x1b" "1" are split because a hex escape would
// otherwise swallow the digit.
TEST(KeyDecoder, Table) {
  // clang-format off
  const Case cases[] = {
      // Printable characters with their scan codes.
      {"y", S("y"), 0, {0x1579}},
      {"Y", S("Y"), 0, {0x1559}},
      {"n", S("n"), 0, {0x316E}},
      {"N", S("N"), 0, {0x314E}},
      {"seven", S("7"), 0, {0x0837}},
      {"space", S(" "), 0, {0x3920}},
      {"punctuation", S("@:?~\\"), 0, {0x0340, 0x273A, 0x353F, 0x297E, 0x2B5C}},
      {"cp437 letter", {C(U'é')}, 0, {0x0082}},
      {"no cp437 character", {C(U'€')}, 0, {}},
      // Control characters.
      {"enter is ^M", S("\r"), 0, {key::enter}},
      {"ctrl-enter is ^J", S("\n"), 0, {key::ctrl_enter}},
      {"tab", S("\t"), 0, {key::tab}},
      {"backspace ^H", S("\b"), 0, {key::backspace}},
      {"backspace DEL", S("\x7f"), 0, {key::backspace}},
      {"ctrl-c", S("\x03"), 0, {key::ctrl_c}},
      {"ctrl-y", S("\x19"), 0, {key::ctrl_y}},
      {"ctrl-a", S("\x01"), 0, {0x1E01}},
      // ncurses function keys.
      {"F1", {K(KEY_F(1))}, 0, {key::f1}},
      {"F10", {K(KEY_F(10))}, 0, {key::f10}},
      {"arrows", {K(KEY_UP), K(KEY_DOWN), K(KEY_LEFT), K(KEY_RIGHT)}, 0,
       {key::up, key::down, key::left, key::right}},
      {"navigation", {K(KEY_HOME), K(KEY_END), K(KEY_PPAGE), K(KEY_NPAGE), K(KEY_IC), K(KEY_DC)}, 0,
       {key::home, key::end, key::pgup, key::pgdn, key::ins, key::del}},
      {"shift-tab", {K(KEY_BTAB)}, 0, {key::shift_tab}},
      {"KEY_BACKSPACE", {K(KEY_BACKSPACE)}, 0, {key::backspace}},
      {"vt220 find and select", {K(KEY_FIND), K(KEY_SELECT)}, 0, {key::home, key::end}},
      {"unknown function key", {K(KEY_MAX)}, 0, {}},
      // Escape: alone, doubled, as Alt.
      {"lone esc after the delay", S("\x1b"), kDelay, {key::esc}},
      {"lone esc not yet", S("\x1b"), kDelay - 1, {}},
      {"esc esc is one esc", S("\x1b\x1b"), kDelay, {key::esc}},
      {"alt-x", S("\x1bx"), 0, {key::alt_x}},
      {"alt-X", S("\x1bX"), 0, {key::alt_x}},
      {"alt-q", S("\x1bq"), 0, {0x1000}},
      {"alt-1 alt-0 alt-minus", cat(cat(S("\x1b" "1"), S("\x1b" "0")), S("\x1b-")), 0, {0x7800, 0x8100, 0x8200}},
      {"alt-x just inside the delay", {C(0x1B, 100), C('x', 100 + kDelay - 1)}, 200, {key::alt_x}},
      {"esc then x at the delay", {C(0x1B, 100), C('x', 100 + kDelay)}, 200, {key::esc, 0x2D78}},
      {"esc then F1 key", {C(0x1B), K(KEY_F(1), 10)}, 100, {key::esc, key::f1}},
      {"esc then a control character", S("\x1b\x01"), 0, {key::esc, 0x1E01}},
      // Sequences that terminfo entries lack.
      {"home ESC[1~", S("\x1b[1~"), 0, {key::home}},
      {"end ESC[4~", S("\x1b[4~"), 0, {key::end}},
      {"ins del pgup pgdn", S("\x1b[2~\x1b[3~\x1b[5~\x1b[6~"), 0, {key::ins, key::del, key::pgup, key::pgdn}},
      {"rxvt home end ESC[7~ ESC[8~", S("\x1b[7~\x1b[8~"), 0, {key::home, key::end}},
      {"F1 ESC O P", S("\x1bOP"), 0, {key::f1}},
      {"F4 ESC O S", S("\x1bOS"), 0, {key::f4}},
      {"F1 ESC[11~", S("\x1b[11~"), 0, {key::f1}},
      {"F5 ESC[15~", S("\x1b[15~"), 0, {key::f5}},
      {"F6 ESC[17~", S("\x1b[17~"), 0, {key::f6}},
      {"F10 ESC[21~", S("\x1b[21~"), 0, {key::f10}},
      {"linux console F1 ESC[[A", S("\x1b[[A"), 0, {key::f1}},
      {"linux console F5 ESC[[E", S("\x1b[[E"), 0, {key::f5}},
      {"arrows CSI", S("\x1b[A\x1b[B\x1b[C\x1b[D"), 0, {key::up, key::down, key::right, key::left}},
      {"arrows SS3", S("\x1bOA\x1bOD"), 0, {key::up, key::left}},
      {"home end CSI H F", S("\x1b[H\x1b[F"), 0, {key::home, key::end}},
      {"home end SS3 H F", S("\x1bOH\x1bOF"), 0, {key::home, key::end}},
      {"shift-tab ESC[Z", S("\x1b[Z"), 0, {key::shift_tab}},
      {"ctrl-up drops the modifier", S("\x1b[1;5A"), 0, {key::up}},
      {"keypad enter ESC O M", S("\x1bOM"), 0, {key::enter}},
      {"ctrl-enter modifyOtherKeys", S("\x1b[27;5;13~"), 0, {key::ctrl_enter}},
      {"ctrl-enter kitty", S("\x1b[13;5u"), 0, {key::ctrl_enter}},
      {"plain enter kitty", S("\x1b[13u"), 0, {key::enter}},
      {"alt-x kitty", S("\x1b[120;3u"), 0, {key::alt_x}},
      {"ctrl-c kitty", S("\x1b[99;5u"), 0, {key::ctrl_c}},
      {"shift-tab modifyOtherKeys", S("\x1b[27;2;9~"), 0, {key::shift_tab}},
      // Not keys: dropped without leaking characters.
      {"cursor position report", S("\x1b[12;40R"), 0, {}},
      {"sgr mouse report", S("\x1b[<0;10;5M"), 0, {}},
      {"unknown tilde code", S("\x1b[99~"), 0, {}},
      {"overlong parameters", S("\x1b[1111111111111111111111~"), 0, {}},
      {"unknown SS3", S("\x1bOz"), 0, {}},
      // Unfinished prefixes when the delay runs out.
      {"alt-O alone", S("\x1bO"), kDelay, {0x1800}},
      {"alt-[ alone", S("\x1b["), kDelay, {0x1A00}},
      {"unfinished sequence dropped", S("\x1b[1;5"), kDelay, {}},
      {"sequence broken by a control char", S("\x1b[1\r"), 0, {key::enter}},
      {"keys after a sequence", cat(S("\x1b[4~"), S("y")), 0, {key::end, 0x1579}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(decode(c), c.keys) << c.name;
}

// Each byte of an unfinished sequence restarts the delay: ESC at 1000 gives 1050, and [ at 1030
// moves it to 1080. The final A completes the key, and -1 then says that nothing is waiting.
// Taking from an empty decoder gives key::none.
TEST(KeyDecoder, DeadlineFollowsTheLastByteOfAPrefix) {
  KeyDecoder d(kDelay);
  EXPECT_EQ(d.deadline(), -1);
  d.feed_char(0x1B, 1000);
  EXPECT_EQ(d.deadline(), 1000 + kDelay);
  d.feed_char('[', 1030);
  EXPECT_EQ(d.deadline(), 1030 + kDelay);
  d.feed_char('A', 1040);
  EXPECT_EQ(d.deadline(), -1);
  EXPECT_EQ(d.take(), key::up);
  EXPECT_EQ(d.take(), key::none);
}

// At the call to clear, y is a finished key and ESC an open prefix, so both kinds of state are
// covered. The expiry at 1000, far past the delay, shows that no esc turns up later.
TEST(KeyDecoder, ClearDropsKeysAndPrefix) {
  KeyDecoder d(kDelay);
  d.feed_char('y', 0);
  d.feed_char(0x1B, 0);
  d.clear();
  EXPECT_FALSE(d.has_key());
  EXPECT_EQ(d.deadline(), -1);
  d.expire(1000);
  EXPECT_FALSE(d.has_key());
}

TEST(KeyDecoder, EscapeDelayFromTheEnvironment) {
  struct Case {
    // A plain non-negative number wins over the default, with or without ssh, and 0 counts as one.
    // Unset, empty, negative or partly numeric text such as 10ms falls back to the default, 50
    // locally and 100 over ssh.
    const char* escdelay;
    bool ssh;
    int ms;
  };
  // clang-format off
  const Case cases[] = {
      {nullptr, false, 50}, {nullptr, true, 100}, {"", true, 100},   {"25", false, 25},
      {"25", true, 25},     {"0", true, 0},       {"abc", false, 50}, {"-5", false, 50},
      {"10ms", true, 100},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(escape_delay_ms(c.escdelay, c.ssh), c.ms)
        << (c.escdelay ? c.escdelay : "(unset)") << c.ssh;
}

}  // namespace
}  // namespace glean

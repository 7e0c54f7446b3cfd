#pragma once
// Terminal input to PC key codes. Pure: fed what ncurses' get_wch returns (a
// character, or a function key code it decoded from terminfo) with the time it
// arrived, so tests run it on virtual time.
//
// ESC starts a prefix that waits for the escape delay: ESC + letter is
// Alt-letter, ESC ESC is one Esc, ESC [ ... and ESC O ... are the common key
// sequences terminfo entries lack (Home as ESC [ 1 ~, F1 as ESC O P, Ctrl-Enter
// as ESC [ 27 ; 5 ; 13 ~ or ESC [ 13 ; 5 u ...). A lone ESC becomes Esc once
// the delay has passed with nothing after it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/window/keys.h"

namespace glean {

// The escape delay in milliseconds: ESCDELAY when it holds a number, else
// 50 ms, or 100 ms over SSH (where a short delay splits Alt-X into Esc, x).
int escape_delay_ms(const char* escdelay, bool over_ssh);

class KeyDecoder {
 public:
  explicit KeyDecoder(int64_t escape_delay_ms) : delay_(escape_delay_ms) {}

  // A character (Unicode) at time now_ms.
  void feed_char(char32_t ch, int64_t now_ms);
  // A function key code from ncurses (KEY_F(1), KEY_HOME ...).
  void feed_key(int code, int64_t now_ms);
  // Time has passed with no input: a prefix older than the delay is resolved.
  void expire(int64_t now_ms);
  // When a held prefix will be resolved if nothing follows it; -1 when none is held.
  int64_t deadline() const;

  // The next decoded key, key::none when there is none.
  KeyCode take();
  bool has_key() const { return count_ > 0; }
  // A key decoded elsewhere (a mouse button), queued behind the others.
  void push(KeyCode k) { emit(k); }
  // Forget keys and any held prefix (type-ahead discarded).
  void clear();

 private:
  enum class State { idle, esc, csi, ss3, csi_bracket };

  void emit(KeyCode k);
  void resolve_prefix();
  void feed_idle(char32_t ch);
  void feed_after_esc(char32_t ch);
  void feed_csi(char32_t ch);
  void finish_csi(char final_byte);

  int64_t delay_;
  State state_ = State::idle;
  int64_t last_ms_ = 0;
  std::array<char, 16> params_{};
  size_t param_len_ = 0;
  bool param_overflow_ = false;
  std::array<KeyCode, 8> out_{};
  size_t head_ = 0, count_ = 0;
};

}  // namespace glean

#pragma once
// Key reading. Every key a program reads comes through here: it is the only
// place where hot keys (a routine and a substitute key) and the help key are
// served, so they run only while a program waits for a key.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "common/window/display.h"
#include "common/window/keys.h"

namespace glean {

class Screen;

class Keyboard {
 public:
  Keyboard(Display& display, const Screen& screen) : display_(display), screen_(screen) {}

  // Registers (or replaces) a hot key. After the routine the substitute key,
  // when not key::none, is handed to whatever is reading keys.
  void add_hot_key(KeyCode key, std::function<void()> routine, KeyCode substitute = key::none);
  void remove_hot_key(KeyCode key);
  bool is_hot_key(KeyCode key) const;

  // Waits for a key without limit, serving hot keys.
  KeyCode get_key();
  // Discards type-ahead, then waits at most `ticks` PC clock ticks. After a hot
  // key was served during the wait it waits for a key without limit. Returns
  // the key, or key::none when the time ran out.
  KeyCode wait_ticks(int ticks);
  // Waits for one of `chars`; Enter gives `enter_default`, Esc gives 0 (no
  // answer), other keys are ignored. The answer is echoed by `echo`.
  char get_one_of(std::string_view chars, char enter_default,
                  const std::function<void(char)>& echo = {});
  // Waits at most timeout_ms for a key (0: only a key already typed), serving
  // hot keys; keys typed ahead are kept. key::none when none came.
  KeyCode wait_ms(int64_t timeout_ms) { return read_one(timeout_ms); }
  // Discards type-ahead.
  void drain();

 private:
  struct HotKey {
    KeyCode key;
    std::function<void()> routine;
    KeyCode substitute;
  };
  // One key from the display within timeout_ms; leaves on a pending signal or
  // Ctrl-C. Serves hot keys: returns none after a routine without substitute.
  KeyCode read_one(int64_t timeout_ms);
  void check_signals();

  Display& display_;
  const Screen& screen_;
  std::vector<HotKey> hot_keys_;
  uint64_t served_ = 0;
};

}  // namespace glean

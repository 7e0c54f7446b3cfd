/*
 * Reads keys from the display and serves hot keys on the way to the caller. get_key, wait_ticks
 * and get_one_of all end in read_one, which presents the screen, reads one key, throws ProgramExit
 * on a pending signal and runs a matching routine. A hot key's substitute is returned as if typed,
 * without being looked up as a hot key itself.
 */
#include "common/window/keyboard.h"

#include <algorithm>
#include <csignal>

#include "common/process/program_exit.h"
#include "common/process/signals.h"
#include "common/screen/screen.h"
#include "common/window/ticks.h"

namespace glean {

void Keyboard::add_hot_key(KeyCode key, std::function<void()> routine, KeyCode substitute) {
  // Dropping the old entry first keeps at most one per key, so the first match in read_one is the
  // right one.
  remove_hot_key(key);
  hot_keys_.push_back({key, std::move(routine), substitute});
}

void Keyboard::remove_hot_key(KeyCode key) {
  std::erase_if(hot_keys_, [key](const HotKey& h) { return h.key == key; });
}

bool Keyboard::is_hot_key(KeyCode key) const {
  return std::any_of(hot_keys_.begin(), hot_keys_.end(),
                     [key](const HotKey& h) { return h.key == key; });
}

void Keyboard::check_signals() {
  if (int sig = pending_signal()) throw ProgramExit{signal_status(sig)};
}

KeyCode Keyboard::read_one(int64_t timeout_ms) {
  display_.present(screen_, false);
  const KeyCode k = display_.read_key(timeout_ms);
  check_signals();
  if (k == key::ctrl_c) {
    // Ctrl-C typed as a key ends the program as SIGINT would.
    raise_pending_signal(SIGINT);
    check_signals();
  }
  auto hot =
      std::find_if(hot_keys_.begin(), hot_keys_.end(), [k](const HotKey& h) { return h.key == k; });
  if (k == key::none || hot == hot_keys_.end()) return k;
  // Copy: the routine may change the hot-key list (help takes its key out).
  HotKey served = *hot;
  // wait_ticks compares this count, since key::none alone may also mean a timeout.
  ++served_;
  served.routine();
  return served.substitute;
}

KeyCode Keyboard::get_key() {
  for (;;) {
    if (KeyCode k = read_one(-1); k != key::none) return k;
  }
}

KeyCode Keyboard::wait_ticks(int ticks) {
  drain();
  const uint64_t served_before = served_;
  const int64_t deadline = display_.now_ms() + ticks_to_ms(ticks);
  for (;;) {
    int64_t timeout = -1;
    // The time left is recomputed on each pass; once a hot key has run, timeout stays -1 and the
    // deadline no longer applies.
    if (served_ == served_before) {
      timeout = deadline - display_.now_ms();
      if (timeout <= 0) return key::none;
    }
    const KeyCode k = read_one(timeout);
    if (k != key::none) return k;
  }
}

char Keyboard::get_one_of(std::string_view chars, char enter_default,
                          const std::function<void(char)>& echo) {
  for (;;) {
    const KeyCode k = get_key();
    if (k == key::esc) return 0;
    // Extended keys have character part 0 (F1, 0x3B00, gives 0) and are skipped, so 0 can only
    // mean Esc.
    const char c = k == key::enter ? enter_default : key::ascii(k);
    if (c != 0 && chars.find(c) != std::string_view::npos) {
      if (echo) echo(c);
      return c;
    }
  }
}

void Keyboard::drain() { display_.drain_keys(); }

}  // namespace glean

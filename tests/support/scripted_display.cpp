/*
 * Hands out queued keys in order, one per read_key(), and moves a virtual clock by the time each
 * wait would take instead of sleeping. present() keeps the latest screen, which every wait then
 * records.
 */
#include "tests/support/scripted_display.h"

namespace glean {

void ScriptedDisplay::press(KeyCode key, int64_t after_ms) {
  keys_.push_back({key, after_ms, false});
}

void ScriptedDisplay::press_text(std::string_view text) {
  for (unsigned char c : text) press(c == '\r' ? key::enter : static_cast<KeyCode>(c));
}

void ScriptedDisplay::type_ahead(KeyCode key) { keys_.push_back({key, 0, true}); }

void ScriptedDisplay::present(const Screen& screen, bool) {
  ++presents;
  last_presented = screen;
}

KeyCode ScriptedDisplay::read_key(int64_t timeout_ms) {
  waits.push_back(last_presented);
  // Runs before the queue is examined, so the callback can still add the key that this wait
  // returns.
  if (on_wait_) on_wait_(last_presented);
  if (keys_.empty()) {
    if (timeout_ms < 0) throw ScriptExhausted();
    now_ += timeout_ms;
    return key::none;
  }
  Scripted& next = keys_.front();
  // The key lies beyond this wait: due in 500 ms with a limit of 200, it stays queued with 300
  // left.
  if (timeout_ms >= 0 && next.after_ms > timeout_ms) {
    now_ += timeout_ms;
    next.after_ms -= timeout_ms;
    return key::none;
  }
  now_ += next.after_ms;
  const KeyCode k = next.key;
  keys_.pop_front();
  return k;
}

// Stops at the first key from press(); type-ahead queued behind that one stays.
void ScriptedDisplay::drain_keys() {
  while (!keys_.empty() && keys_.front().type_ahead) keys_.pop_front();
}

}  // namespace glean

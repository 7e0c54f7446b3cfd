#pragma once
// The display for tests: a script of keys and a virtual clock. Keys pressed
// with press() arrive while the program waits for a key (after_ms into that
// wait); keys given with type_ahead() are already waiting and are dropped by a
// discard of type-ahead. A wait without limit on an empty script throws
// ScriptExhausted, so a test never hangs.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/window/display.h"

namespace glean {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted()
      : std::runtime_error("scripted display: no key left for a wait without limit") {}
};

class ScriptedDisplay : public Display {
 public:
  explicit ScriptedDisplay(bool terminal = true) : terminal_(terminal) {}

  void press(KeyCode key, int64_t after_ms = 0);
  // Each character as its key (Enter for '\r').
  void press_text(std::string_view text);
  void type_ahead(KeyCode key);
  void set_monochrome(bool mono) { mono_ = mono; }
  // Called with the Screen at every key wait, before the key is taken.
  void on_wait(std::function<void(const Screen&)> f) { on_wait_ = std::move(f); }

  bool is_terminal() const override { return terminal_; }
  bool monochrome() const override { return mono_; }
  int shown_rows() const override { return rows; }
  void follow_terminal_rows() override { follows_rows = true; }
  void start() override { ++starts; }
  void stop() override { ++stops; }
  void present(const Screen& screen, bool streaming) override;
  KeyCode read_key(int64_t timeout_ms) override;
  void drain_keys() override;
  void beep() override { ++beeps; }
  int64_t now_ms() override { return now_; }
  void error_text(std::string_view text) override { error_texts.emplace_back(text); }

  // What the program did, for tests.
  Screen last_presented;
  std::vector<Screen> waits;  // the Screen at each key wait
  std::vector<std::string> error_texts;
  int beeps = 0, presents = 0, starts = 0, stops = 0;
  int rows = kScreenRows;  // the terminal's rows, as shown_rows() tells them
  bool follows_rows = false;
  size_t pending() const { return keys_.size(); }
  void advance(int64_t ms) { now_ += ms; }

 private:
  struct Scripted {
    KeyCode key;
    int64_t after_ms;
    bool type_ahead;
  };
  bool terminal_;
  bool mono_ = false;
  int64_t now_ = 0;
  std::deque<Scripted> keys_;
  std::function<void(const Screen&)> on_wait_;
};

}  // namespace glean

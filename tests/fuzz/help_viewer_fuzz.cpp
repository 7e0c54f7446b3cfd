// libFuzzer target: the F1 help window over a help file of the fuzzer's
// bytes, driven by a key sequence from the input, on top of a window that
// stands for the editor's form.
//
// Input: one byte for the number of keys (0 to 63), two bytes of category
// (little-endian, signed), the keys (one byte each, kKeys), then the help file.
//
// Properties beyond "no crash, no sanitizer report, no hang": once help has
// ended and the interrupted wait has its key, every cell of the screen, the
// cursor and the current category are as before F1, the form window is still
// the only window, and F1 is a hot key again.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/help/help.h"
#include "common/process/signals.h"
#include "common/window/kit.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_display.h"

namespace {

using glean::KeyCode;
using glean::fuzz::require;
namespace key = glean::key;

// clang-format off
constexpr KeyCode kKeys[] = {
    key::esc,  key::pgdn, key::pgup, key::right, key::left, key::down, key::up, key::home,
    key::end,  key::enter, key::f1,  key::tab,   'x',       ' ',       key::f10, key::alt_x,
};
// clang-format on
constexpr KeyCode kAfter = 'z';  // the key the interrupted wait returns
constexpr int kEscapes = 4;      // enough to leave help from a message or a page

std::string g_scratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_scratch = glean::fuzz::enter_scratch_directory("help");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  glean::fuzz::Input in(data, size);
  const int keys = in.byte() & 0x3F;
  const uint8_t lo = in.byte(), hi = in.byte();
  const auto category = static_cast<int16_t>(lo | hi << 8);

  glean::ScriptedDisplay display;
  glean::Kit kit(display);
  glean::setup_help(kit, glean::HelpSetup{"gleanset.hlp", key::f1, 0x79, 0x70, 0x7F, 0x74,
                                          [&kit] { kit.windows.add_shadow(); }});
  kit.windows.open(6, 0, 22, 77, 1, 0x3F, 0x3F);
  kit.windows.add_shadow();
  kit.windows.set_help_category(1);
  kit.windows.print_at(0, 2, "B.B.S. Name ..................", 0x30);
  kit.windows.move_cursor(0, 35);
  kit.show_cursor();
  kit.windows.set_current_help_category(category);

  display.press(key::f1);
  for (int i = 0; i < keys; ++i) display.press(kKeys[in.byte() % std::size(kKeys)]);
  for (int i = 0; i < kEscapes; ++i) display.press(key::esc);
  display.press(kAfter);
  glean::fuzz::remove_plain_files();
  glean::fuzz::write_file("GLEANSET.HLP", in.rest());

  const glean::Screen before = kit.screen;
  bool ended = true;
  try {
    kit.keys.get_key();
  } catch (const glean::ScriptExhausted&) {
    ended = false;  // the keys ran out inside help
  }
  glean::clear_pending_signal();
  if (ended) {
    require(kit.screen.cells() == before.cells(), "help did not put the screen back");
    require(kit.screen.cursor == before.cursor, "help did not put the cursor back");
    require(kit.windows.help_category() == category, "help did not restore the current category");
    require(kit.windows.depth() == 1, "help left a window open");
    require(kit.keys.is_hot_key(key::f1), "F1 is no longer the help key");
  }
  return 0;
}

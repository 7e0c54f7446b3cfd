#include "editor/save.h"

#include <cstring>
#include <string>

#include "common/window/ticks.h"
#include "editor/editor.h"

namespace glean {
namespace {

// The saved message: one unframed row.
constexpr int kSavedRow = 13, kSavedCol0 = 16, kSavedCol1 = 61;
constexpr uint8_t kSavedAttr = 0x5F;
constexpr std::string_view kSavedText = "Configuration Saved, press any key to exit!";

void show_saved_message(Editor& ed) {
  WindowStack& win = ed.kit.windows;
  win.open(kSavedRow, kSavedCol0, kSavedRow, kSavedCol1, frame::none, kSavedAttr, kSavedAttr);
  win.add_shadow();
  ed.kit.hide_cursor();
  win.print_centred(0, kSavedText, kSavedAttr);
  ed.kit.keys.wait_ticks(kPauseTicks);  // drops type-ahead first
  win.close();
}

}  // namespace

bool save_configuration(Editor& ed) {
  const SaveResult result = save_node_config(ed.file, ed.config, ed.node_id);
  switch (result.step) {
    case SaveStep::saved: break;
    case SaveStep::seek:
      ed.kit.console.err(std::string("lseek to beginning failed: ") + std::strerror(result.error) +
                         "\n");
      return false;
    case SaveStep::write:
      ed.kit.console.printf("\nWrite failed, ret is %d", static_cast<int>(result.items_written));
      return false;
    case SaveStep::commit:
      // The bytes left the program but the system refused them (a full disk,
      // a failing device): to the sysop this is a write that did not complete.
      ed.kit.console.printf("\nWrite failed, ret is %d", 0);
      ed.kit.console.err(node_config_file_name(ed.node_id) + ": " + std::strerror(result.error) +
                         "\n");
      return false;
  }
  show_saved_message(ed);
  return true;
}

}  // namespace glean

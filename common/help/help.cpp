#include "common/help/help.h"

#include <memory>

#include "common/help/help_viewer.h"
#include "common/window/kit.h"

namespace glean {
namespace {

void register_help_key(Kit& kit, std::shared_ptr<const HelpSetup> setup);

// While help is up its key is an ordinary key (help ignores it), so help is
// never entered twice; it is a hot key again as soon as help ends.
void serve_help_key(Kit& kit, const std::shared_ptr<const HelpSetup>& setup) {
  struct PutBack {
    Kit& kit;
    const std::shared_ptr<const HelpSetup>& setup;
    ~PutBack() { register_help_key(kit, setup); }
  };
  kit.keys.remove_hot_key(setup->key);
  PutBack put_back{kit, setup};
  show_help(kit, *setup);
}

void register_help_key(Kit& kit, std::shared_ptr<const HelpSetup> setup) {
  const KeyCode key = setup->key;
  kit.keys.add_hot_key(key, [&kit, setup = std::move(setup)] { serve_help_key(kit, setup); });
}

}  // namespace

void setup_help(Kit& kit, HelpSetup setup) {
  register_help_key(kit, std::make_shared<const HelpSetup>(std::move(setup)));
}

}  // namespace glean

#pragma once
// Whether the developer keys work (Space clears the saved data, 1 starts a game, B lists
// unbound buttons). Players press Space by reflex, so a release build keeps them off unless
// asked for: `--dev` on the command line, `?dev=1` on the web page. Debug builds always have
// them.
#include "engine/runtime.h"

namespace game {

struct DeveloperMode {
#ifdef NDEBUG
  static constexpr bool kInEveryRun = false;
#else
  static constexpr bool kInEveryRun = true;  // a debug build is a developer's build
#endif
  bool requested = false;  // --dev

  bool on() const {
    return requested || kInEveryRun;
  }
  // The current runtime's; each run starts with it off.
  static DeveloperMode& current() {
    return engine::Runtime::current().state<DeveloperMode>();
  }
};

}  // namespace game

// The level and prefab loader: any file under the shipped assets either loads into a
// prefab template or is refused with an AssetError; never a crash or a hang.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/prefab.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "fuzz/fuzz_target.h"
#include "game/core/game_types.h"

namespace {

// A scratch assets root: the shipped folders linked in, and the input as fuzz/input.json,
// so that the input can name every shipped prefab.
struct Scratch {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("panroll-fuzz-level-" + std::to_string(::getpid()));
  std::unique_ptr<engine::Runtime> runtime;
  std::optional<engine::RuntimeScope> current;
  Scratch() {
    game::registerGameTypes();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "fuzz");
    for (auto& entry : std::filesystem::directory_iterator(PANROLL_ASSETS_DIR))
      std::filesystem::create_directory_symlink(entry.path(), root / entry.path().filename());
    engine::RuntimeOptions options;
    options.assetsRoot = root;
    runtime = std::make_unique<engine::Runtime>(options);
    current.emplace(*runtime);
  }
  ~Scratch() { std::filesystem::remove_all(root); }
};

}  // namespace

PANROLL_FUZZ_TARGET(level) {
  static Scratch scratch;
  {
    std::ofstream out(scratch.root / "fuzz/input.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine::Resources& resources = scratch.runtime->resources();
  resources.clearCache();
  try {
    resources.load<engine::Prefab>("fuzz/input.json");
  } catch (const engine::AssetError&) {
  } catch (const std::runtime_error&) {
  }
  return 0;
}

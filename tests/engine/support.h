#pragma once
// Shared bits of the engine tests: a throw-away assets folder and a runtime on it.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "engine/runtime.h"

namespace enginetest {

class TempAssets {
 public:
  TempAssets() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("panroll-engine-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
  }
  ~TempAssets() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void write(const std::string& path, const std::string& text) const {
    auto full = root_ / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << text;
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// A runtime over a temporary assets folder, with the given project settings.
struct TestWorld {
  TempAssets assets;
  std::unique_ptr<engine::Runtime> runtime;
  std::optional<engine::RuntimeScope> current;  // the test's runtime is current while it lives

  explicit TestWorld(const engine::ProjectSettings& settings = {}) {
    engine::RuntimeOptions options;
    options.assetsRoot = assets.root();
    options.settings = settings;
    runtime = std::make_unique<engine::Runtime>(options);
    current.emplace(*runtime);
  }
  engine::Scene& scene() { return runtime->scene(); }
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) runtime->frame(dt);
  }
};

}  // namespace enginetest

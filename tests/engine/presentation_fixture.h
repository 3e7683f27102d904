/*
 * Holds one runtime per test on an empty folder named after the test, with the presentation
 * modules added and a 720 by 1280 screen. SetUp makes the runtime current before it touches the
 * current input state, and the scope lasts until TearDown, so the static accessors work throughout
 * a test body. Tests write assets, build objects and step frames through the helpers.
 */
#pragma once
// A runtime with the presentation modules over a throwaway assets folder, for the UI,
// animation, audio and render tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/setup/modules.h"

namespace presentation_test {

class PresentationTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::path(testing::TempDir()) /
            ("presentation_" +
             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The name is the same on every run, so whatever an interrupted run left behind is cleared
    // first.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    engine::RuntimeOptions options;
    options.assetsRoot = root_;
    options.settings = engine::ProjectSettings{};
    runtime_ = std::make_unique<engine::Runtime>(options);
    current_.emplace(*runtime_);
    engine::addPresentationModules(*runtime_);
    engine::InputState::current().setScreenSize(720, 1280);
  }
  void TearDown() override {
    // The scope ends before the runtime it refers to, and the folder goes last, once no runtime is
    // using it.
    current_.reset();
    runtime_.reset();
    std::filesystem::remove_all(root_);
  }

  void writeAsset(const std::string& path, const std::string& text) {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << text;
  }
  engine::GameObject& object(const std::string& name, engine::GameObject* parent = nullptr) {
    return runtime_->scene().createObject(name, parent ? &parent->transform() : nullptr);
  }
  void frame(float dt = 1.0f / 60.0f) { runtime_->frame(dt); }

  engine::Runtime& runtime() { return *runtime_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::optional<engine::RuntimeScope> current_;
};

}  // namespace presentation_test

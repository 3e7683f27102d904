// The assets folder comes from one place: --assets over $PANROLL_ASSETS over the built-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/assets_root.h"
#include "support.h"

namespace {

// Sets or clears PANROLL_ASSETS and the command line's choice for one test, then puts both back.
class AssetsRootSources {
 public:
  AssetsRootSources(const char* env, const std::filesystem::path& commandLine) {
    if (const char* old = std::getenv("PANROLL_ASSETS")) oldEnv_ = old;
    if (env)
      setenv("PANROLL_ASSETS", env, 1);
    else
      unsetenv("PANROLL_ASSETS");
    engine::setAssetsRootFromCommandLine(commandLine);
  }
  ~AssetsRootSources() {
    if (oldEnv_)
      setenv("PANROLL_ASSETS", oldEnv_->c_str(), 1);
    else
      unsetenv("PANROLL_ASSETS");
    engine::setAssetsRootFromCommandLine({});
  }

 private:
  std::optional<std::string> oldEnv_;
};

TEST(AssetsRoot, TheCommandLineBeatsTheEnvironmentWhichBeatsTheBuiltIn) {
  enginetest::TempAssets fromEnv, fromFlag;
  struct Case {
    const char* what;
    std::optional<std::filesystem::path> env, flag;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"nothing set", std::nullopt, std::nullopt, PANROLL_ASSETS_DIR},
      {"an empty variable", std::filesystem::path(), std::nullopt, PANROLL_ASSETS_DIR},
      {"the variable", fromEnv.root(), std::nullopt, fromEnv.root()},
      {"the flag alone", std::nullopt, fromFlag.root(), fromFlag.root()},
      {"the flag and the variable", fromEnv.root(), fromFlag.root(), fromFlag.root()},
  };
  for (const Case& c : cases) {
    const std::string env = c.env ? c.env->string() : std::string();
    AssetsRootSources sources(c.env ? env.c_str() : nullptr, c.flag.value_or(""));
    EXPECT_EQ(engine::assetsRoot(), c.expected) << c.what;
    // A runtime given no folder of its own reads its assets from the same place.
    engine::Runtime runtime(engine::RuntimeOptions{});
    EXPECT_EQ(runtime.resources().root(), c.expected) << c.what;
  }
}

}  // namespace

#include "engine/assets_root.h"

#include <cstdlib>

#ifndef PANROLL_ASSETS_DIR
#define PANROLL_ASSETS_DIR "assets"
#endif

namespace engine {

namespace {
// Process-wide on purpose: the command line is one per process, and worker processes forked
// by validate-levels inherit it.
std::filesystem::path& commandLineRoot() {
  static std::filesystem::path directory;
  return directory;
}
}  // namespace

void setAssetsRootFromCommandLine(std::filesystem::path directory) {
  commandLineRoot() = std::move(directory);
}

std::filesystem::path assetsRoot() {
  if (!commandLineRoot().empty()) return commandLineRoot();
  if (const char* env = std::getenv("PANROLL_ASSETS"); env && *env) return env;
  return PANROLL_ASSETS_DIR;
}

}  // namespace engine

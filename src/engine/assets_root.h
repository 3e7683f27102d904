#pragma once
// The one place the assets folder comes from. In order: the folder named on the command line
// (`--assets DIR`), else the PANROLL_ASSETS environment variable, else the compiled-in
// default (the source tree's assets/). The runtime, the game's configuration, the renderer's
// icons and the bundled font all read it here.
#include <filesystem>

namespace engine {

// The command line's choice; empty: none. The app sets it before any runtime starts.
void setAssetsRootFromCommandLine(std::filesystem::path directory);

// The folder in force now, from the three sources above.
std::filesystem::path assetsRoot();

}  // namespace engine

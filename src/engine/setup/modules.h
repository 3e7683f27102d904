#pragma once
// Installs what shows the game on top of the core runtime, in frame order: UI pointer
// routing (input phase), animation and particles and audio (after Update), rendering last.
// The window backend then gives the render module its sink and the audio module its mixer.
#include "engine/runtime.h"

namespace engine {

void addPresentationModules(Runtime& runtime);

}  // namespace engine

#pragma once
// Registers every component type of the engine (UI, physics, rendering, animation, audio)
// with the process's component registry. Call it once before loading a scene; calling it
// again does nothing. The runner, the window backend and registerGameTypes() call it.
namespace engine {

void registerEngineTypes();

}  // namespace engine

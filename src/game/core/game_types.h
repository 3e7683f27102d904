#pragma once
// Registers the engine's component types and every scene script of the game. Call it once
// before loading the game scene (the command line, GameSession and the tests do); calling
// it again does nothing.
namespace game {

void registerGameTypes();

}  // namespace game

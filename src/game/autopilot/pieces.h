#pragma once
// What the virtual players know of a level: its pieces (gates, walls, blocks, zones, pan
// obstacles, the finish's victory volume) with their bounds and worth, and the pan in play.
#include <optional>
#include <vector>

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace game {

class PanMove;

// World bounds, rotation ignored: the pieces stand upright.
struct Box {
  float minX, maxX, minY, maxY, minZ, maxZ;
};

// The bounds of the colliders on an object and below it, or none without colliders.
std::optional<Box> boundsOf(const engine::GameObject& object);

// What a piece is worth to the balls passing through it.
struct Piece {
  const engine::GameObject* object;
  Box box;
  enum class Kind { Gain, Wall, Kill, PanObstacle, Goal } kind;
  float value = 0;  // balls won per ball by a gate's multiplier, or the hits a wall still needs
  float adds = 0;   // balls a gate still adds once
};

std::vector<Piece> piecesOfLevel(engine::Scene& scene);

// The pan the finger steers now (the first pan not being destroyed), or null.
PanMove* panInPlay(engine::Scene& scene);

// World units per second of pan speed that a drag of one pixel per frame asks for.
float dragSensitivity(engine::Scene& scene);

}  // namespace game

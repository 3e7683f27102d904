#pragma once
// A lit coloured surface, authored as a JSON asset ("materials/ball_red.json"):
//   {"color": "#E04040", "unlit": false, "transparent": false, "castShadows": true}
// Mesh renderers refer to one and may swap it at run time.
#include <memory>
#include <string>

#include "engine/math.h"

namespace engine {

class Resources;

struct Material {
  static constexpr const char* kAssetType = "Material";
  static std::shared_ptr<Material> loadAsset(Resources& resources, const std::string& path);

  Color color = Color::white();
  bool unlit = false;        // ignores the light: UI-like flat colour in the world
  bool transparent = false;  // blends by the colour's alpha, drawn after opaque meshes
  bool castShadows = true;   // false for surfaces that only receive them (the ground)
};

}  // namespace engine

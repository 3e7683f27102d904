#pragma once
// A lit coloured surface, authored as a JSON asset ("materials/ball_red.json"):
//   {"color": "#E04040", "unlit": false, "transparent": false, "castShadows": true}
// Mesh renderers refer to one and may swap it at run time.
#include "engine/json_asset.h"
#include "engine/math.h"

namespace engine {

struct Material : JsonAsset<Material> {
  Color color = Color::white();
  bool unlit = false;        // ignores the light: UI-like flat colour in the world
  bool transparent = false;  // blends by the colour's alpha, drawn after opaque meshes
  bool castShadows = true;   // false for surfaces that only receive them (the ground)
  bool fadeNear = false;     // fades out near the camera (Camera::nearFadeStart)

  ENGINE_RECORD(Material, kOnlyDeclaredFields, ENGINE_FIELD(color), ENGINE_FIELD(unlit),
                ENGINE_FIELD(transparent), ENGINE_FIELD(castShadows), ENGINE_FIELD(fadeNear));
};

}  // namespace engine

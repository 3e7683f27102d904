#pragma once
// Authored animation data, both JSON assets.
//
// A clip ("animations/final_scale.json") keys local position, scale, rotation (Euler
// degrees) or the active flag of objects below the animator:
//   {"length": 1.0, "loop": false, "tracks": [
//     {"path": "Bar", "property": "scale", "keys": [{"time": 0, "value": [1, 0, 1]},
//                                                    {"time": 1, "value": [1, 3, 1]}]},
//     {"path": "", "property": "active", "keys": [{"time": 0.5, "value": true}]}]}
// Vectors are interpolated linearly; the active flag steps at its keys.
//
// A controller ("animations/final.json") holds parameters, states and transitions:
//   {"parameters": [{"name": "Final", "type": "trigger"}, {"name": "SphereCount", "type":
//   "float"}],
//    "defaultState": "Idle",
//    "states": [{"name": "Idle", "clip": "animations/idle.json"},
//               {"name": "Scales", "clip": "animations/scales.json", "timeParameter":
//               "SphereCount"}],
//    "transitions": [{"from": "Idle", "to": "Scales", "conditions": [{"parameter": "Final"}]},
//                    {"from": "*", "to": "Idle", "exitTime": 1,
//                     "conditions": [{"parameter": "SphereCount", "less": 0}]}]}
// A trigger condition holds while the trigger is set and consumes it when the transition
// fires; a bool condition compares "equals"; a float one "greater" or "less" (strictly).
// "exitTime" (normalised) must also be reached. "from": "*" is any state. A state with a
// "timeParameter" shows its clip at that parameter's value (clamped to 0..1) instead of
// playing it, so a float can drive a scale display.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/math.h"

namespace engine {

class Resources;

enum class AnimatedProperty { Position, Scale, Rotation, Active };
enum class ParameterType { Trigger, Bool, Float };

}  // namespace engine

ENGINE_ENUM(engine::AnimatedProperty, "position", "scale", "rotation", "active");
ENGINE_ENUM(engine::ParameterType, "trigger", "bool", "float");

namespace engine {

struct AnimationTrack {
  std::string path;  // from the animator's object, "" for itself
  AnimatedProperty property = AnimatedProperty::Position;
  std::vector<float> times;      // ascending
  std::vector<Vector3> vectors;  // Position, Scale, Rotation (Euler degrees)
  std::vector<bool> flags;       // Active

  Vector3 sampleVector(float time) const;
  bool sampleFlag(float time) const;
};

// A track in JSON: {"path": "Bar", "property": "scale", "keys": [{"time": 0, "value": [1, 0, 1]}]};
// the keys' values are [x, y, z] or, for "active", true or false, in time order.
template <>
struct FieldCodec<AnimationTrack> {
  static FieldType type() { return {FieldKind::Record, "AnimationTrack"}; }
  static void read(AnimationTrack& out, const Json& v, FieldContext& context);
  static Json write(const AnimationTrack& track);
};

struct AnimationClip {
  static constexpr const char* kAssetType = "AnimationClip";
  // Throws AssetError naming the file and the JSON pointer of the bad value.
  static std::shared_ptr<AnimationClip> loadAsset(Resources& resources, const std::string& path);

  std::string path;
  float length = 1;
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  ENGINE_RECORD(AnimationClip, kFieldsOptional, ENGINE_FIELD(length).positive(), ENGINE_FIELD(loop),
                ENGINE_FIELD(tracks).required());
};

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Float;
  float defaultValue = 0;  // bools and triggers: 0 or 1
};

struct AnimatorCondition {
  int parameter = 0;  // index into parameters
  enum class Test { Trigger, Equals, Greater, Less } test = Test::Trigger;
  float value = 0;
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // may be empty: the state does nothing
  float speed = 1;
  int timeParameter = -1;
};

struct AnimatorTransition {
  int from = -1;  // -1: any state
  int to = 0;
  std::optional<float> exitTime;
  std::vector<AnimatorCondition> conditions;
};

struct AnimatorController {
  static constexpr const char* kAssetType = "AnimatorController";
  // Throws AssetError naming the file and the JSON pointer of the bad value.
  static std::shared_ptr<AnimatorController> loadAsset(Resources& resources,
                                                       const std::string& path);

  std::string path;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;

  int parameterIndex(const std::string& name) const;  // -1 when absent
  int stateIndex(const std::string& name) const;
};

}  // namespace engine

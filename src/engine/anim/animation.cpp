/*
 * Reads clips and controllers from JSON and samples clip tracks at a given time. A clip is read
 * straight into its runtime type, while a controller first goes into structs that mirror the file,
 * whose names loadAsset then turns into indices of the parameters and states vectors. A failed
 * read throws: each level that catches a FieldError adds its own key, so the path to the bad value
 * grows from the inside out. Sampling relies on what reading has checked, that key times do not
 * decrease.
 */
#include "engine/anim/animation.h"

#include <algorithm>

#include "engine/json_asset.h"

namespace engine {

namespace {

// Finds the last key at or before t: with times 0, 1, 1, 2, a t of 1 gives index 2, the later of
// the equal keys. A t before the first key gives 0.
std::size_t keyBefore(const std::vector<float>& times, float t) {
  auto it = std::upper_bound(times.begin(), times.end(), t);
  return it == times.begin() ? 0 : std::size_t(it - times.begin() - 1);
}

// Reads member `key` of the object `v` with its codec; the error names the member.
template <class T>
void readMember(T& out, const Json& v, const char* key, FieldContext& context,
                bool required = true) {
  auto it = v.find(key);
  if (it == v.end()) {
    // An absent optional member leaves out as it was, so the caller's default stands.
    if (required) throw FieldError("missing").within(key);
    return;
  }
  try {
    FieldCodec<T>::read(out, *it, context);
  } catch (const FieldError& e) {
    throw e.within(key);
  }
}

// A parameter's default: a number, or true or false for bools and triggers.
struct ParameterDefault {
  float value = 0;
};

}  // namespace

// A specialisation cannot be declared inside the unnamed namespace, because that does not enclose
// the FieldCodec template; so the namespace closes above and opens again below.
template <>
struct FieldCodec<ParameterDefault> {
  static FieldType type() { return {FieldKind::Float, "float"}; }
  static void read(ParameterDefault& out, const Json& v, FieldContext& context) {
    if (v.is_boolean()) {
      // Stored as 1 or 0, since one float holds the default of each parameter type.
      out.value = v.get<bool>() ? 1.0f : 0.0f;
      return;
    }
    FieldCodec<float>::read(out.value, v, context);
  }
  static Json write(const ParameterDefault& v) { return v.value; }
};

namespace {

// The controller file as written; names are resolved to indices afterwards.
struct ParameterFile {
  std::string name;
  ParameterType type = ParameterType::Float;
  ParameterDefault defaultValue;
  ENGINE_RECORD(ParameterFile, kFieldsOptional, ENGINE_FIELD(name).required(), ENGINE_FIELD(type),
                ENGINE_FIELD_AS(defaultValue, "default"));
};

struct StateFile {
  std::string name;
  AssetRef<AnimationClip> clip;
  float speed = 1;
  std::optional<std::string> timeParameter;
  ENGINE_RECORD(StateFile, kFieldsOptional, ENGINE_FIELD(name).required(), ENGINE_FIELD(clip),
                ENGINE_FIELD(speed), ENGINE_FIELD(timeParameter));
};

struct ConditionFile {
  std::string parameter;
  // Optional, so that a threshold of 0 differs from none given.
  std::optional<float> greater, less;
  std::optional<bool> equals;
  ENGINE_RECORD(ConditionFile, kFieldsOptional, ENGINE_FIELD(parameter).required(),
                ENGINE_FIELD(greater), ENGINE_FIELD(less), ENGINE_FIELD(equals));
};

struct TransitionFile {
  std::string from, to;
  std::optional<float> exitTime;
  std::vector<ConditionFile> conditions;
  ENGINE_RECORD(TransitionFile, kFieldsOptional, ENGINE_FIELD(from).required(),
                ENGINE_FIELD(to).required(), ENGINE_FIELD(exitTime), ENGINE_FIELD(conditions));
};

struct ControllerFile {
  std::vector<ParameterFile> parameters;
  std::optional<std::string> defaultState;
  std::vector<StateFile> states;
  std::vector<TransitionFile> transitions;
  ENGINE_RECORD(ControllerFile, kFieldsOptional, ENGINE_FIELD(parameters),
                ENGINE_FIELD(defaultState), ENGINE_FIELD(states).required().nonEmpty(),
                ENGINE_FIELD(transitions));
};

}  // namespace

Vector3 AnimationTrack::sampleVector(float time) const {
  if (vectors.empty()) return {};
  // Outside the keys the end values hold. Past these two returns the time lies between the first
  // and last key, so i + 1 below is a valid index.
  if (time <= times.front()) return vectors.front();
  if (time >= times.back()) return vectors.back();
  std::size_t i = keyBefore(times, time);
  float span = times[i + 1] - times[i];
  // With y keyed 1 at time 0 and 3 at time 1, time 0.25 gives f = 0.25 and y = 1.5.
  float f = span > 0 ? (time - times[i]) / span : 1;
  return Vector3::lerp(vectors[i], vectors[i + 1], f);
}

// With false keyed at 0 and true at 0.5, time 0.4 gives false and 0.5 gives true. Before the first
// key, that key's flag holds; with no flags the answer is true.
bool AnimationTrack::sampleFlag(float time) const {
  if (flags.empty()) return true;
  if (time < times.front()) return flags.front();
  return flags[keyBefore(times, time)];
}

void FieldCodec<AnimationTrack>::read(AnimationTrack& out, const Json& v, FieldContext& context) {
  if (!v.is_object()) throw FieldError("expected an object, got " + describeJson(v));
  out = {};
  readMember(out.path, v, "path", context, false);
  // Must be read before the keys, because it decides whether their values are flags or vectors.
  readMember(out.property, v, "property", context);
  auto keys = v.find("keys");
  if (keys == v.end()) throw FieldError("missing").within("keys");
  if (!keys->is_array() || keys->empty())
    throw FieldError("expected an array of keys, got " + describeJson(*keys)).within("keys");
  for (std::size_t k = 0; k < keys->size(); ++k) {
    const Json& key = (*keys)[k];
    try {
      if (!key.is_object()) throw FieldError("expected an object, got " + describeJson(key));
      float time = 0;
      readMember(time, key, "time", context);
      // Equal times pass and make a jump: values blend towards the first of the two keys and go on
      // from the second. A smaller time is refused because keyBefore does a binary search.
      if (!out.times.empty() && time < out.times.back())
        throw FieldError("keys must be in time order").within("time");
      // The times grow in step with flags or vectors, so one index serves both lists in sampling
      // and in write.
      out.times.push_back(time);
      if (out.property == AnimatedProperty::Active) {
        bool flag = true;
        readMember(flag, key, "value", context);
        out.flags.push_back(flag);
      } else {
        Vector3 vector;
        readMember(vector, key, "value", context);
        out.vectors.push_back(vector);
      }
    } catch (const FieldError& e) {
      // The inner wrap comes first: a bad value in the third key is reported under keys, 2, value.
      throw e.within(std::to_string(k)).within("keys");
    }
  }
}

Json FieldCodec<AnimationTrack>::write(const AnimationTrack& track) {
  Json keys = Json::array();
  for (std::size_t k = 0; k < track.times.size(); ++k) {
    // Reading fills just the list that fits the property, so the other one must not be indexed.
    Json value = track.property == AnimatedProperty::Active
                     ? Json(bool(track.flags[k]))
                     : FieldCodec<Vector3>::write(track.vectors[k]);
    keys.push_back(Json{{"time", track.times[k]}, {"value", value}});
  }
  return Json{{"path", track.path},
              {"property", FieldCodec<AnimatedProperty>::write(track.property)},
              {"keys", keys}};
}

std::shared_ptr<AnimationClip> AnimationClip::loadAsset(Resources& resources,
                                                        const std::string& path) {
  auto clip = std::make_shared<AnimationClip>();
  readJsonRecord(*clip, resources.loadJson(path), path, &resources);
  // The path is not part of the record, so it is set by hand.
  clip->path = path;
  return clip;
}

// Scans in file order, so of two equal names the first wins.
int AnimatorController::parameterIndex(const std::string& name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return int(i);
  return -1;
}

int AnimatorController::stateIndex(const std::string& name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int(i);
  return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::loadAsset(Resources& resources,
                                                                  const std::string& path) {
  ControllerFile file;
  readJsonRecord(file, resources.loadJson(path), path, &resources);
  auto c = std::make_shared<AnimatorController>();
  c->path = path;
  // Builds the error without throwing it; the throw stays visible at each call.
  auto fail = [&](const std::string& pointer, const std::string& detail) -> AssetError {
    return AssetError::inJson(path, pointer, detail);
  };
  // Parameters go first because states look up their timeParameter among them. Transitions come
  // last, once all states are in, so they can name any state whatever its place in the file.
  for (const ParameterFile& p : file.parameters)
    c->parameters.push_back({p.name, p.type, p.defaultValue.value});
  for (std::size_t i = 0; i < file.states.size(); ++i) {
    const StateFile& s = file.states[i];
    // The -1 stands for no time parameter and is replaced below when the file names one.
    AnimatorState state{s.name, s.clip.asset, s.speed, -1};
    if (s.timeParameter) {
      state.timeParameter = c->parameterIndex(*s.timeParameter);
      if (state.timeParameter < 0)
        throw fail("/states/" + std::to_string(i) + "/timeParameter",
                   "no parameter \"" + *s.timeParameter + "\"");
    }
    c->states.push_back(std::move(state));
  }
  auto stateRef = [&](const std::string& name, const std::string& pointer) {
    int index = c->stateIndex(name);
    if (index < 0) throw fail(pointer, "no state \"" + name + "\"");
    return index;
  };
  // Without a name, defaultState keeps 0, the first state; the record demands at least one.
  if (file.defaultState) c->defaultState = stateRef(*file.defaultState, "/defaultState");
  for (std::size_t i = 0; i < file.transitions.size(); ++i) {
    const TransitionFile& t = file.transitions[i];
    const std::string at = "/transitions/" + std::to_string(i);
    AnimatorTransition transition;
    // The wildcard works for "from" alone: a "*" in "to" is looked up as a state name.
    transition.from = t.from == "*" ? -1 : stateRef(t.from, at + "/from");
    transition.to = stateRef(t.to, at + "/to");
    transition.exitTime = t.exitTime;
    for (std::size_t k = 0; k < t.conditions.size(); ++k) {
      const ConditionFile& cond = t.conditions[k];
      const std::string where = at + "/conditions/" + std::to_string(k);
      AnimatorCondition condition;
      condition.parameter = c->parameterIndex(cond.parameter);
      if (condition.parameter < 0)
        throw fail(where + "/parameter", "no parameter \"" + cond.parameter + "\"");
      // The first comparison present is used, in the order greater, less, equals. With none, a
      // trigger parameter keeps the default Test::Trigger, while a bool or float one is an error.
      if (cond.greater) {
        condition.test = AnimatorCondition::Test::Greater;
        condition.value = *cond.greater;
      } else if (cond.less) {
        condition.test = AnimatorCondition::Test::Less;
        condition.value = *cond.less;
      } else if (cond.equals) {
        condition.test = AnimatorCondition::Test::Equals;
        // Uses the same 1 and 0 as the bool defaults, so both sides can be compared as floats.
        condition.value = *cond.equals ? 1.0f : 0.0f;
      } else if (c->parameters[std::size_t(condition.parameter)].type != ParameterType::Trigger) {
        throw fail(where,
                   "\"" + cond.parameter + "\" is not a trigger: give greater, less or equals");
      }
      transition.conditions.push_back(condition);
    }
    c->transitions.push_back(std::move(transition));
  }
  return c;
}

}  // namespace engine

#include "engine/anim/animation.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/resources.h"

namespace engine {

namespace {

const Json& member(const Json& object, const char* key, const std::string& file,
                   const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) throw AssetError(file, "", where, fmt::format("missing \"{}\"", key));
  return *it;
}

Vector3 readVector(const Json& v, const std::string& file, const std::string& where) {
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    throw AssetError(file, "", where, "expected [x, y, z], got " + v.dump());
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

float readNumber(const Json& v, const std::string& file, const std::string& where) {
  if (!v.is_number()) throw AssetError(file, "", where, "expected a number, got " + v.dump());
  return v.get<float>();
}

// JSON type mistakes (a number where a name belongs) still name the file.
template <class Load>
auto guarded(const std::string& path, Load load) {
  try {
    return load();
  } catch (const Json::exception& e) {
    throw AssetError(path, "", "", e.what());
  }
}

std::size_t keyBefore(const std::vector<float>& times, float t) {
  auto it = std::upper_bound(times.begin(), times.end(), t);
  return it == times.begin() ? 0 : std::size_t(it - times.begin() - 1);
}

}  // namespace

Vector3 AnimationTrack::sampleVector(float time) const {
  if (vectors.empty()) return {};
  if (time <= times.front()) return vectors.front();
  if (time >= times.back()) return vectors.back();
  std::size_t i = keyBefore(times, time);
  float span = times[i + 1] - times[i];
  float f = span > 0 ? (time - times[i]) / span : 1;
  return Vector3::lerp(vectors[i], vectors[i + 1], f);
}

bool AnimationTrack::sampleFlag(float time) const {
  if (flags.empty()) return true;
  if (time < times.front()) return flags.front();
  return flags[keyBefore(times, time)];
}

std::shared_ptr<AnimationClip> AnimationClip::loadAsset(Resources& resources,
                                                        const std::string& path) {
  return guarded(path, [&] { return parse(resources, path); });
}

std::shared_ptr<AnimationClip> AnimationClip::parse(Resources& resources, const std::string& path) {
  const Json& doc = resources.loadJson(path);
  if (!doc.is_object()) throw AssetError(path, "", "", "an animation clip is a JSON object");
  auto clip = std::make_shared<AnimationClip>();
  clip->path = path;
  if (doc.contains("length")) clip->length = readNumber(doc["length"], path, "length");
  if (clip->length <= 0) throw AssetError(path, "", "length", "must be greater than 0");
  if (doc.contains("loop")) clip->loop = doc["loop"].get<bool>();
  const Json& tracks = member(doc, "tracks", path, "");
  if (!tracks.is_array()) throw AssetError(path, "", "tracks", "expected an array");
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    std::string where = fmt::format("tracks[{}]", i);
    const Json& t = tracks[i];
    AnimationTrack track;
    track.path = t.value("path", "");
    std::string property = member(t, "property", path, where).get<std::string>();
    static const char* names[] = {"position", "scale", "rotation", "active"};
    auto found = std::find(std::begin(names), std::end(names), property);
    if (found == std::end(names))
      throw AssetError(path, "", where + ".property",
                       "unknown property \"" + property + "\" (position, scale, rotation, active)");
    track.property = AnimatedProperty(found - std::begin(names));
    const Json& keys = member(t, "keys", path, where);
    if (!keys.is_array() || keys.empty())
      throw AssetError(path, "", where + ".keys", "expected keys");
    for (std::size_t k = 0; k < keys.size(); ++k) {
      std::string keyWhere = fmt::format("{}.keys[{}]", where, k);
      float time = readNumber(member(keys[k], "time", path, keyWhere), path, keyWhere + ".time");
      if (!track.times.empty() && time < track.times.back())
        throw AssetError(path, "", keyWhere + ".time", "keys must be in time order");
      track.times.push_back(time);
      const Json& value = member(keys[k], "value", path, keyWhere);
      if (track.property == AnimatedProperty::Active) {
        if (!value.is_boolean())
          throw AssetError(path, "", keyWhere + ".value", "expected true or false");
        track.flags.push_back(value.get<bool>());
      } else {
        track.vectors.push_back(readVector(value, path, keyWhere + ".value"));
      }
    }
    clip->tracks.push_back(std::move(track));
  }
  return clip;
}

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
  return guarded(path, [&] { return parse(resources, path); });
}

std::shared_ptr<AnimatorController> AnimatorController::parse(Resources& resources,
                                                              const std::string& path) {
  const Json& doc = resources.loadJson(path);
  if (!doc.is_object()) throw AssetError(path, "", "", "an animator controller is a JSON object");
  auto c = std::make_shared<AnimatorController>();
  c->path = path;
  if (doc.contains("parameters")) {
    const Json& params = doc["parameters"];
    for (std::size_t i = 0; i < params.size(); ++i) {
      std::string where = fmt::format("parameters[{}]", i);
      AnimatorParameter p;
      p.name = member(params[i], "name", path, where).get<std::string>();
      std::string type = params[i].value("type", "float");
      if (type == "trigger")
        p.type = ParameterType::Trigger;
      else if (type == "bool")
        p.type = ParameterType::Bool;
      else if (type == "float")
        p.type = ParameterType::Float;
      else
        throw AssetError(path, "", where + ".type",
                         "unknown type \"" + type + "\" (trigger, bool, float)");
      if (params[i].contains("default")) {
        const Json& d = params[i]["default"];
        p.defaultValue =
            d.is_boolean() ? float(d.get<bool>()) : readNumber(d, path, where + ".default");
      }
      c->parameters.push_back(p);
    }
  }
  const Json& states = member(doc, "states", path, "");
  if (!states.is_array() || states.empty())
    throw AssetError(path, "", "states", "expected at least one state");
  for (std::size_t i = 0; i < states.size(); ++i) {
    std::string where = fmt::format("states[{}]", i);
    AnimatorState s;
    s.name = member(states[i], "name", path, where).get<std::string>();
    if (states[i].contains("clip") && !states[i]["clip"].is_null()) {
      std::string clipPath = states[i]["clip"].get<std::string>();
      try {
        s.clip = resources.load<AnimationClip>(clipPath);
      } catch (const AssetError& e) {
        throw AssetError(path, "", where + ".clip", e.what());
      }
    }
    if (states[i].contains("speed"))
      s.speed = readNumber(states[i]["speed"], path, where + ".speed");
    if (states[i].contains("timeParameter")) {
      std::string name = states[i]["timeParameter"].get<std::string>();
      s.timeParameter = c->parameterIndex(name);
      if (s.timeParameter < 0)
        throw AssetError(path, "", where + ".timeParameter", "no parameter \"" + name + "\"");
    }
    c->states.push_back(std::move(s));
  }
  auto stateRef = [&](const Json& v, const std::string& where) {
    std::string name = v.get<std::string>();
    int index = c->stateIndex(name);
    if (index < 0) throw AssetError(path, "", where, "no state \"" + name + "\"");
    return index;
  };
  if (doc.contains("defaultState")) c->defaultState = stateRef(doc["defaultState"], "defaultState");
  if (doc.contains("transitions")) {
    const Json& ts = doc["transitions"];
    for (std::size_t i = 0; i < ts.size(); ++i) {
      std::string where = fmt::format("transitions[{}]", i);
      AnimatorTransition t;
      const Json& from = member(ts[i], "from", path, where);
      t.from = from == "*" ? -1 : stateRef(from, where + ".from");
      t.to = stateRef(member(ts[i], "to", path, where), where + ".to");
      if (ts[i].contains("exitTime"))
        t.exitTime = readNumber(ts[i]["exitTime"], path, where + ".exitTime");
      for (const Json& cond : ts[i].value("conditions", Json::array())) {
        std::string name = member(cond, "parameter", path, where).get<std::string>();
        AnimatorCondition ac;
        ac.parameter = c->parameterIndex(name);
        if (ac.parameter < 0)
          throw AssetError(path, "", where + ".conditions", "no parameter \"" + name + "\"");
        if (cond.contains("greater")) {
          ac.test = AnimatorCondition::Test::Greater;
          ac.value = readNumber(cond["greater"], path, where + ".conditions");
        } else if (cond.contains("less")) {
          ac.test = AnimatorCondition::Test::Less;
          ac.value = readNumber(cond["less"], path, where + ".conditions");
        } else if (cond.contains("equals")) {
          ac.test = AnimatorCondition::Test::Equals;
          ac.value = float(cond["equals"].get<bool>());
        } else if (c->parameters[ac.parameter].type != ParameterType::Trigger) {
          throw AssetError(path, "", where + ".conditions",
                           "\"" + name + "\" is not a trigger: give greater, less or equals");
        }
        t.conditions.push_back(ac);
      }
      c->transitions.push_back(std::move(t));
    }
  }
  return c;
}

}  // namespace engine

/*
 * Runs a controller's state machine: parameters set by name land in a float array that runs
 * parallel to the controller's parameter list, and advance() reads them to pick a transition,
 * moves the clip clock and writes the sampled tracks to the object and those below it. The setters
 * only store values, so nothing moves until the next advance(). The array is filled lazily, so
 * code that indexes it relies on ensureValues() having run, either through parameter() or at the
 * top of advance().
 */
#include "engine/anim/animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/component_type.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

void registerAnimatorTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Animator, ENGINE_FIELD(controller), ENGINE_FIELD(speed));
}

// Without a controller state_ stays at -1, and advance() enters the default state once one is
// assigned.
void Animator::onCreated() {
  if (!controller) return;
  ensureValues();
  enter(controller->defaultState);
}

// A matching size counts as already filled, so values set earlier survive; any other size discards
// them all and starts again from the defaults.
void Animator::ensureValues() const {
  // Parameters may be set before the animator wakes up: they start from the defaults.
  if (!controller || values_.size() == controller->parameters.size()) return;
  values_.clear();
  for (const AnimatorParameter& p : controller->parameters) values_.push_back(p.defaultValue);
}

void Animator::onActiveChanged(bool active) {
  gameObject().scene().activeList<Animator>().set(this, active);
}

// The index returned is valid for values_ because the array is filled before returning. The text
// in what only words the error.
int Animator::parameter(const std::string& name, const char* what) const {
  int index = controller ? controller->parameterIndex(name) : -1;
  if (index < 0)
    throw std::invalid_argument(fmt::format("animator on \"{}\": no {} parameter \"{}\"{}",
                                            gameObject().path(), what, name,
                                            controller ? "" : " (it has no controller)"));
  ensureValues();
  return index;
}

// The 1 stays stored until a transition that tests this trigger is taken or resetTrigger() clears
// it.
void Animator::setTrigger(const std::string& name) {
  values_[parameter(name, "trigger")] = 1;
}
void Animator::resetTrigger(const std::string& name) {
  values_[parameter(name, "trigger")] = 0;
}
void Animator::setFloat(const std::string& name, float value) {
  values_[parameter(name, "float")] = value;
}
float Animator::getFloat(const std::string& name) const {
  return values_[parameter(name, "float")];
}
void Animator::setBool(const std::string& name, bool value) {
  values_[parameter(name, "bool")] = value;
}
bool Animator::getBool(const std::string& name) const {
  return values_[parameter(name, "bool")] != 0;
}

const std::string& Animator::currentState() const {
  static const std::string none;
  return controller && state_ >= 0 ? controller->states[state_].name : none;
}

float Animator::normalizedTime() const {
  if (!controller || state_ < 0) return 0;
  const AnimatorState& s = controller->states[state_];
  if (s.timeParameter >= 0) return std::clamp(values_[s.timeParameter], 0.0f, 1.0f);
  return s.clip ? time_ / s.clip->length : 0;
}

void Animator::enter(int state) {
  state_ = state;
  time_ = 0;
}

bool Animator::conditionsHold(const AnimatorTransition& t) const {
  // In a looping clip the ratio wraps to 0, so an exit time of 0.9 is met only in the last tenth
  // of a pass.
  if (t.exitTime && normalizedTime() < *t.exitTime) return false;
  for (const AnimatorCondition& c : t.conditions) {
    float v = values_[c.parameter];
    // Equals compares only zero against nonzero, and the last two tests are strict: a value equal
    // to the threshold passes neither.
    bool ok = c.test == AnimatorCondition::Test::Trigger   ? v != 0
              : c.test == AnimatorCondition::Test::Equals  ? (v != 0) == (c.value != 0)
              : c.test == AnimatorCondition::Test::Greater ? v > c.value
                                                           : v < c.value;
    if (!ok) return false;
  }
  return true;
}

void Animator::advance(float dt) {
  if (!controller) return;
  ensureValues();
  if (state_ < 0) enter(controller->defaultState);  // a controller given after creation
  // One transition per frame at most, the first listed that holds.
  for (const AnimatorTransition& t : controller->transitions) {
    // A from of -1 matches any state except the target itself; otherwise a condition that stays
    // true would restart that state every frame.
    if ((t.from != -1 && t.from != state_) || (t.from == -1 && t.to == state_)) continue;
    if (!conditionsHold(t)) continue;
    // Triggers are used up only by the transition taken, so one that failed on another condition
    // keeps its trigger for a later frame.
    for (const AnimatorCondition& c : t.conditions)
      if (controller->parameters[c.parameter].type == ParameterType::Trigger)
        values_[c.parameter] = 0;
    enter(t.to);
    break;
  }
  const AnimatorState& s = controller->states[state_];
  if (s.clip && s.timeParameter < 0) {
    time_ += dt * speed * s.speed;
    // With a 2 second clip, 2.1 wraps to 0.1 when looping; otherwise the clock holds at 2 and the
    // last pose stays.
    if (s.clip->loop)
      time_ = std::fmod(time_, s.clip->length);
    else
      time_ = std::min(time_, s.clip->length);
  }
  apply();
}

void Animator::apply() {
  const AnimatorState& s = controller->states[state_];
  if (!s.clip) return;
  float t = s.timeParameter >= 0 ? normalizedTime() * s.clip->length : time_;
  for (const AnimationTrack& track : s.clip->tracks) {
    Transform* target = track.path.empty() ? &transform() : transform().find(track.path);
    if (!target) continue;  // a missing object is left alone, as a deleted child would be
    switch (track.property) {
      case AnimatedProperty::Position:
        target->setLocalPosition(track.sampleVector(t));
        break;
      case AnimatedProperty::Scale:
        target->setLocalScale(track.sampleVector(t));
        break;
      case AnimatedProperty::Rotation:
        target->setLocalRotation(Quaternion::euler(track.sampleVector(t)));
        break;
      case AnimatedProperty::Active:
        if (target->gameObject().activeSelf() != track.sampleFlag(t))
          target->gameObject().setActive(track.sampleFlag(t));
        break;
    }
  }
}

}  // namespace engine

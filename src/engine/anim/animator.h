#pragma once
// Plays an AnimatorController on its object: one state at a time, transitions on trigger,
// bool and float parameters, advanced every frame in scaled game time after the scripts'
// Update.
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/asset.h"
#include "engine/component.h"

namespace engine {

class Animator : public Component {
 public:
  AssetRef<AnimatorController> controller;
  float speed = 1;

  // Unknown names throw std::invalid_argument naming the object and the parameter.
  void setTrigger(const std::string& name);
  void resetTrigger(const std::string& name);
  void setFloat(const std::string& name, float value);
  float getFloat(const std::string& name) const;
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;

  // "" without a controller.
  const std::string& currentState() const;
  float normalizedTime() const;  // in the current state, 0 at its start, 1 at its clip's end
  // Evaluates transitions, advances the clip by dt seconds and applies it to the objects.
  void advance(float dt);

 protected:
  void onCreated() override;
  void onActiveChanged(bool active) override;

 private:
  int parameter(const std::string& name, const char* what) const;
  void ensureValues() const;
  void enter(int state);
  void apply();
  bool conditionsHold(const AnimatorTransition& t) const;

  mutable std::vector<float> values_;
  int state_ = -1;
  float time_ = 0;  // seconds into the current state's clip
};

// Registers Animator (called by registerEngineTypes).
void registerAnimatorTypes(ComponentRegistry& registry);

}  // namespace engine

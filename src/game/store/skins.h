#pragma once
// What the selected store items change in play: the selected simple item is the ball skin,
// worn by every ball of the loaded level and by every ball its gates make; the selected
// premium item is the pan skin. A skin is a prefab: a ball skin is a ball (the ball prefab
// with another look), a pan skin names the pan's parts whose look it changes.
#include "engine/object.h"
#include "engine/prefab.h"
#include "game/generated/contexts.h"

namespace game {

// Dresses the level when it is loaded, and again when the selection changes while the
// level waits to be played. Only looks change (mesh, material, tint), never physics, so
// a level plays the same in every skin.
class ApplySelectedSkinsSystem : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit ApplySelectedSkinsSystem(Contexts& contexts);

 protected:
  bool filter(GameEntity&) override { return true; }
  void act(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The skin template of the selected item of a catalogue (StoreSimpleItem or
// StorePremiumItem), or empty when none is selected.
std::string selectedSkin(GameContext& game, int catalogIndex);

// The gates of `level` make `skin` balls; the balls already there take its look.
void applyBallSkin(engine::GameObject& level, const std::shared_ptr<const engine::Prefab>& skin);
// Every pan of `level` takes the look of `skin`, part by part.
void applyPanSkin(engine::GameObject& level, const engine::Prefab& skin);
// Copies the mesh renderer values that `look` authors onto `target`, and the same for
// the children of both that share a name.
void applyLook(engine::GameObject& target, const engine::TemplateNode& look);

}  // namespace game

#pragma once
// A virtual player. Before every frame it looks at the scene and pushes the raw touch
// events a finger would make, so everything it does goes through the same input path as a
// player (and is recorded like one):
//  - on the main menu it taps the start button, on the victory screen the complete button,
//    on the defeat screen the restart button, each where the button is on screen and once
//    the screen's count-up and its coins have played out; with ad
//    rewards on, it first taps the x3 reward on every second victory and the revival on a
//    defeat (while that button is shown), and falls back to the plain button when the
//    screen is still there at the next try;
//  - during play the expert drags one finger up and down to steer the pan towards the best
//    lane of the pieces coming at it (gates with the largest multiplier, walls it can break,
//    away from blocks, removal zones and the pan's obstacles); the casual player steers as a
//    person does (casual.h); the idle player never steers;
//  - with `shop`, after a victory that leaves the money for a random unlock, it taps STORE
//    on the main menu, taps the unlock button, swipes to the second page and back, and taps
//    back to the menu.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "game/autopilot/player.h"

namespace engine {
class InputState;
class Runtime;
class GameObject;
}  // namespace engine

namespace game {

class CasualPlayer;

// How a lane is chosen: which pieces count, what an adder gate is worth at most per riding
// ball (a multiplier of n is worth n - 1, an adder of n 0.1 n), and whether the pan aims at
// the middle of the best opening, as far as `middle` from its edge (0: the nearest best).
struct LaneChoice {
  std::function<bool(const engine::GameObject&)> sees;  // null: every piece
  float adderCap = 1e30f;
  float middle = 0;
};

class Autopilot {
 public:
  struct Options {
    bool tapMenus = true;                    // start, complete and restart
    PlayerKind player = PlayerKind::Expert;  // who steers the pan during play
    uint32_t seed = 0;                       // the casual player's draws come from it
    // How long a screen is looked at before its button is tapped, counted from the end of
    // its celebration (the victory's count-up, the purse's on the menu) if one plays.
    int menuDelayFrames = 20;
    bool shop = false;        // visit the store after a victory that pays for an unlock
    bool adsRewards = false;  // x3 on every second victory, a revival after a defeat
  };

  Autopilot();
  explicit Autopilot(Options options);
  ~Autopilot();

  // Pushes this frame's events into `input` (before the runtime's frame).
  void beforeFrame(engine::Runtime& runtime, engine::InputState& input);

  // Screen point (pixels, y up) of the centre of the active button that creates
  // `componentName`, when one is shown and a press there reaches it.
  static std::optional<engine::Vector2> buttonPoint(const std::string& componentName,
                                                    int screenWidth, int screenHeight);

  // Where the pan should be (world y) for the pieces ahead of it; public for tools.
  static float targetLane(const engine::GameObject& pan, const LaneChoice& choice = {});

  int taps() const { return taps_; }
  int storeVisits() const { return storeVisits_; }

 private:
  // The store errand, one step after another.
  enum class StoreStep { None, Pending, Unlock, ToPageTwo, BackToPageOne, Leave };
  const char* menuButton(const void* screen);
  void shop(engine::InputState& input);
  void swipe(engine::InputState& input, float fromX, float toX);
  bool shopAfterThisVictory() const;

  void tap(engine::InputState& input, engine::Vector2 at);
  void releaseFinger(engine::InputState& input);
  void steer(engine::InputState& input);
  void drag(engine::InputState& input, float deltaY);
  // The ad button to try on this screen first, if any.
  const char* rewardButtonFor(const void* screen) const;

  Options options_;
  std::unique_ptr<CasualPlayer> casual_;  // the casual player's steering, when it plays
  const void* screen_ = nullptr;          // the screen seen last frame
  int screenFrames_ = 0;                  // frames it has been open
  int settledFrames_ = 0;                 // frames since its celebration (if any) played out
  float speed_ = 0;                       // the pan speed the finger asks for now
  bool nudgeUp_ = false;                  // a finger that must not rest alternates tiny moves
  int taps_ = 0;
  int victories_ = 0;                          // victory screens seen
  bool rewardTried_ = false;                   // this screen's ad button was tapped
  std::optional<engine::Vector2> tapRelease_;  // a tap's finger, lifted next frame
  std::optional<engine::Vector2> finger_;      // the steering finger while down
  StoreStep storeStep_ = StoreStep::None;
  int stepFrames_ = 0;  // frames since the errand's step began
  int storeVisits_ = 0;
  bool victorySeen_ = false;                 // a victory since the last main menu
  std::vector<engine::Vector2> swipeMoves_;  // the rest of a swipe, one point per frame
};

}  // namespace game

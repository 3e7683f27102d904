#include "game/autopilot/autopilot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/input/input.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"
#include "game/autopilot/casual.h"
#include "game/autopilot/pieces.h"
#include "game/input/ui_button.h"
#include "game/level/ball.h"
#include "game/level/pan.h"
#include "game/level/playfield.h"
#include "game/store/store_systems.h"
#include "game/store/store_views.h"
#include "game/ui/views.h"

namespace game {

namespace {

// The button a screen's autopilot taps.
const char* buttonFor(const UIScreen* screen) {
  if (dynamic_cast<const UiMainMenuScreen*>(screen)) return "ButtonStartGame";
  if (dynamic_cast<const UiVictoryScreen*>(screen)) return "ButtonCompleteGame";
  if (dynamic_cast<const UiDefeatScreen*>(screen)) return "ButtonRestartGame";
  return nullptr;
}

constexpr int kRetapFrames = 60;  // a tap that did nothing is tried again this much later

// A count-up on the screen is still counting or its coins are still flying: a player looks
// at the celebration before tapping on.
bool celebrationPlaying(const UIScreen* screen) {
  if (!screen) return false;
  for (const UiRewardCountUp* countUp :
       screen->gameObject().getComponentsInChildren<UiRewardCountUp>())
    if (countUp->celebrating()) return true;
  return false;
}

// Steering. The drag is the pan's velocity, so the finger eases it in and out: a pan that
// brakes harder than gravity throws its balls off.
constexpr float kLookAhead = 34;    // world units ahead of the pan that matter
constexpr float kRowDepth = 6;      // pieces this close behind the nearest one form its row
constexpr float kLaneRange = 24;    // how far up or down a lane is looked for
constexpr float kLaneStep = 0.25f;  // between the lanes tried
constexpr float kMaxSpeed = 9;      // pan speed the finger asks for at most (units/s)
constexpr float kMaxAccel = 7;      // change of that speed per game second at most
constexpr float kSettle = 0.05f;    // close enough to the lane
constexpr float kCargoHigh = 1.6f;  // the band the riding balls fill above the pan's floor
constexpr float kMinMove = 0.05f;   // pixels: a finger that rests keeps its last drag
constexpr float kFingerX = 360, kFingerLow = 200, kFingerHigh = 1080, kFingerHome = 640;
constexpr float kFingerSlack = 160;  // a slow finger this far from home lifts and comes back
constexpr float kAdderWorth = 0.1f;  // per ball a gate adds, against a multiplier's n - 1

}  // namespace

const char* playerName(PlayerKind kind) {
  switch (kind) {
    case PlayerKind::Expert:
      return "expert";
    case PlayerKind::Casual:
      return "casual";
    case PlayerKind::Idle:
      return "idle";
  }
  return "?";
}

std::optional<PlayerKind> playerFromName(std::string_view name) {
  for (PlayerKind kind : kPlayerKinds)
    if (name == playerName(kind)) return kind;
  return std::nullopt;
}

Autopilot::Autopilot() : Autopilot(Options{}) {}

Autopilot::Autopilot(Options options) : options_(options) {
  if (options_.player == PlayerKind::Casual)
    casual_ = std::make_unique<CasualPlayer>(options_.seed);
}

Autopilot::~Autopilot() = default;

float Autopilot::targetLane(const engine::GameObject& pan, const LaneChoice& choice) {
  engine::Scene& scene = pan.scene();
  const float panY = pan.transform().position().y;
  auto panBox = boundsOf(pan);
  if (!panBox) return panY;
  const float panX = (panBox->minX + panBox->maxX) / 2;
  const float panHalfX = (panBox->maxX - panBox->minX) / 2;

  // The band the riding balls fill, relative to the pan's centre. Balls thrown high are not
  // riding: they would stretch the band over every lane.
  const float floorTop = panBox->minY - panY + 0.2f;
  const float cargoLow = floorTop, cargoHigh = floorTop + kCargoHigh;
  int riding = 0;
  for (Sphere* ball : scene.findObjectsOfType<Sphere>()) {
    engine::Vector3 p = ball->transform().position();
    if (std::abs(p.x - panX) > panHalfX + 1 || p.y < panY + cargoLow - 1 ||
        p.y > panY + cargoHigh + 1)
      continue;
    ++riding;
  }
  const float balls = float(std::max(riding, 1));
  const float panLow = panBox->minY - panY, panHigh = panBox->maxY - panY;

  std::vector<Piece> pieces = piecesOfLevel(scene);
  if (choice.sees)
    std::erase_if(pieces, [&](const Piece& piece) { return !choice.sees(*piece.object); });
  // Only the next row of pieces picks the lane: there is time to change lanes between rows,
  // so a wall two rows ahead must not steer the balls past a gate now. Pan obstacles count
  // from further off, since the pan itself must get round them.
  float rowStart = 1e30f;
  for (const Piece& piece : pieces) {
    if (piece.kind != Piece::Kind::PanObstacle && piece.box.minX > panBox->maxX)
      rowStart = std::min(rowStart, piece.box.minX);
  }
  std::erase_if(pieces, [&](const Piece& piece) {
    if (piece.box.maxX < panBox->minX - 1) return true;
    if (piece.kind == Piece::Kind::PanObstacle) return piece.box.minX > panBox->maxX + kLookAhead;
    return piece.box.minX > std::max(rowStart + kRowDepth, panBox->maxX);
  });
  // Only heights the pan can take: it stops at the playfield's edges.
  float lowest = panY - kLaneRange, highest = panY + kLaneRange;
  if (const Playfield* field = Playfield::of(pan)) {
    lowest = std::max(lowest, field->bottom);
    highest = std::min(highest, field->top);
  }
  float bestY = panY, bestScore = -1e30f;
  std::vector<std::pair<float, float>> worths;  // each height tried and what it is worth
  for (float dy = -kLaneRange; dy <= kLaneRange; dy += kLaneStep) {
    const float y = panY + dy;
    if (y < lowest - kLaneStep / 2 || y > highest + kLaneStep / 2) continue;
    float score = 0;
    for (const Piece& piece : pieces) {
      const float ahead = std::max(0.0f, piece.box.minX - panBox->maxX);
      const float near = 1.0f / (1.0f + ahead / 6.0f);
      auto overlap = [&](float low, float high) {
        float lo = std::max(low + y, piece.box.minY), hi = std::min(high + y, piece.box.maxY);
        return std::max(0.0f, hi - lo) / std::max(high - low, 0.01f);
      };
      const float cargo = overlap(cargoLow, cargoHigh);
      switch (piece.kind) {
        case Piece::Kind::Gain:
          score += near * cargo * balls *
                   (piece.value + std::min(kAdderWorth * piece.adds, choice.adderCap));
          break;
        case Piece::Kind::Wall:
          // Hits cost balls; a wall that needs more than there are stops them all.
          score -= near * cargo * (piece.value >= balls ? 4 * balls : piece.value);
          break;
        case Piece::Kind::Kill:
          score -= near * cargo * 4 * balls;
          break;
        case Piece::Kind::PanObstacle: {
          // One alongside the pan already blocks the whole way there, not just the lane.
          const bool alongside = piece.box.minX <= panBox->maxX + 1;
          const float low = std::min(y, alongside ? panY : y) + panLow - 0.5f;
          const float high = std::max(y, alongside ? panY : y) + panHigh + 0.5f;
          if (low < piece.box.maxY && high > piece.box.minY) score -= near * 1e6f;
          break;
        }
        case Piece::Kind::Goal:  // the balls must ride through the victory volume
          score += near * cargo * 2 * balls;
          break;
      }
    }
    worths.emplace_back(y, score);
    score -= 0.02f * std::abs(dy);  // stay put unless something is worth moving for
    if (score > bestScore) {
      bestScore = score;
      bestY = y;
    }
  }
  if (choice.middle <= 0 || worths.empty()) return bestY;
  // The middle of the heights around the best that are worth as much, within reach.
  const auto best =
      std::find_if(worths.begin(), worths.end(), [&](const auto& w) { return w.first == bestY; });
  if (best == worths.end()) return bestY;
  const float tolerance = 0.02f * std::max(1.0f, std::abs(best->second));
  auto alike = [&](const std::pair<float, float>& w) {
    return w.second >= best->second - tolerance && std::abs(w.first - bestY) <= choice.middle;
  };
  auto low = best, high = best;
  while (low != worths.begin() && alike(*(low - 1))) --low;
  while (high + 1 != worths.end() && alike(*(high + 1))) ++high;
  return (low->first + high->first) / 2;
}

void Autopilot::drag(engine::InputState& input, float deltaY) {
  if (!finger_) {
    finger_ = engine::Vector2{kFingerX, kFingerHome};
    input.fingerDown(0, *finger_);
    return;
  }
  if (std::abs(deltaY) < kMinMove) {
    deltaY = nudgeUp_ ? kMinMove : -kMinMove;
    nudgeUp_ = !nudgeUp_;
  }
  float y = finger_->y + deltaY;
  // Out of room, or a slow finger far from home: lift, and come down at home. The pan stands
  // still for the two frames that takes, so only a slow one is lifted unless it must be.
  const bool slow = std::abs(speed_) < 0.5f;
  if (y < kFingerLow || y > kFingerHigh || (slow && std::abs(y - kFingerHome) > kFingerSlack)) {
    releaseFinger(input);
    return;
  }
  finger_->y = y;
  input.fingerMove(0, *finger_);
}

void Autopilot::steer(engine::InputState& input) {
  PanMove* pan = panInPlay(engine::Scene::current());
  if (!pan || !pan->isStart) {  // steering starts with the first ball on the pan
    releaseFinger(input);
    return;
  }
  const float target = targetLane(pan->gameObject());
  const float error = target - pan->transform().position().y;
  // The fastest speed that can still stop at the lane, reached no faster than kMaxAccel.
  float wanted = 0;
  if (std::abs(error) > kSettle)
    wanted = std::copysign(std::min(kMaxSpeed, std::sqrt(2 * kMaxAccel * std::abs(error))), error);
  const float step = kMaxAccel * engine::Time::deltaTime();
  speed_ = std::clamp(wanted, speed_ - step, speed_ + step);
  drag(input, speed_ / dragSensitivity(engine::Scene::current()));
}

std::optional<engine::Vector2> Autopilot::buttonPoint(const std::string& componentName,
                                                      int screenWidth, int screenHeight) {
  engine::Scene& scene = engine::Scene::current();
  engine::ui::layoutCanvases(screenWidth, screenHeight);
  for (UiButton* button : scene.findObjectsOfType<UiButton>()) {
    if (button->componentName != componentName) continue;
    auto* rect = button->gameObject().getComponent<engine::ui::RectTransform>();
    if (!rect) continue;
    const engine::render::Rect& r = rect->screenRect();
    engine::Vector2 centre{r.x + r.width / 2, float(screenHeight) - (r.y + r.height / 2)};
    engine::GameObject* hit = engine::ui::pointerTarget(centre, screenWidth, screenHeight);
    if (hit && hit->getComponentInParent<UiButton>() == button) return centre;
  }
  return std::nullopt;
}

void Autopilot::tap(engine::InputState& input, engine::Vector2 at) {
  input.fingerDown(0, at);
  tapRelease_ = at;
  ++taps_;
}

void Autopilot::releaseFinger(engine::InputState& input) {
  if (finger_) input.fingerUp(0, *finger_);
  finger_.reset();
  speed_ = 0;  // the pan stops with the lifted finger
}

const char* Autopilot::rewardButtonFor(const void* screen) const {
  if (!options_.adsRewards || rewardTried_) return nullptr;
  const auto* open = static_cast<const UIScreen*>(screen);
  if (dynamic_cast<const UiVictoryScreen*>(open))
    return victories_ % 2 == 0 ? "ButtonGetXRewardCompleteLevel" : nullptr;
  if (dynamic_cast<const UiDefeatScreen*>(open)) return "ButtonGetRevivalLevelReward";
  return nullptr;
}

bool Autopilot::shopAfterThisVictory() const {
  GameContext& game = Contexts::sharedInstance().game;
  GameEntity* catalog = game.storeSimpleCatalogEntity();
  GameEntity* player = game.currentPlayerDataEntity();
  if (!catalog || !player || !catalog->hasStoreCatalogPrice() || !player->hasPlayerMoney())
    return false;
  if (player->playerMoney().value < catalog->storeCatalogPrice().value) return false;
  for (GameEntity* item : game.getGroup(GameMatcher::StoreSimpleItem()).getEntities())
    if (item->hasStoreItemSold() && !item->storeItemSold().value) return true;
  return false;
}

const char* Autopilot::menuButton(const void* screen) {
  const auto* menu = static_cast<const UIScreen*>(screen);
  if (options_.shop && dynamic_cast<const UiVictoryScreen*>(menu)) storeStep_ = StoreStep::None;
  if (options_.shop && dynamic_cast<const UiMainMenuScreen*>(menu)) {
    if (storeStep_ == StoreStep::None && victorySeen_ && shopAfterThisVictory())
      storeStep_ = StoreStep::Pending;
    victorySeen_ = false;
    // A store that does not open (none in the scene) is given up after a few taps.
    if (storeStep_ == StoreStep::Pending &&
        settledFrames_ > options_.menuDelayFrames + 3 * kRetapFrames)
      storeStep_ = StoreStep::None;
    if (storeStep_ == StoreStep::Pending) return "ButtonOpenStore";
  }
  return buttonFor(menu);
}

void Autopilot::swipe(engine::InputState& input, float fromX, float toX) {
  constexpr float kY = 640;
  constexpr int kSteps = 4;
  input.fingerDown(0, {fromX, kY});
  swipeMoves_.clear();
  for (int i = 1; i <= kSteps; ++i)
    swipeMoves_.push_back({fromX + (toX - fromX) * float(i) / kSteps, kY});
}

// Unlock, page two, page one, back: each step waits for the screen to show the last one.
void Autopilot::shop(engine::InputState& input) {
  const auto* store = dynamic_cast<const UiStoreScreen*>(UIScreen::currentOpenScreen());
  if (storeStep_ == StoreStep::None || storeStep_ == StoreStep::Pending) {
    storeStep_ = StoreStep::Unlock;
    stepFrames_ = 0;
  }
  ++stepFrames_;
  auto next = [&](StoreStep step) {
    storeStep_ = step;
    stepFrames_ = 0;
  };
  auto tapButton = [&](const char* name) {
    if (auto at = buttonPoint(name, input.screenWidth(), input.screenHeight())) tap(input, *at);
  };
  // The roulette is watched to its end (the reveal) and half a second more.
  const int rouletteFrames =
      int(std::ceil(UnlockRandomStoreItemVisualSystem::totalSeconds() * 60)) + 30;
  constexpr int kSlideFrames = 40, kGiveUpFrames = 300;
  switch (storeStep_) {
    case StoreStep::Unlock:
      if (stepFrames_ == options_.menuDelayFrames) {
        tapButton("ButtonGetSimpleStoreRandomItemByMoney");
        next(StoreStep::ToPageTwo);
      }
      break;
    case StoreStep::ToPageTwo:
      if (stepFrames_ == rouletteFrames) swipe(input, 600, 120);
      if (stepFrames_ > rouletteFrames + kSlideFrames &&
          ((store && store->shownPage() == 1) || stepFrames_ > kGiveUpFrames))
        next(StoreStep::BackToPageOne);
      break;
    case StoreStep::BackToPageOne:
      if (stepFrames_ == kSlideFrames) swipe(input, 120, 600);
      if (stepFrames_ > 2 * kSlideFrames &&
          ((store && store->shownPage() == 0) || stepFrames_ > kGiveUpFrames))
        next(StoreStep::Leave);
      break;
    case StoreStep::Leave:
      if (stepFrames_ % kRetapFrames == kSlideFrames % kRetapFrames) {
        if (stepFrames_ == kSlideFrames) ++storeVisits_;
        tapButton("ButtonOpenMainMenu");
      }
      break;
    default:
      break;
  }
}

void Autopilot::beforeFrame(engine::Runtime& runtime, engine::InputState& input) {
  if (tapRelease_) {  // the second half of last frame's tap
    input.fingerUp(0, *tapRelease_);
    tapRelease_.reset();
    return;
  }
  if (!swipeMoves_.empty()) {  // a swipe goes on, and its last point lifts the finger
    engine::Vector2 at = swipeMoves_.front();
    swipeMoves_.erase(swipeMoves_.begin());
    if (swipeMoves_.empty()) {
      input.fingerUp(0, at);
    } else {
      input.fingerMove(0, at);
    }
    return;
  }
  const UIScreen* screen = UIScreen::currentOpenScreen();
  if (screen != screen_) {
    screen_ = screen;
    screenFrames_ = 0;
    settledFrames_ = 0;
    rewardTried_ = false;
    if (dynamic_cast<const UiVictoryScreen*>(screen)) ++victories_;
    if (options_.shop && dynamic_cast<const UiVictoryScreen*>(screen)) victorySeen_ = true;
  }
  ++screenFrames_;
  settledFrames_ = celebrationPlaying(screen) ? 0 : settledFrames_ + 1;

  if (dynamic_cast<const UiGameScreen*>(screen)) {
    if (options_.player == PlayerKind::Expert) steer(input);
    if (casual_) casual_->steer(input);
    return;
  }
  releaseFinger(input);
  if (casual_) casual_->liftFinger(input);
  if (options_.shop && options_.tapMenus && dynamic_cast<const UiStoreScreen*>(screen)) {
    shop(input);
    return;
  }
  const char* button = menuButton(screen);
  if (!button || !options_.tapMenus) return;
  const int waited = settledFrames_ - options_.menuDelayFrames;
  if (waited < 0 || waited % kRetapFrames != 0) return;
  if (const char* reward = rewardButtonFor(screen)) {
    rewardTried_ = true;
    if (auto at = buttonPoint(reward, input.screenWidth(), input.screenHeight())) {
      tap(input, *at);
      return;
    }
  }
  if (auto at = buttonPoint(button, input.screenWidth(), input.screenHeight())) tap(input, *at);
}

}  // namespace game

#include "game/levelgen/generator.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/resources.h"

namespace game {

namespace {

using Json = nlohmann::ordered_json;

constexpr double kLane = 4.0;
// The first row stands this far ahead of the pan: nothing reaches it in the first 3.6 s of
// play, and the row shows on screen (the view reaches about 90 ahead) well before that.
constexpr double kFirstRow = 95;

double round2(double value) {
  return std::round(value * 100) / 100;
}

// Draws from a seeded Mersenne Twister by our own arithmetic (the standard distributions
// differ between standard libraries), so every build lays out the same level.
class Draw {
 public:
  explicit Draw(uint32_t seed) : generator_(seed) {}
  size_t below(size_t count) { return count ? size_t(generator_() % count) : 0; }
  double unit() { return double(generator_()) / 4294967296.0; }  // [0, 1)
  double uniform(double a, double b) { return a + (b - a) * unit(); }
  template <class T>
  const T& choice(const std::vector<T>& items) {
    return items.at(below(items.size()));
  }

 private:
  std::mt19937 generator_;
};

Json piece(const std::string& prefab, const std::string& name, double x, double y) {
  return Json{{"prefab", prefab}, {"name", name}, {"position", {round2(x), round2(y), 0}}};
}

// A camera view: the point it looks at, pitch and yaw (degrees), distance, field of view and
// where on the 720x1280 screen the point shows.
struct View {
  double lookX, lookY, pitch, yaw, fov, distance, screenX, screenY;
  double nearPlane = 0.3;
  std::optional<std::pair<double, double>> nearFade;
};

// The play view looks down the track nearly level, so every piece in the pan's lane shows on
// one band of the screen; the final view frames the finish's bowl where the dolly ends.
const View kPlayView{0, 1.0, 0, 75, 40, 20, 0.25, 0.46, 7, std::pair{17.0, 20.5}};
const View kFinalView{-1.4, -0.6, 10, -16, 55, 18, 0.5, 0.45, 0.3, std::nullopt};

Json viewPose(const View& v) {
  constexpr double kDegrees = 3.14159265358979323846 / 180;
  constexpr double kAspect = 720.0 / 1280.0;
  const double p = v.pitch * kDegrees, w = v.yaw * kDegrees;
  const std::array<double, 3> forward{std::sin(w) * std::cos(p), -std::sin(p),
                                      std::cos(w) * std::cos(p)};
  const std::array<double, 3> right{std::cos(w), 0, -std::sin(w)};
  const std::array<double, 3> up{std::sin(w) * std::sin(p), std::cos(p), std::cos(w) * std::sin(p)};
  const double t = std::tan(v.fov * kDegrees / 2);
  const double sx = (v.screenX - 0.5) * 2 * t * kAspect * v.distance;
  const double sy = (v.screenY - 0.5) * 2 * t * v.distance;
  const std::array<double, 3> point{v.lookX, v.lookY, 0};
  Json position = Json::array();
  for (size_t i = 0; i < 3; ++i)
    position.push_back(round2(point[i] - forward[i] * v.distance - right[i] * sx - up[i] * sy));
  return Json{{"position", position}, {"rotation", {v.pitch, v.yaw, 0}}};
}

Json lens(const View& v) {
  Json out{{"fieldOfView", v.fov}, {"nearClipPlane", v.nearPlane}};
  if (v.nearFade) {
    out["nearFadeStart"] = v.nearFade->first;
    out["nearFadeEnd"] = v.nearFade->second;
  }
  return out;
}

// The kinds of threat and gate a cell holds: "x3", "+5", "w40" (a wall the crowd can
// afford), "blocks", "zone", "wallx" (more hits than balls), "obstacle".
using Cell = std::string;

// What the worthwhile lane of a row holds, by stage of the level.
std::vector<Cell> gatesOf(const std::string& stage) {
  if (stage == "teach") return {"+5", "x2", "+3", "+10"};
  if (stage == "early") return {"+5", "x2", "+10"};
  if (stage == "mid") return {"x2", "x3", "+20"};
  if (stage == "late") return {"x3", "x2", "x4"};
  if (stage == "peak") return {"x5", "x4", "x5"};
  throw std::logic_error("level generator: no stage '" + stage + "'");
}

using Stages = std::vector<std::pair<double, std::string>>;

// The gate stages along a course of the given kind: up to which fraction each holds.
Stages stagesOf(const std::string& name) {
  if (name == "teach") return {{1.0, "teach"}};
  if (name == "grow") return {{0.5, "early"}, {1.0, "mid"}};
  if (name == "big") return {{0.3, "early"}, {0.75, "mid"}, {1.0, "late"}};
  if (name == "huge") return {{0.25, "early"}, {0.55, "mid"}, {0.8, "late"}, {1.0, "peak"}};
  throw std::logic_error("level generator: no stages '" + name + "'");
}

// One place on the difficulty curve: the shipped level of that number's course settings.
struct Profile {
  int length;
  std::pair<int, int> band;  // lowest and highest lane of a simple level
  const char* stages;
  std::vector<const char*> threats;
  int spacing;
  int peak;
  bool pipeToo;  // the shipped level is a pipe level: a generated one may be either
  bool crowdWalls = false;
  std::map<int, const char*> features = {};
  std::optional<double> danger = {};
};

const std::array<Profile, 20>& profiles() {
  static const std::array<Profile, 20> table{{
      {640, {0, 0}, "teach", {"blocks"}, 64, 100, false},
      {660, {0, 1}, "teach", {"zone"}, 50, 150, false, false, {{6, "side"}}},
      {700, {-1, 1}, "grow", {"blocks"}, 38, 200, false},
      {740, {-1, 1}, "grow", {"blocks", "wallx"}, 38, 200, false},
      {780, {-1, 2}, "grow", {"zone", "blocks", "obstacle"}, 38, 250, false},
      {820, {-1, 1}, "grow", {"blocks", "zone"}, 38, 250, true},
      {820,
       {-1, 1},
       "big",
       {"blocks", "wallx"},
       38,
       300,
       false,
       false,
       {{3, "apart"}, {8, "together"}}},
      {860,
       {-1, 2},
       "big",
       {"zone", "blocks"},
       38,
       250,
       false,
       false,
       {{2, "bouncer"}, {5, "collector"}}},
      {900, {-1, 2}, "big", {"blocks", "wallx"}, 38, 300, true},
      {920, {-1, 2}, "big", {"blocks", "obstacle", "zone"}, 38, 350, false, false, {{4, "pull"}}},
      {940, {-2, 1}, "big", {"blocks", "wallx", "zone"}, 37, 300, false},
      {980, {-2, 1}, "big", {"zone", "wallx", "blocks"}, 38, 400, true},
      {1000, {-1, 2}, "huge", {"blocks", "zone"}, 38, 400, false, true},
      {1040,
       {-2, 1},
       "huge",
       {"blocks", "wallx", "obstacle"},
       37,
       450,
       false,
       true,
       {{5, "apart"}, {12, "together"}}},
      {1080, {-1, 2}, "huge", {"blocks", "zone"}, 38, 600, true, true},
      {1100,
       {-1, 2},
       "huge",
       {"zone", "blocks", "wallx"},
       36,
       700,
       false,
       true,
       {{7, "collector"}}},
      {1140, {-2, 1}, "huge", {"blocks", "obstacle", "zone"}, 36, 800, false, true},
      {1180, {-2, 1}, "huge", {"blocks", "wallx", "zone"}, 36, 600, true, true},
      {1220,
       {-1, 2},
       "huge",
       {"blocks", "zone", "wallx", "obstacle"},
       35,
       700,
       false,
       false,
       {{9, "pull"}},
       0.55},
      {1260,
       {-2, 1},
       "huge",
       {"blocks", "zone", "wallx", "obstacle"},
       35,
       1000,
       false,
       false,
       {{4, "apart"}, {10, "together"}}},
  }};
  return table;
}

struct CourseOptions {
  double x0 = 0, x1 = 0;
  std::pair<int, int> band;
  Stages stages;
  std::vector<Cell> threats;
  double spacing = 38;
  std::vector<int> idleRows{1, 4};
  int startLane = 0;
  bool crowdWalls = false;
  std::map<int, const char*> features;
  bool idleLoses = true;
  int peak = 1000;
  double danger = 0.3;
  bool welcome = true;
};

// A level being laid out: its world pieces and what the courses laid so far expect.
class Layout {
 public:
  Layout(std::string name, std::optional<double> pipe, double pipeDrop, double cameraStart)
      : name_(std::move(name)), pipe_(pipe), pipeDrop_(pipeDrop), cameraStart_(cameraStart) {}

  int balls = 1;

  double lane(int k) {
    lanes_.insert(k);
    return k * kLane;
  }
  std::string nameOf(const std::string& base) {
    return fmt::format("{} {}", base, ++counts_[base]);
  }

  void gate(double x, int k, int n) {
    Json p =
        piece("prefabs/gate_multiply.json", nameOf(fmt::format("Gate x{}", n)), x, lane(k) + 1);
    p["overrides"] = {{"MultiplySphere", {{"multiplyCount", n}}},
                      {"Label/TextLabel", {{"text", fmt::format("x{}", n)}}}};
    pieces_.push_back(std::move(p));
  }
  void add(double x, int k, int n) {
    Json p = piece("prefabs/gate_add.json", nameOf(fmt::format("Gate +{}", n)), x, lane(k) + 1);
    p["overrides"] = {{"MultiplySphere", {{"increaceCount", n}}},
                      {"Label/TextLabel", {{"text", fmt::format("+{}", n)}}}};
    pieces_.push_back(std::move(p));
  }
  void wall(double x, int k, int n) {
    Json p = piece("prefabs/wall.json", nameOf(fmt::format("Wall {}", n)), x, lane(k) + 1.1);
    p["overrides"] = {{"Counter/DeleteSphereWall", {{"ballCountToDestroyWall", n}}},
                      {"Counter/Label/TextLabel", {{"text", fmt::format("-{}", n)}}}};
    pieces_.push_back(std::move(p));
  }
  void blocks(double x, int k) {
    for (double dy : {-1.5, 0.0, 1.5})
      pieces_.push_back(piece("prefabs/block.json", nameOf("Block"), x, lane(k) + 1 + dy));
  }
  void zone(double x, int k, double width = 3.0) {
    Json p = piece("prefabs/removal_zone.json", nameOf("Pit"), x, lane(k) + 1);
    p["overrides"] = {{"BoxCollider", {{"size", {width, 4, 3}}}}};
    p["children"] = Json::array(
        {Json{{"name", "Look"},
              {"scale", {width, 4, 2.4}},
              {"components", Json::array({Json{{"type", "MeshRenderer"},
                                               {"mesh", "Box"},
                                               {"material", "prefabs/materials/zone.json"}}})}}});
    pieces_.push_back(std::move(p));
  }
  void obstacle(double x, double y, double height = 2.0) {
    Json p = piece("prefabs/pan_obstacle.json", nameOf("Obstacle"), x, y);
    p["layer"] = 9;
    p["overrides"] = {{"FailGame",
                       {{"world", "World"},
                        {"firstPan", "Pan"},
                        {"secondPan", pipe_ ? Json("SecondPan") : Json(nullptr)}}},
                      {"GameObject", {{"scale", {1, height / 2, 1}}}}};
    pieces_.push_back(std::move(p));
  }
  void bouncer(double x, double y) {
    pieces_.push_back(piece("prefabs/bouncer.json", nameOf("Bouncer"), x, y));
  }
  void feature(const std::string& kind, double x, int k) {
    auto across = [&](const char* prefab, const char* base, Json overrides = nullptr) {
      Json p = piece(prefab, nameOf(base), x, lane(k) + 1);
      if (!overrides.is_null()) p["overrides"] = std::move(overrides);
      pieces_.push_back(std::move(p));
    };
    if (kind == "apart") {
      across("prefabs/ball_collision_off.json", "BallsApart");
    } else if (kind == "together") {
      across("prefabs/ball_collision_on.json", "BallsTogether");
    } else if (kind == "side") {
      across("prefabs/check_side.json", "CheckSide");
    } else if (kind == "collector") {
      across("prefabs/collector.json", "Collector", {{"CollectSphere", {{"power", 1}}}});
    } else if (kind == "pull") {
      across("prefabs/collector_strong.json", "Pull", {{"CollectSphereStrong", {{"power", 2}}}});
    } else if (kind == "bouncer") {
      bouncer(x, k * kLane - 3.0);  // under the lane: hits falling balls
    } else {
      throw std::logic_error("level generator: no feature '" + kind + "'");
    }
  }

  // One cell of a row; returns the balls expected after it.
  int put(double x, int k, const Cell& cell, int crowd) {
    const char head = cell.empty() ? '?' : cell[0];
    if (head == 'x') {
      const int n = std::stoi(cell.substr(1));
      gate(x, k, n);
      return std::min(crowd * n, 1000);
    }
    if (head == '+') {
      const int n = std::stoi(cell.substr(1));
      add(x, k, n);
      return crowd + n;
    }
    if (head == 'w' && cell != "wallx") {
      const int n = std::stoi(cell.substr(1));
      wall(x, k, n);
      return std::max(crowd - n, 1);
    }
    if (cell == "blocks") {
      blocks(x, k);
    } else if (cell == "zone") {
      zone(x, k);
    } else if (cell == "wallx") {
      wall(x, k, std::max(12, std::min(crowd * 3, 3000)));
    } else if (cell == "obstacle") {
      obstacle(x, k * kLane + 1.5, 2.0);
    } else {
      throw std::logic_error("level generator: no cell '" + cell + "'");
    }
    return crowd;
  }

  Json build(const GeneratedLevel& meta, double length, int finishLane, const Json& dollyEnd);

 private:
  std::string name_;
  std::optional<double> pipe_;
  double pipeDrop_, cameraStart_;
  std::vector<Json> pieces_;
  std::map<std::string, int> counts_;
  std::set<int> lanes_{0};  // the lanes used: the playfield spans them
};

// A gate worth less than `cell`, for the lanes beside the best one.
Cell lesser(const Cell& cell, Draw& draw) {
  const int n = std::stoi(cell.substr(1));
  if (cell[0] == 'x') return n > 2 ? fmt::format("x{}", n - 1) : draw.choice<Cell>({"+3", "+5"});
  return fmt::format("+{}", std::max(1, n / 3));
}

// Rows from x0 to x1 in the lanes of the band: in each, one lane worth taking (at most one
// lane from the last), threats or lesser gates beside it, never a threat in the lane the
// next row wants. Returns the last row's lane.
int course(Layout& level, Draw& draw, const CourseOptions& o) {
  const int lo = o.band.first, hi = o.band.second;
  auto idle = [&](int row) {
    return o.idleLoses &&
           std::find(o.idleRows.begin(), o.idleRows.end(), row) != o.idleRows.end() &&
           lo <= o.startLane && o.startLane <= hi;
  };
  std::vector<double> xs;
  std::vector<int> lanes;
  double x = o.x0;
  int lane = o.startLane;
  while (x <= o.x1) {
    const int row = int(xs.size());
    std::vector<int> choices;
    for (int k : {lane - 1, lane, lane + 1})
      if (lo <= k && k <= hi) choices.push_back(k);
    if (o.welcome && row == 0) {  // the first row asks for no move
      choices = {o.startLane};
    } else if (idle(row) || idle(row - 1)) {
      std::erase(choices, o.startLane);
      if (choices.empty()) choices = {o.startLane + 1};
    }
    lane = draw.choice(choices);
    xs.push_back(x);
    lanes.push_back(lane);
    x += o.spacing + draw.choice<double>({0, 2, 4});
  }
  int balls = level.balls;  // carried from a pipe level's first course into its second
  for (size_t row = 0; row < xs.size(); ++row) {
    const double rx = xs[row];
    const int good = lanes[row];
    const double fraction = (rx - o.x0) / std::max(o.x1 - o.x0, 1.0);
    const std::string* stage = &o.stages.back().second;
    for (const auto& [upTo, name] : o.stages)
      if (fraction <= upTo) {
        stage = &name;
        break;
      }
    Cell cell = draw.choice(gatesOf(*stage));
    if (cell[0] == 'x' && balls * std::stoi(cell.substr(1)) > o.peak) {
      // The crowd has grown as far as the level takes it: the largest multiplier that stays
      // within its peak, else an adder.
      const int n = o.peak / std::max(balls, 1);
      cell = n >= 2 ? fmt::format("x{}", n) : draw.choice<Cell>({"+5", "+10"});
    }
    if (o.crowdWalls && balls >= 200 && draw.unit() < 0.4)
      cell = fmt::format("w{}", int(balls * draw.uniform(0.1, 0.25)));
    const int after = level.put(rx, good, cell, balls);
    const int following = row + 1 < lanes.size() ? lanes[row + 1] : good;
    const bool gateCell = cell[0] == 'x' || cell[0] == '+';
    for (int k : {good - 1, good + 1}) {
      if (k < lo || k > hi || k == following) continue;
      Cell threat;
      if (idle(int(row)) && k == o.startLane) {
        threat = "blocks";
      } else if ((draw.unit() < o.danger && !(o.welcome && row == 0)) || !gateCell) {
        threat = draw.choice(o.threats);
      } else {  // most rows offer a choice, not a death
        level.put(rx, k, lesser(cell, draw), balls);
        continue;
      }
      if (threat == "obstacle" && k == (row ? lanes[row - 1] : o.startLane))
        threat = "blocks";  // the pan comes from that lane: it could not leave in time
      level.put(rx, k, threat, balls);
    }
    if (idle(int(row)) && std::abs(good - o.startLane) > 1)
      level.put(rx, o.startLane, "blocks", balls);
    balls = after;
    const auto feature = o.features.find(int(row));
    if (feature != o.features.end() && row + 1 < xs.size())
      for (int k = lo; k <= hi; ++k) level.feature(feature->second, (rx + xs[row + 1]) / 2, k);
  }
  level.balls = balls;
  return lanes.empty() ? o.startLane : lanes.back();
}

Json box(const std::string& name, Json position, Json scale, bool look = true) {
  Json components = Json::array({Json{{"type", "BoxCollider"}}});
  if (look)
    components.push_back(Json{
        {"type", "MeshRenderer"}, {"mesh", "Box"}, {"material", "prefabs/materials/chute.json"}});
  return Json{{"name", name},
              {"layer", 10},
              {"position", std::move(position)},
              {"scale", std::move(scale)},
              {"components", std::move(components)}};
}

Json Layout::build(const GeneratedLevel& meta, double length, int finishLane,
                   const Json& dollyEnd) {
  const double finalStop = length + 17 + 8;
  std::vector<Json> world = pieces_;
  const double finishY = lane(finishLane) + 1.2;
  // The playfield: the pans' heights, one lane beyond the lanes used (and the second pan's
  // start in pipe levels).
  const double bottom =
      std::min(double(*lanes_.begin() - 1), pipe_ ? -pipeDrop_ / kLane : 0.0) * kLane;
  const double top = (*lanes_.rbegin() + 1) * kLane;
  // The finish line's victory volume spans the playfield and the balls' band above it.
  const double victoryLow = bottom - 0.4, victoryHigh = top + 2.4;
  Json finish = piece("prefabs/finish.json", "Finish", length, finishY);
  finish["overrides"] = {
      {"Victory/GameObject",
       {{"position", {4, round2((victoryLow + victoryHigh) / 2 - finishY), 0}}}},
      {"Victory/BoxCollider", {{"size", {3, round2(victoryHigh - victoryLow), 3}}}}};
  world.push_back(std::move(finish));
  // The world's ground stripes end at x 552; longer levels carry on with their own.
  for (int i = 100; i <= int(std::floor((finalStop + 150 + 240) / 8)); ++i)
    world.push_back(
        Json{{"name", fmt::format("Ground {}", i)},
             {"position", {-240 + 8 * i, -20, 150}},
             {"scale", {8, 1, 400}},
             {"components",
              Json::array({Json{{"type", "MeshRenderer"},
                                {"mesh", "Plane"},
                                {"material", std::string("prefabs/materials/") +
                                                 (i % 2 == 0 ? "ground" : "track") + ".json"}}})}});
  Json worldObject{{"prefab", "prefabs/world.json"},
                   {"name", "World"},
                   {"overrides",
                    {{"WorldMove", {{"worldSpeed", 6.0}, {"simpleMove", !pipe_}}},
                     {"FinalStop/GameObject", {{"position", {finalStop, 0, 0}}}}}}};
  const char* difficultyLabel = meta.difficulty <= 4    ? "easy"
                                : meta.difficulty >= 17 ? "hard"
                                                        : "normal";
  Json root{
      {"name", name_},
      {"components", Json::array({Json{{"type", "Playfield"}, {"bottom", bottom}, {"top", top}},
                                  Json{{"type", "LevelInfo"},
                                       {"levelDifficulty", difficultyLabel},
                                       {"curvePlace", meta.difficulty}}})},
      {"children", Json::array()}};
  Json& kids = root["children"];
  // The first ball hops on a launch pad until play starts; a zone ahead removes the pad.
  Json pad{{"name", "LaunchPad"},
           {"position", {0, 0.05, 0}},
           {"components", Json::array({Json{{"type", "BoxCollider"},
                                            {"size", {1.2, 0.1, 1.6}},
                                            {"material", "levels/materials/launch_pad.json"}},
                                       Json{{"type", "BallRange"}},
                                       Json{{"type", "MeshRenderer"},
                                            {"mesh", "Box"},
                                            {"material", "prefabs/materials/bouncer.json"}}})},
           {"scale", {1, 1, 1}}};
  Json pan = piece("prefabs/pan.json", "Pan", 0, 0);
  pan["layer"] = 8;
  pan["overrides"] = {{"RigidBody", {{"mass", 20000}, {"isReferenceFrame", false}}}};
  pan["children"] = Json::array({pad});
  kids.push_back(std::move(pan));
  Json padRemover = piece("prefabs/ball_range_off.json", "PadRemover", 7, 1);
  padRemover["layer"] = 9;
  world.insert(world.begin(), std::move(padRemover));
  Json ball = piece("prefabs/ball.json", "Ball", 0, 2.5);
  ball["overrides"] = {{"SphereCollider", {{"material", "levels/materials/launch_pad.json"}}}};
  kids.push_back(std::move(ball));

  View finalView = kFinalView;
  finalView.lookY = finishY + kFinalView.lookY;
  Json play = viewPose(kPlayView);
  Json finalCamera = viewPose(finalView);
  for (size_t i = 0; i < 3; ++i)
    finalCamera["position"][i] =
        round2(finalCamera["position"][i].get<double>() - dollyEnd.at(i).get<double>());
  Json cameras{{"Main/GameObject", play},
               {"Main/Camera", lens(kPlayView)},
               {"Input/GameObject", play},
               {"Input/Camera", lens(kPlayView)},
               {"Main/FollowPan",
                {{"pan", "Pan"}, {"secondPan", pipe_ ? Json("SecondPan") : Json(nullptr)}}},
               {"FinalDolly/Final/GameObject", finalCamera},
               {"FinalDolly/Final/Camera", lens(finalView)}};
  kids.push_back(Json{{"prefab", "prefabs/camera_rig.json"},
                      {"name", "CameraRig"},
                      {"overrides", std::move(cameras)}});
  kids.push_back(Json{{"name", "Cameras"},
                      {"components", Json::array({Json{{"type", "ChangeCamera"},
                                                       {"stopPoint", "World/FinalStop"},
                                                       {"main", "CameraRig/Main"},
                                                       {"input", "CameraRig/Input"},
                                                       {"final", "CameraRig/FinalDolly/Final"},
                                                       {"animator", "CameraRig/FinalDolly"},
                                                       {"mainCamera", "CameraRig"}}})}});
  // Just below the lowest point a pan reaches: a ball past it is gone for good, and the
  // counter drops at once rather than seconds later.
  Json catcher = piece("prefabs/removal_zone.json", "Catcher", pipe_.value_or(0) / 2, bottom - 4);
  catcher["overrides"] = {{"BoxCollider", {{"size", {400, 2, 60}}}}};
  kids.push_back(std::move(catcher));
  if (pipe_) {
    const double d = *pipe_, drop = pipeDrop_;
    Json& move = worldObject["overrides"]["WorldMove"];
    move["cameraStartMovePoint"] = "World/CameraStart";
    move["cameraStopMovePoint"] = "World/CameraStop";
    move["mainCamera"] = "CameraRig";
    move["newPan"] = "SecondPan";
    move["oldPan"] = "Pan";
    move["relocateSecondPan"] = "PanHolder";
    move["destroyPanParticle1"] = "prefabs/effects/pan_break_debris.json";
    move["destroyPanParticle2"] = "prefabs/effects/pan_break_sparks.json";
    world.push_back(piece("prefabs/camera_point.json", "CameraStart", cameraStart_, 0));
    world.push_back(piece("prefabs/camera_point.json", "CameraStop", cameraStart_ + d, 0));
    // The chute stands still in the level, on the ball guides' layer 10: from under the whole
    // first pan to over the second, above its rim.
    const double x0 = -5.5, y0 = -1.0, x1 = d - 2.6, y1 = -drop + 2.4;
    const double angle = std::atan2(y0 - y1, x1 - x0) * 180 / 3.14159265358979323846;
    const double chute = round2(std::hypot(x1 - x0, y1 - y0));
    kids.push_back(
        Json{{"name", "Chute"},
             {"layer", 10},
             {"position", {round2((x0 + x1) / 2), round2((y0 + y1) / 2 - 0.15), 0}},
             {"rotation", {0, 0, round2(-angle)}},
             {"children", Json::array({box("Floor", {0, 0, 0}, {chute, 0.3, 2.6}),
                                       box("Near", {0, 0.8, -1.4}, {chute, 1.8, 0.2}, false),
                                       box("Far", {0, 0.8, 1.4}, {chute, 1.8, 0.2})})}});
    kids.push_back(box("ChuteTop", {x0 - 0.2, y0 + 0.6, 0}, {0.3, 2.4, 2.6}));
    // At the foot a strong collector takes the balls' speed and drops them on the pan.
    Json funnel = piece("prefabs/collector_strong.json", "Funnel", d - 3.6, -drop + 1.6);
    funnel["layer"] = 8;
    funnel["overrides"] = {{"CollectSphereStrong", {{"power", 3}}},
                           {"Target/GameObject", {{"position", {3.6, -1.0, 0}}}}};
    kids.push_back(std::move(funnel));
    Json second = piece("prefabs/pan_second.json", "SecondPan", d, -drop);
    second["layer"] = 8;
    second["overrides"] = {{"RigidBody", {{"mass", 20000}}}};
    kids.push_back(std::move(second));
    kids.push_back(Json{
        {"name", "PanHolder"},
        {"position", {d, -drop, 0}},
        {"components", Json::array({Json{{"type", "RelocateSecondPan"},
                                         {"secondPan", "SecondPan"},
                                         {"backSideOfPan", "PanHolder/BackSide"}}})},
        {"children",
         Json::array(
             {Json{{"name", "BackSide"},
                   {"active", false},
                   {"position", {0, 0.6, 1.35}},
                   {"scale", {6.4, 1.6, 0.1}},
                   {"components",
                    Json::array({Json{{"type", "MeshRenderer"},
                                      {"mesh", "Box"},
                                      {"material", "prefabs/materials/obstacle.json"}}})}}})}});
  }
  worldObject["children"] = Json(world);
  kids.push_back(std::move(worldObject));
  return root;
}

}  // namespace

GeneratedLevel generateLevel(engine::Resources& assets, uint32_t seed, int difficulty,
                             const std::string& name) {
  if (difficulty < kLowestDifficulty || difficulty > kHighestDifficulty)
    throw std::invalid_argument(fmt::format("level generator: difficulty {} is outside {}..{}",
                                            difficulty, kLowestDifficulty, kHighestDifficulty));
  const Profile& profile = profiles()[size_t(difficulty - 1)];
  const Json& dolly = assets.loadJson("prefabs/animations/final_dolly.json");
  const Json& dollyEnd = dolly.at("tracks").at(0).at("keys").back().at("value");
  Draw draw(seed);
  GeneratedLevel out;
  out.name = name;
  out.seed = seed;
  out.difficulty = difficulty;
  out.peak = profile.peak;
  // A level a little longer or shorter than the shipped one of its place, of the same kind
  // or, where that one is a pipe level, of either.
  const double length = profile.length + draw.choice<double>({-20, 0, 20});
  const bool pipe = profile.pipeToo && draw.unit() < 0.5;
  out.kind = pipe ? "pipe" : "simple";
  CourseOptions options;
  for (const char* threat : profile.threats) options.threats.emplace_back(threat);
  options.spacing = profile.spacing;
  options.crowdWalls = profile.crowdWalls;
  options.peak = profile.peak;
  options.danger = profile.danger.value_or(0.12 + 0.03 * difficulty);
  options.idleLoses = difficulty > 2;
  int finishLane = 0;
  if (!pipe) {
    Layout level(name, std::nullopt, 0, 0);
    options.x0 = kFirstRow;
    options.x1 = length - 45;
    options.band = profile.band;
    options.stages = stagesOf(profile.stages);
    options.features = profile.features;
    finishLane = course(level, draw, options);
    out.document = level.build(out, length, finishLane, dollyEnd);
    return out;
  }
  // A pipe level: a course for the first pan up to the camera start, then one for the
  // second pan, placed relative to it (its lanes start at -drop / 4).
  constexpr double kDrop = 8, kTravel = 26;
  const double cameraStart = 300 + 6 * difficulty;
  Layout level(name, kTravel, kDrop, cameraStart);
  options.x0 = kFirstRow;
  options.x1 = cameraStart - 30;
  options.band = {-1, 1};
  options.stages = stagesOf("grow");
  course(level, draw, options);
  options.x0 = cameraStart + kTravel + 80;
  options.x1 = length - 45;
  options.band = {-3, -1};
  options.stages = stagesOf(profile.stages);
  options.startLane = int(-kDrop / kLane);
  options.idleLoses = false;
  options.welcome = false;
  finishLane = course(level, draw, options);
  out.document = level.build(out, length, finishLane, dollyEnd);
  return out;
}

std::string levelFileText(const nlohmann::ordered_json& document) {
  std::string text = "{\n  \"name\": " + Json(document.at("name")).dump() + ",\n";
  text += "  \"components\": " + document.at("components").dump() + ",\n  \"children\": [\n";
  const Json& kids = document.at("children");
  for (size_t i = 0; i < kids.size(); ++i) {
    const Json& kid = kids[i];
    const char* comma = i + 1 < kids.size() ? "," : "";
    if (kid.contains("children") && kid.value("name", "") == "World") {
      Json head = kid;
      head.erase("children");
      std::string opening = head.dump();
      opening.pop_back();
      text += "    " + opening + ", \"children\": [\n";
      const Json& world = kid.at("children");
      for (size_t j = 0; j < world.size(); ++j)
        text += "      " + world[j].dump() + (j + 1 < world.size() ? ",\n" : "\n");
      text += std::string("    ]}") + comma + "\n";
    } else {
      text += "    " + kid.dump() + comma + "\n";
    }
  }
  return text + "  ]\n}\n";
}

}  // namespace game

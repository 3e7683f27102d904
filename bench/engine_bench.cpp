// Costs of the engine core's frame loop: script callbacks, prefab instantiation and
// end-of-frame destruction at the game's largest scale (about 1000 balls).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/component_type.h"
#include "engine/runtime.h"

using namespace engine;

namespace {

// Each benchmark writes a ball prefab into a temporary folder, builds a runtime rooted there,
// makes it current and loads the prefab before its timed loop. Mover supplies the per-ball
// callbacks that frame() drives. The assets are declared before the runtime, so the folder is
// deleted only after the runtime is gone.
struct Mover : Script {
  Handle<Transform> target;
  float speed = 1;
  void FixedUpdate() override {
    if (target) transform().translate((target->position() - transform().position()) * 0.001f);
  }
  void Update() override { transform().translate({Time::deltaTime() * speed, 0, 0}); }
};
void registerBenchTypes(::engine::ComponentRegistry& registry) {
  ENGINE_COMPONENT(registry, Mover, ENGINE_FIELD(target), ENGINE_FIELD(speed));
}

struct BenchAssets {
  std::filesystem::path root;
  BenchAssets() {
    // The random suffix keeps simultaneous runs from sharing a folder that the destructor of one
    // would delete.
    root = std::filesystem::temp_directory_path() /
           ("panroll-engine-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root / "prefabs");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(root / "prefabs/ball.json") << R"({
      "name": "Ball", "layer": 6,
      "components": [{"type": "Mover", "target": "Marker", "speed": 2}],
      "children": [{"name": "Marker", "position": [0, 1, 0]}, {"name": "Trail"}]})";
  }
  ~BenchAssets() { std::filesystem::remove_all(root); }
};

std::unique_ptr<Runtime> makeRuntime(const BenchAssets& assets) {
  // Must precede loading, since ball.json names the Mover type.
  ComponentRegistry::instance().include(&registerBenchTypes);
  RuntimeOptions options;
  options.assetsRoot = assets.root;
  options.settings = ProjectSettings{};
  return std::make_unique<Runtime>(options);
}

// One 60 fps frame (about one fixed step) with n scripted balls.
void BM_FrameWithScripts(benchmark::State& state) {
  BenchAssets assets;
  auto runtime = makeRuntime(assets);
  RuntimeScope current(*runtime);
  auto ball = runtime->resources().load<Prefab>("prefabs/ball.json");
  // Integer division lays the balls out in rows of 40: i = 85 gives x = 5, y = 2.
  for (int i = 0; i < state.range(0); ++i)
    runtime->scene().instantiate(*ball, Vector3{float(i % 40), float(i / 40), 0},
                                 Quaternion::identity());
  for (auto _ : state) runtime->frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithScripts)->Arg(100)->Arg(1000);

// Instantiating a three-object prefab with an internal reference, then destroying it at the
// end of the frame, among 1000 live balls.
void BM_InstantiateAndDestroy(benchmark::State& state) {
  BenchAssets assets;
  auto runtime = makeRuntime(assets);
  RuntimeScope current(*runtime);
  auto ball = runtime->resources().load<Prefab>("prefabs/ball.json");
  for (int i = 0; i < 1000; ++i) runtime->scene().instantiate(*ball);
  const int batch = 100;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      GameObject& o = runtime->scene().instantiate(*ball, Vector3{0, 5, 0}, Quaternion::identity());
      runtime->scene().destroy(o);
    }
    // A zero-length frame carries out the queued destructions without advancing time, so each
    // iteration starts from 1000 balls again.
    runtime->frame(0);
  }
  // One item is one create-and-destroy pair, carrying a hundredth of the frame's cost.
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_InstantiateAndDestroy);

}  // namespace

BENCHMARK_MAIN();

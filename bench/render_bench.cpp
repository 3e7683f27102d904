// Renderer CPU cost for a level's worth of balls (1000 spheres, 10 gates with labels, a
// UI of 8 images and texts), in a hidden offscreen window:
//   BM_GatherDrawList   scene -> draw list
//   BM_SubmitNullGl     draw list -> GL calls into a GL table of no-op stubs: our own CPU
//                       cost, without the driver
//   BM_RendererCpuCost  both together, the figure the 0.5 ms budget is for
//   BM_SubmitFrame      draw list -> the real driver (the GPU's work is waited for outside
//                       the timed part). On Mesa's software rasteriser this includes its
//                       vertex processing, which runs in the calling thread
//   BM_FrameWithFinish  gather, submit and wait for the GPU, for scale
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <memory>
#include <optional>
#include <type_traits>

#include "engine/backend/sdl/window.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/setup/modules.h"
#include "engine/ui/ui.h"

namespace {

struct Scene {
  std::unique_ptr<engine::Runtime> runtime;
  std::optional<engine::RuntimeScope> current;
  std::unique_ptr<engine::sdl::Window> window;
  engine::RenderModule* render = nullptr;

  explicit Scene(int balls) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::sdl::WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    options.imgui = false;
    window = std::make_unique<engine::sdl::Window>(options);
    engine::RuntimeOptions ro;
    ro.settings = engine::ProjectSettings{};
    runtime = std::make_unique<engine::Runtime>(ro);
    current.emplace(*runtime);
    engine::addPresentationModules(*runtime);
    render = runtime->module<engine::RenderModule>();
    auto& scene = runtime->scene();
    auto& cam = scene.createObject("Camera").addComponent<engine::Camera>();
    cam.transform().setPosition({0, 6, -14});
    cam.transform().setRotation(engine::Quaternion::euler(20, 0, 0));
    // The game's look: a sky, fog, a vignette and a sun with shadows.
    cam.backgroundColor = engine::Color(0.99f, 0.80f, 0.62f, 1);
    cam.skyColor = engine::Color(0.36f, 0.62f, 0.98f, 1);
    cam.fogStart = 45;
    cam.fogEnd = 140;
    cam.vignette = 0.45f;
    auto& sun = scene.createObject("Sun").addComponent<engine::DirectionalLight>();
    sun.transform().setRotation(engine::Quaternion::euler(50, -30, 0));
    sun.shadows = true;
    for (int i = 0; i < balls; ++i) {
      auto& r = scene.createObject("Ball").addComponent<engine::MeshRenderer>();
      r.mesh = engine::render::MeshShape::Sphere;
      r.color = engine::Color(float(i % 7) / 7, 0.5f, 1 - float(i % 5) / 5);
      r.transform().setPosition(
          {float(i % 25) * 0.3f - 3.6f, float(i / 250) * 0.3f, float(i / 25 % 10) * 0.3f});
      r.transform().setLocalScale({0.25f, 0.25f, 0.25f});
    }
    for (int i = 0; i < 10; ++i) {
      auto& gate = scene.createObject("Gate");
      gate.addComponent<engine::MeshRenderer>().color = engine::Color(0.2f, 0.8f, 0.3f, 1);
      gate.transform().setPosition({float(i) * 4 - 18, 0, 8});
      scene.createObject("Label", &gate.transform())
          .addComponent<engine::TextLabel>()
          .setText("x3");
    }
    auto& canvas = scene.createObject("Canvas");
    canvas.addComponent<engine::ui::Canvas>();
    for (int i = 0; i < 8; ++i) {
      auto& o = scene.createObject("Widget", &canvas.transform());
      auto& rt = o.addComponent<engine::ui::RectTransform>();
      rt.anchoredPosition = {0, float(i) * 60 - 240};
      o.addComponent<engine::ui::Image>();
      auto& label = scene.createObject("Text", &o.transform());
      label.addComponent<engine::ui::RectTransform>();
      label.addComponent<engine::ui::Text>().setText("Level 12");
    }
    engine::InputState::current().setScreenSize(window->drawableWidth(), window->drawableHeight());
  }
  const engine::render::DrawList& gather() {
    return render->buildDrawList(window->drawableWidth(), window->drawableHeight());
  }
};

Scene& shared() {
  static Scene scene(1000);
  return scene;
}

void BM_GatherDrawList(benchmark::State& state) {
  Scene& s = shared();
  for (auto _ : state) benchmark::DoNotOptimize(s.gather().instanceCount());
}
BENCHMARK(BM_GatherDrawList)->Unit(benchmark::kMillisecond);

// As in play: physics has moved every ball since the last frame, so each world matrix is
// recomputed while gathering.
void BM_GatherMovingBalls(benchmark::State& state) {
  Scene& s = shared();
  auto balls = s.runtime->scene().findObjectsOfType<engine::MeshRenderer>();
  float t = 0;
  for (auto _ : state) {
    state.PauseTiming();
    t += 0.01f;
    for (auto* b : balls)
      b->transform().setPosition(b->transform().position() + engine::Vector3(0, t, 0));
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.gather().instanceCount());
  }
}
BENCHMARK(BM_GatherMovingBalls)->Unit(benchmark::kMillisecond);

void BM_SubmitFrame(benchmark::State& state) {
  Scene& s = shared();
  const auto& list = s.gather();
  auto& renderer = s.window->renderer();
  int w = s.window->drawableWidth(), h = s.window->drawableHeight();
  for (auto _ : state) {
    renderer.render(list, w, h);
    state.PauseTiming();
    engine::sdl::gl().glFinish();
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  state.counters["mesh_calls"] = renderer.stats().meshDrawCalls;
  state.counters["shadow_calls"] = renderer.stats().shadowDrawCalls;
  state.counters["instances"] = double(renderer.stats().instances);
}
BENCHMARK(BM_SubmitFrame)->Unit(benchmark::kMillisecond);

void BM_FrameWithFinish(benchmark::State& state) {
  Scene& s = shared();
  int w = s.window->drawableWidth(), h = s.window->drawableHeight();
  for (auto _ : state) {
    s.window->renderer().render(s.gather(), w, h);
    engine::sdl::gl().glFinish();
  }
}
BENCHMARK(BM_FrameWithFinish)->Unit(benchmark::kMillisecond);

// A GL table whose every entry does nothing (and reports success where asked).
template <class F>
struct NullGl;
template <class R, class... A>
struct NullGl<R (*)(A...)> {
  static R call(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

struct NullRenderer {
  engine::sdl::GlApi real = engine::sdl::gl();
  std::unique_ptr<engine::sdl::Renderer> renderer;
  NullRenderer() {
    engine::sdl::GlApi& g = engine::sdl::gl();
#define PANROLL_NULL_GL(name) g.name = &NullGl<decltype(g.name)>::call;
    PANROLL_GL_FUNCTIONS(PANROLL_NULL_GL)
#undef PANROLL_NULL_GL
    g.glGetShaderiv = [](GLuint, GLenum, GLint* v) { *v = 1; };
    g.glGetProgramiv = [](GLuint, GLenum, GLint* v) { *v = 1; };
    renderer = std::make_unique<engine::sdl::Renderer>();
  }
  ~NullRenderer() {
    renderer.reset();
    engine::sdl::gl() = real;
  }
};

void BM_SubmitNullGl(benchmark::State& state) {
  Scene& s = shared();
  const auto& list = s.gather();
  NullRenderer null;
  int w = s.window->drawableWidth(), h = s.window->drawableHeight();
  for (auto _ : state) null.renderer->render(list, w, h);
  state.counters["draw_calls"] = null.renderer->stats().drawCalls;
}
BENCHMARK(BM_SubmitNullGl)->Unit(benchmark::kMillisecond);

void BM_RendererCpuCost(benchmark::State& state) {
  Scene& s = shared();
  NullRenderer null;
  int w = s.window->drawableWidth(), h = s.window->drawableHeight();
  for (auto _ : state) null.renderer->render(s.gather(), w, h);
}
BENCHMARK(BM_RendererCpuCost)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#pragma once
// The game's random source: one seeded generator per runtime, so a headless run with the
// same seed and the same input replays exactly. The runtime seeds it when it starts; Random
// draws from the current runtime's.
#include <cstdint>
#include <random>

namespace engine {

// The state behind Random; the runtime owns it.
struct RandomState {
  std::mt19937 generator{12345u};
  uint32_t seed = 12345u;

  static RandomState& current();  // the current runtime's (see Runtime::current)
  void initState(uint32_t seedValue) {
    seed = seedValue;
    generator.seed(seedValue);
  }
};

class Random {
 public:
  // Uniform integer in [min, maxExclusive); min when the range is empty.
  static int Range(int min, int maxExclusive);
  // Uniform float in the closed range [a, b] (either order).
  static float Range(float a, float b);
  static float value();  // [0, 1]
  static void InitState(uint32_t seed);
  static uint32_t seed();
  static std::mt19937& generator();
};

}  // namespace engine

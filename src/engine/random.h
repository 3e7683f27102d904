#pragma once
// The game's random source: one seeded generator for the whole run, so a headless run with
// the same seed and the same input replays exactly. The runtime seeds it when it starts.
#include <cstdint>
#include <random>

namespace engine {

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

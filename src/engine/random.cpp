#include "engine/random.h"

#include <algorithm>

namespace engine {

std::mt19937& Random::generator() {
  return RandomState::current().generator;
}

void Random::InitState(uint32_t seed) {
  RandomState::current().initState(seed);
}

uint32_t Random::seed() {
  return RandomState::current().seed;
}

// Distributions are written out rather than taken from <random>, whose algorithms differ
// between standard libraries; a recording must replay the same on every build.
int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  uint64_t draw = (static_cast<uint64_t>(generator()()) << 32) | generator()();
  return static_cast<int>(min + static_cast<int64_t>(draw % span));
}

float Random::value() {
  return static_cast<float>(static_cast<double>(generator()()) / 4294967295.0);
}

float Random::Range(float a, float b) {
  float lo = std::min(a, b), hi = std::max(a, b);
  return std::clamp(lo + (hi - lo) * value(), lo, hi);
}

}  // namespace engine

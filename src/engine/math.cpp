/*
 * Inverts 4x4 matrices by cofactors and converts Color's float channels to and from hex text. The
 * two colour directions differ in form: fromHex requires a leading '#' and accepts alpha, while
 * toHexRgb writes six bare digits, so its result needs a '#' in front before fromHex can read it.
 * Bad colour text throws, whereas a matrix that cannot be inverted gives the identity.
 */
#include "engine/math.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace engine {

Matrix4 Matrix4::inverse() const {
  const auto& a = m;
  std::array<float, 16> inv{};
  // Each inv entry is a signed 3x3 determinant of a, already placed in transposed position, so one
  // division by the determinant finishes the inverse.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along a[0] to a[3], reusing the cofactors already held in inv[0], inv[4], inv[8] and
  // inv[12].
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The caller gets no sign that this happened. Very small scales count as singular too: 0.00005
  // on three axes has a determinant of 1.25e-13.
  if (std::fabs(det) < 1e-12f) return identity();
  Matrix4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

Color Color::fromHex(const std::string& hex) {
  // Declared to return Color so that "return fail()" compiles; it throws every time.
  auto fail = [&]() -> Color {
    throw std::invalid_argument("a colour is \"#RRGGBB\" or \"#RRGGBBAA\", not \"" + hex + "\"");
  };
  // The length check guarantees whole digit pairs, so hex[k] below stays in range.
  if (hex.empty() || hex[0] != '#' || (hex.size() != 7 && hex.size() != 9)) return fail();
  // Alpha keeps this 1, fully opaque, when the text has six digits.
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 1, c = 0; i < hex.size(); i += 2, ++c) {
    int v = 0;
    for (size_t k = i; k < i + 2; ++k) {
      char ch = hex[k];
      int d = ch >= '0' && ch <= '9'   ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
      if (d < 0) return fail();
      // For "80" v goes 8, then 8 * 16 + 0 = 128, stored as about 0.502.
      v = v * 16 + d;
    }
    channels[c] = static_cast<float>(v) / 255.0f;
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

std::string Color::toHexRgb() const {
  auto channel = [](float v) {
    // Clamping first keeps each channel within two digits. Rounding to nearest turns 0.5 into 128,
    // "80", and gives back the same byte for a channel that fromHex read.
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", channel(r), channel(g), channel(b));
  return buffer;
}

}  // namespace engine

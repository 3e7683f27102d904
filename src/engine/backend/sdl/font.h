#pragma once
// A signed-distance-field font atlas baked once from a TrueType file (DejaVu Sans by
// default: Latin, Cyrillic and a few symbols), so one texture serves every text size on
// screen and in the world.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_list.h"

namespace engine::sdl {

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view text);

struct GlyphQuad {
  float x0, y0, x1, y1;  // pixels, y down, relative to the block's top-left
  float u0, v0, u1, v1;
};

struct TextBlock {
  std::vector<GlyphQuad> quads;
  float width = 0, height = 0;  // of the whole block
};

class Font {
 public:
  static constexpr float kBakeSize = 40;  // pixel height the distance field is sampled at
  static constexpr int kPadding = 5;      // distance-field spread around each glyph, pixels

  // Throws std::runtime_error naming the file when it cannot be read or parsed.
  explicit Font(const std::string& path = defaultPath());
  static std::string defaultPath();

  int atlasWidth() const { return atlasWidth_; }
  int atlasHeight() const { return atlasHeight_; }
  const std::vector<std::uint8_t>& atlas() const { return atlas_; }
  bool hasGlyph(char32_t c) const { return glyphs_.count(c) != 0; }

  // Lays text out at `size` pixels per em; lines are aligned within the block's width.
  TextBlock layout(std::string_view utf8, float size, render::TextAlign align) const;
  // Where a block of this size sits inside `rect` with the given alignment: its top-left.
  static std::pair<float, float> place(const TextBlock& block, const render::Rect& rect,
                                       render::TextAlign align, render::VerticalAlign valign);

 private:
  struct Glyph {
    float x0, y0, x1, y1;  // bake pixels, relative to the pen at the baseline, y down
    float u0, v0, u1, v1;
    float advance;
  };
  const Glyph& glyph(char32_t c) const;

  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<std::uint8_t> atlas_;
  int atlasWidth_ = 1024, atlasHeight_ = 0;
  float ascent_ = 0, lineHeight_ = 0;  // bake pixels
};

}  // namespace engine::sdl

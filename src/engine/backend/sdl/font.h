#pragma once
// A signed-distance-field font atlas baked from a TrueType file (the bundled display font
// by default: Latin, Cyrillic and a few symbols), so one texture serves every text size on
// screen and in the world. Baking takes tens of milliseconds, so the atlas is kept in the
// user's cache folder and read back on later starts.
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

  // Throws std::runtime_error naming the file when it cannot be read or parsed. An empty
  // cache folder bakes every time.
  explicit Font(const std::string& path = defaultPath(),
                const std::string& cacheDir = defaultCacheDir());
  static std::string defaultPath();
  // A plain face for the developer console: DejaVu Sans, with Cyrillic.
  static std::string consolePath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
  // $PANROLL_CACHE, else $XDG_CACHE_HOME/panroll, else ~/.cache/panroll; empty when none.
  static std::string defaultCacheDir();
  bool loadedFromCache() const { return fromCache_; }

  int atlasWidth() const { return atlasWidth_; }
  int atlasHeight() const { return atlasHeight_; }
  const std::vector<std::uint8_t>& atlas() const { return atlas_; }
  bool hasGlyph(char32_t c) const { return glyphs_.count(c) != 0; }

  // Lays text out at `size` pixels per em; lines are aligned within the block's width.
  // With a `maxWidth` above 0, lines also break at spaces so that they fit it (a single
  // word wider than that stays whole).
  TextBlock layout(std::string_view utf8, float size, render::TextAlign align,
                   float maxWidth = 0) const;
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
  void bake(const std::vector<unsigned char>& ttf, const std::string& path);
  bool readCache(const std::string& file);
  void writeCache(const std::string& file) const;

  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<std::uint8_t> atlas_;
  int atlasWidth_ = 1024, atlasHeight_ = 0;
  float ascent_ = 0, lineHeight_ = 0;  // bake pixels
  bool fromCache_ = false;
};

}  // namespace engine::sdl

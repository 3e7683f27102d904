#include "engine/backend/sdl/font.h"

#include <fmt/format.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace engine::sdl {

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + extra >= text.size())) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (b & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    i += ok ? extra + 1 : 1;
  }
  return out;
}

std::string Font::defaultPath() {
  if (const char* env = std::getenv("PANROLL_FONT")) return env;
  std::string bundled = std::string(PANROLL_ASSETS_DIR) + "/fonts/DejaVuSans.ttf";
  if (std::ifstream(bundled).good()) return bundled;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

namespace {

std::vector<char32_t> atlasCodepoints() {
  std::vector<char32_t> cps;
  auto range = [&](char32_t a, char32_t b) {
    for (char32_t c = a; c <= b; ++c) cps.push_back(c);
  };
  range(0x20, 0x7E);    // ASCII
  range(0xA0, 0xFF);    // Latin-1: ×, °, «»
  range(0x400, 0x45F);  // Cyrillic
  for (char32_t c :
       {0x2013, 0x2014, 0x2022, 0x2026, 0x2190, 0x2191, 0x2192, 0x2193, 0x20BD, 0xFFFD})
    cps.push_back(c);
  return cps;
}

}  // namespace

Font::Font(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("{}: cannot open font file", path));
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
    throw std::runtime_error(fmt::format("{}: not a TrueType font", path));

  float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ascent_ = float(ascent) * scale;
  lineHeight_ = float(ascent - descent + gap) * scale;

  // Shelf packing, rows of glyphs left to right.
  struct Pending {
    char32_t cp;
    unsigned char* sdf;
    int w, h, xoff, yoff;
    float advance;
  };
  std::vector<Pending> pending;
  for (char32_t cp : atlasCodepoints()) {
    int index = stbtt_FindGlyphIndex(&info, int(cp));
    if (index == 0 && cp != 0x20) continue;
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
    Pending p{cp, nullptr, 0, 0, 0, 0, float(adv) * scale};
    p.sdf = stbtt_GetGlyphSDF(&info, scale, index, kPadding, 128, 128.0f / kPadding, &p.w, &p.h,
                              &p.xoff, &p.yoff);
    pending.push_back(p);
  }
  int x = 0, y = 0, rowHeight = 0;
  std::vector<std::pair<int, int>> spots;
  for (const Pending& p : pending) {
    if (x + p.w > atlasWidth_) {
      x = 0;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    spots.emplace_back(x, y);
    x += p.w + 1;
    rowHeight = std::max(rowHeight, p.h);
  }
  atlasHeight_ = 1;
  while (atlasHeight_ < y + rowHeight) atlasHeight_ *= 2;
  atlas_.assign(std::size_t(atlasWidth_) * atlasHeight_, 0);
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const Pending& p = pending[i];
    auto [gx, gy] = spots[i];
    for (int row = 0; row < p.h; ++row)
      std::copy_n(p.sdf + row * p.w, p.w, atlas_.data() + std::size_t(gy + row) * atlasWidth_ + gx);
    float w = float(atlasWidth_), h = float(atlasHeight_);
    glyphs_[p.cp] = {float(p.xoff),       float(p.yoff),       float(p.xoff + p.w),
                     float(p.yoff + p.h), float(gx) / w,       float(gy) / h,
                     float(gx + p.w) / w, float(gy + p.h) / h, p.advance};
    if (p.sdf) stbtt_FreeSDF(p.sdf, nullptr);
  }
}

const Font::Glyph& Font::glyph(char32_t c) const {
  auto it = glyphs_.find(c);
  if (it != glyphs_.end()) return it->second;
  it = glyphs_.find(0xFFFD);
  return it != glyphs_.end() ? it->second : glyphs_.at(U'?');
}

TextBlock Font::layout(std::string_view utf8, float size, render::TextAlign align) const {
  float k = size / kBakeSize;
  std::u32string text = decodeUtf8(utf8);
  TextBlock block;
  // First pass: line widths (a line ends at '\n'; "\r" is ignored).
  std::vector<float> widths(1, 0.0f);
  for (char32_t c : text) {
    if (c == U'\n')
      widths.push_back(0);
    else if (c != U'\r')
      widths.back() += glyph(c).advance * k;
  }
  block.width = *std::max_element(widths.begin(), widths.end());
  block.height = lineHeight_ * k * float(widths.size());
  std::size_t line = 0;
  auto lineStart = [&](std::size_t i) {
    float free = block.width - widths[i];
    return align == render::TextAlign::Left     ? 0.0f
           : align == render::TextAlign::Center ? free / 2
                                                : free;
  };
  float penX = lineStart(0), baseline = ascent_ * k;
  for (char32_t c : text) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      penX = lineStart(++line);
      baseline += lineHeight_ * k;
      continue;
    }
    const Glyph& g = glyph(c);
    if (g.x1 > g.x0)
      block.quads.push_back({penX + g.x0 * k, baseline + g.y0 * k, penX + g.x1 * k,
                             baseline + g.y1 * k, g.u0, g.v0, g.u1, g.v1});
    penX += g.advance * k;
  }
  return block;
}

std::pair<float, float> Font::place(const TextBlock& block, const render::Rect& rect,
                                    render::TextAlign align, render::VerticalAlign valign) {
  float fx = align == render::TextAlign::Left ? 0 : align == render::TextAlign::Center ? 0.5f : 1;
  float fy = valign == render::VerticalAlign::Top      ? 0
             : valign == render::VerticalAlign::Middle ? 0.5f
                                                       : 1;
  return {rect.x + (rect.width - block.width) * fx, rect.y + (rect.height - block.height) * fy};
}

}  // namespace engine::sdl

/*
 * Turns a TrueType file into a signed-distance-field atlas and lays UTF-8 text out as textured
 * quads over it. The constructor hashes the font bytes and bake settings into a cache file name,
 * then either reads that file back or bakes the glyphs and writes it. Both ways fill the same
 * glyph table, pixels and line metrics, all measured at the bake size. Layout decodes the text,
 * splits it into lines, and scales those metrics to the requested size; placement in a rectangle
 * is a separate step that needs only the finished block.
 */
#include "engine/backend/sdl/font.h"

#include <fmt/format.h>
#include <stb_truetype.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/assets_root.h"

namespace engine::sdl {

// The lead byte gives the number of continuation bytes, and each of these adds six bits. The bytes
// D0 96 give 0x10 from the lead, then 0x10 << 6 | 0x16 = 0x416, the letter Ж.
std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A stray continuation byte, or a sequence cut off by the end of the text, yields one
    // replacement character and moves on by one byte. Checking the length here keeps the inner
    // loop within the text.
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
    // After a bad sequence only the lead byte is consumed, so a valid character that starts inside
    // it is still decoded.
    i += ok ? extra + 1 : 1;
  }
  return out;
}

// The bundled font is opened as a test before it is chosen. The environment's path and the final
// system path are returned untested, so a missing file there shows up as the constructor's
// exception.
std::string Font::defaultPath() {
  if (const char* env = std::getenv("PANROLL_FONT")) return env;
  std::string bundled = (assetsRoot() / "fonts/Comfortaa-Bold.ttf").string();
  if (std::ifstream(bundled).good()) return bundled;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

std::string Font::defaultCacheDir() {
  // Set but empty, this variable turns caching off, because the constructor neither reads nor
  // writes with an empty folder. The two variables below count as unset when empty.
  if (const char* env = std::getenv("PANROLL_CACHE")) return env;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    return std::string(xdg) + "/panroll";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.cache/panroll";
  return {};
}

namespace {

// Code points the font lacks are dropped during the bake. U+FFFD and '?' matter beyond their own
// text, since glyph() falls back to them.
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

// FNV-1a over the font file and the bake settings: a changed font or setting is a new file.
std::uint64_t fingerprint(const std::vector<unsigned char>& ttf, int atlasWidth) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](unsigned char b) {
    h ^= b;
    h *= 1099511628211ull;
  };
  for (unsigned char b : ttf) mix(b);
  // The cache stores glyph records as raw memory, so a change to their layout needs a new version
  // tag here. So does swapping one code point for another, which leaves the count the same.
  std::string settings = fmt::format("v2 {} {} {} {}", Font::kBakeSize, Font::kPadding, atlasWidth,
                                     atlasCodepoints().size());
  for (char c : settings) mix(static_cast<unsigned char>(c));
  return h;
}

constexpr std::uint32_t kCacheMagic = 0x41465250;  // "PRFA"

// Appends the value's bytes as they lie in memory, so T must be trivially copyable and the file is
// in the machine's own byte order.
template <class T>
void put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads a value from the front and moves the view past it. When too few bytes remain it returns
// false and changes neither argument, which lets readCache chain the calls.
template <class T>
bool take(std::string_view& in, T& value) {
  if (in.size() < sizeof value) return false;
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return true;
}

}  // namespace

// The font file is read in full even when the cache is used, because the cache file's name depends
// on its bytes.
Font::Font(const std::string& path, const std::string& cacheDir) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("{}: cannot open font file", path));
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  std::string cacheFile;
  if (!cacheDir.empty())
    cacheFile = fmt::format("{}/font-{:016x}.atlas", cacheDir, fingerprint(ttf, atlasWidth_));
  if (!cacheFile.empty() && readCache(cacheFile)) {
    fromCache_ = true;
    return;
  }
  bake(ttf, path);
  if (!cacheFile.empty()) writeCache(cacheFile);
}

// Parses into locals and assigns the members only after the last check, so a rejected file leaves
// the font untouched for the bake that follows.
bool Font::readCache(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string_view view(bytes);
  std::uint32_t magic = 0, glyphCount = 0;
  std::int32_t width = 0, height = 0;
  float ascent = 0, lineHeight = 0;
  if (!take(view, magic) || magic != kCacheMagic || !take(view, width) || !take(view, height) ||
      !take(view, ascent) || !take(view, lineHeight) || !take(view, glyphCount))
    return false;
  // Bounds the header's numbers before they drive the loop and the pixel count. The width must
  // match because the atlas width is fixed, while the height varies with the packing.
  if (width != atlasWidth_ || height <= 0 || height > 8192 || glyphCount > 100000) return false;
  std::unordered_map<char32_t, Glyph> glyphs;
  for (std::uint32_t i = 0; i < glyphCount; ++i) {
    std::uint32_t cp = 0;
    Glyph g{};
    if (!take(view, cp) || !take(view, g)) return false;
    glyphs[cp] = g;
  }
  std::size_t pixels = std::size_t(width) * std::size_t(height);
  // What remains must be exactly the pixels, which rejects both truncated files and trailing
  // bytes. '?' is required because glyph() uses it as the last resort.
  if (view.size() != pixels || !glyphs.count(U'?')) return false;
  atlas_.assign(view.begin(), view.end());
  glyphs_ = std::move(glyphs);
  atlasHeight_ = height;
  ascent_ = ascent;
  lineHeight_ = lineHeight;
  return true;
}

void Font::writeCache(const std::string& file) const {
  // Written beside and renamed into place, so a reader never sees half a file; a cache that
  // cannot be written only costs the next start the bake.
  std::string out;
  put(out, kCacheMagic);
  put(out, std::int32_t(atlasWidth_));
  put(out, std::int32_t(atlasHeight_));
  put(out, ascent_);
  put(out, lineHeight_);
  put(out, std::uint32_t(glyphs_.size()));
  for (const auto& [cp, g] : glyphs_) {
    put(out, std::uint32_t(cp));
    put(out, g);
  }
  out.append(reinterpret_cast<const char*>(atlas_.data()), atlas_.size());
  // The error-code overloads keep file system failures from throwing out of the constructor.
  std::error_code ec;
  std::filesystem::path target(file);
  std::filesystem::create_directories(target.parent_path(), ec);
  std::filesystem::path temp = target;
  // The process id keeps two instances that bake at the same time from writing to one temporary
  // file.
  temp += fmt::format(".{}.tmp", static_cast<long long>(::getpid()));
  {
    // The inner block closes the stream before the rename below.
    std::ofstream os(temp, std::ios::binary | std::ios::trunc);
    if (!os) return;
    os.write(out.data(), std::streamsize(out.size()));
    if (!os) {
      os.close();
      std::filesystem::remove(temp, ec);
      return;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) std::filesystem::remove(temp, ec);
}

void Font::bake(const std::vector<unsigned char>& ttf, const std::string& path) {
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
    throw std::runtime_error(fmt::format("{}: not a TrueType font", path));

  // The scale makes ascent minus descent 40 pixels. The descent is negative in stb_truetype: with
  // ascent 800, descent -200 and gap 50 the scale is 0.04, the ascent 32 and the line height 42.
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
    // Index 0 is the font's missing-glyph shape, so such code points are left to the fallback in
    // glyph(). Space is kept regardless, since layout needs its advance.
    if (index == 0 && cp != 0x20) continue;
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
    Pending p{cp, nullptr, 0, 0, 0, 0, float(adv) * scale};
    // The outline has the value 128 and each pixel of distance changes it by 128 / 5 = 25.6, so
    // the field reaches 0 five pixels outside, where the padding ends. A glyph without an outline,
    // such as space, gives null and keeps its zero size.
    p.sdf = stbtt_GetGlyphSDF(&info, scale, index, kPadding, 128, 128.0f / kPadding, &p.w, &p.h,
                              &p.xoff, &p.yoff);
    pending.push_back(p);
  }
  int x = 0, y = 0, rowHeight = 0;
  std::vector<std::pair<int, int>> spots;
  for (const Pending& p : pending) {
    // Starts a new row when the glyph would cross the right edge: at x = 1000 a glyph 24 wide
    // still fits in 1024, one 25 wide does not. One empty pixel separates neighbours and rows.
    if (x + p.w > atlasWidth_) {
      x = 0;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    spots.emplace_back(x, y);
    x += p.w + 1;
    rowHeight = std::max(rowHeight, p.h);
  }
  // Rounds the height up to a power of two, so 300 used rows make an atlas 512 high.
  atlasHeight_ = 1;
  while (atlasHeight_ < y + rowHeight) atlasHeight_ *= 2;
  atlas_.assign(std::size_t(atlasWidth_) * std::size_t(atlasHeight_), 0);
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const Pending& p = pending[i];
    auto [gx, gy] = spots[i];
    for (int row = 0; row < p.h; ++row)
      std::copy_n(
          p.sdf + row * p.w, p.w,
          atlas_.data() + std::size_t(gy + row) * std::size_t(atlasWidth_) + std::size_t(gx));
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

TextBlock Font::layout(std::string_view utf8, float size, render::TextAlign align,
                       float maxWidth) const {
  float k = size / kBakeSize;
  std::u32string text = decodeUtf8(utf8);
  // Lines: a line ends at '\n' ("\r" is ignored) or, when wrapping, at the last space that
  // keeps it within maxWidth.
  struct Line {
    std::size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  std::size_t begin = 0;
  // The <= gives empty text one line and text ending in '\n' a last empty one.
  while (begin <= text.size()) {
    float width = 0, widthAtBreak = 0;
    std::size_t breakAt = std::u32string::npos, i = begin;
    for (; i < text.size() && text[i] != U'\n'; ++i) {
      if (text[i] == U'\r') continue;
      float advance = glyph(text[i]).advance * k;
      // The width noted at a space leaves the space out. With advances of 10 and maxWidth 35, "ab
      // cd" overflows at 'c' (30 + 10), so the first line is "ab", 20 wide, and the next starts at
      // 'c'.
      if (text[i] == U' ') {
        breakAt = i;
        widthAtBreak = width;
      } else if (maxWidth > 0 && width + advance > maxWidth && breakAt != std::u32string::npos) {
        break;
      }
      width += advance;
    }
    if (i < text.size() && text[i] != U'\n') {  // wrapped at the last space
      lines.push_back({begin, breakAt, widthAtBreak});
      begin = breakAt + 1;
      continue;
    }
    lines.push_back({begin, i, width});
    begin = i + 1;
  }
  TextBlock block;
  // The block is as wide as its longest line, not as maxWidth, and the other lines are aligned
  // within that.
  for (const Line& line : lines) block.width = std::max(block.width, line.width);
  block.height = lineHeight_ * k * float(lines.size());
  float baseline = ascent_ * k;
  for (const Line& line : lines) {
    float free = block.width - line.width;
    float penX = align == render::TextAlign::Left     ? 0.0f
                 : align == render::TextAlign::Center ? free / 2
                                                      : free;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      char32_t c = text[i];
      if (c == U'\r') continue;
      const Glyph& g = glyph(c);
      // Glyphs without pixels, such as space, only move the pen.
      if (g.x1 > g.x0)
        block.quads.push_back({penX + g.x0 * k, baseline + g.y0 * k, penX + g.x1 * k,
                               baseline + g.y1 * k, g.u0, g.v0, g.u1, g.v1});
      penX += g.advance * k;
    }
    baseline += lineHeight_ * k;
  }
  return block;
}

// Shares out the spare space by a factor of 0, 0.5 or 1. A block larger than the rectangle gets a
// negative share: 140 wide, centred in 100, it starts 20 to the left.
std::pair<float, float> Font::place(const TextBlock& block, const render::Rect& rect,
                                    render::TextAlign align, render::VerticalAlign valign) {
  float fx = align == render::TextAlign::Left ? 0 : align == render::TextAlign::Center ? 0.5f : 1;
  float fy = valign == render::VerticalAlign::Top      ? 0
             : valign == render::VerticalAlign::Middle ? 0.5f
                                                       : 1;
  return {rect.x + (rect.width - block.width) * fx, rect.y + (rect.height - block.height) * fy};
}

}  // namespace engine::sdl

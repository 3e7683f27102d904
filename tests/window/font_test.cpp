/*
 * Checks the window backend's font: how layout() breaks lines, that Cyrillic letters have glyphs,
 * and that the baked atlas survives a round trip through its disk cache. The cache test uses a
 * temporary directory of its own, emptied before and removed after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/backend/sdl/font.h"

using engine::render::TextAlign;
using engine::sdl::Font;

namespace {

// Clears what an earlier run left. The directory is not created here, so writing the cache has to
// create it.
std::filesystem::path freshDir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  return dir;
}

}  // namespace

TEST(Font, WrapsAtSpacesToFitTheWidthAndKeepsLongWordsWhole) {
  Font font(Font::defaultPath(), "");
  // The height of one line serves as the unit: two lines must measure exactly twice this.
  float line = font.layout("A", 32, TextAlign::Left).height;
  auto oneLine = font.layout("Unlock a random skin", 32, TextAlign::Left);
  EXPECT_FLOAT_EQ(oneLine.height, line);
  // At 60% of its full width the text needs a second line.
  auto wrapped = font.layout("Unlock a random skin", 32, TextAlign::Left, oneLine.width * 0.6f);
  EXPECT_FLOAT_EQ(wrapped.height, 2 * line);
  EXPECT_LE(wrapped.width, oneLine.width * 0.6f);
  // One word wider than the box stays on its line; explicit breaks still break.
  EXPECT_FLOAT_EQ(font.layout("Unbreakable", 32, TextAlign::Left, 10).height, line);
  EXPECT_FLOAT_EQ(font.layout("a\nb", 32, TextAlign::Left, 1000).height, 2 * line);
}

TEST(Font, TheDisplayFontHasCyrillic) {
  Font font(Font::defaultPath(), "");
  EXPECT_TRUE(font.hasGlyph(U'Д'));
  EXPECT_TRUE(font.hasGlyph(U'ё'));
}

TEST(Font, TheAtlasIsCachedAndABrokenCacheIsBakedAgain) {
  auto dir = freshDir("panroll-font-cache-test");
  Font baked(Font::defaultPath(), dir.string());
  EXPECT_FALSE(baked.loadedFromCache());
  Font cached(Font::defaultPath(), dir.string());
  ASSERT_TRUE(cached.loadedFromCache());
  EXPECT_EQ(cached.atlas(), baked.atlas());
  // Compares layouts as well as pixels, because glyph metrics and texture coordinates must also
  // come back from the cache unchanged.
  auto a = baked.layout("Привет x3", 40, TextAlign::Center);
  auto b = cached.layout("Привет x3", 40, TextAlign::Center);
  ASSERT_EQ(a.quads.size(), b.quads.size());
  EXPECT_FLOAT_EQ(a.width, b.width);
  EXPECT_FLOAT_EQ(a.quads.back().u1, b.quads.back().u1);

  // A cut-short cache file is not trusted.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    std::filesystem::resize_file(entry.path(), 100);
  // Files cut to 100 bytes must be rejected, and baking again must give the same atlas.
  Font again(Font::defaultPath(), dir.string());
  EXPECT_FALSE(again.loadedFromCache());
  EXPECT_EQ(again.atlas(), baked.atlas());
  std::filesystem::remove_all(dir);
}

#pragma once
// Colour markup in GUI and log texts: "<color=#RRGGBB>", "<color=#RRGGBBAA>" or
// "<color=red>" (red, green, blue, yellow, cyan, magenta, white, black, grey, gray, orange)
// up to "</color>"; tags nest. A tag that does not parse is shown as text.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine::gui {

struct TextSegment {
  std::string text;
  Color color;
};

// The text split where its colour changes; text outside tags takes `base`.
std::vector<TextSegment> parseColorMarkup(std::string_view text, Color base = Color::white());
// The text without its tags.
std::string stripColorMarkup(std::string_view text);
// The text with its tags as 24-bit ANSI colours (reset at each closing tag).
std::string ansiColorMarkup(std::string_view text);

struct TextRun {
  float x = 0, y = 0;  // from the top left of the text
  std::string text;
  Color color;
};
struct TextLayout {
  std::vector<TextRun> runs;
  float width = 0;  // of the widest line
  float height = 0;
  int lines = 1;
};

// Lays the segments out in lines of `lineHeight`, breaking at line feeds and, when
// `wrapWidth` > 0, between words so that lines fit it (a longer word stands alone).
// `measure` gives the width of a piece of plain text. Drawing and measuring both use this.
TextLayout layoutRichText(std::string_view text, Color base, float lineHeight, float wrapWidth,
                          const std::function<float(std::string_view)>& measure);

}  // namespace engine::gui

/*
 * Turns text with colour tags into coloured segments, plain text, ANSI-coloured text or positioned
 * runs. One walker finds the tags and hands text, openings and closings to callbacks, so the three
 * converters agree on what counts as a tag. Those that track colour keep a stack, so an inner
 * closing tag brings the outer colour back. Layout works on the parsed segments and leaves widths
 * to the caller's measure function.
 */
#include "engine/gui/rich_text.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

namespace engine::gui {

namespace {

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes what stands between '=' and '>'. Hex digits may be in either case, but names must match
// exactly. "#FF8000" gives 1, 128/255 (about 0.5) and 0, with alpha left at 1 because only eight
// digits fill the fourth channel.
std::optional<Color> parseColorValue(std::string_view value) {
  if (!value.empty() && value.front() == '#') {
    value.remove_prefix(1);
    if (value.size() != 6 && value.size() != 8) return std::nullopt;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < value.size(); i += 2) {
      int hi = hexDigit(value[i]), lo = hexDigit(value[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      channels[i / 2] = float(hi * 16 + lo) / 255.0f;
    }
    return Color(channels[0], channels[1], channels[2], channels[3]);
  }
  static const std::pair<std::string_view, Color> named[] = {
      {"red", {1, 0, 0}},           {"green", {0, 1, 0}},
      {"blue", {0, 0, 1}},          {"yellow", {1, 0.92f, 0.016f}},
      {"cyan", {0, 1, 1}},          {"magenta", {1, 0, 1}},
      {"white", {1, 1, 1}},         {"black", {0, 0, 0}},
      {"grey", {0.5f, 0.5f, 0.5f}}, {"gray", {0.5f, 0.5f, 0.5f}},
      {"orange", {1, 0.65f, 0}}};
  for (auto& [name, color] : named)
    if (name == value) return color;
  return std::nullopt;
}

// Walks the text, calling `onText` for plain text with its colour and `onTag` for tags.
template <class OnText, class OnOpen, class OnClose>
void walkMarkup(std::string_view text, OnText onText, OnOpen onOpen, OnClose onClose) {
  // plainStart marks where text not yet handed over begins. It moves only past a recognised tag,
  // so a bad or unfinished one stays in the plain text while i steps on by one character.
  size_t plainStart = 0, i = 0;
  auto flush = [&](size_t end) {
    if (end > plainStart) onText(text.substr(plainStart, end - plainStart));
  };
  while (i < text.size()) {
    if (text[i] == '<') {
      if (text.compare(i, kClose.size(), kClose) == 0) {
        flush(i);
        i += kClose.size();
        plainStart = i;
        onClose();
        continue;
      }
      if (text.compare(i, kOpen.size(), kOpen) == 0) {
        size_t end = text.find('>', i);
        if (end != std::string_view::npos) {
          if (auto color = parseColorValue(text.substr(i + kOpen.size(), end - i - kOpen.size()))) {
            flush(i);
            i = end + 1;
            plainStart = i;
            onOpen(*color);
            continue;
          }
        }
      }
    }
    ++i;
  }
  flush(text.size());
}

}  // namespace

std::vector<TextSegment> parseColorMarkup(std::string_view text, Color base) {
  std::vector<TextSegment> out;
  std::vector<Color> stack{base};
  walkMarkup(
      text,
      [&](std::string_view plain) {
        // Neighbouring pieces of one colour merge: "a<color=red></color>b" gives the single
        // segment "ab".
        if (!out.empty() && out.back().color == stack.back())
          out.back().text += plain;
        else
          out.push_back({std::string(plain), stack.back()});
      },
      [&](Color c) { stack.push_back(c); },
      [&] {
        // The base colour is never popped, so a stray closing tag changes nothing and stack.back()
        // stays valid.
        if (stack.size() > 1) stack.pop_back();
      });
  return out;
}

std::string stripColorMarkup(std::string_view text) {
  std::string out;
  walkMarkup(
      text, [&](std::string_view plain) { out += plain; }, [](Color) {}, [] {});
  return out;
}

std::string ansiColorMarkup(std::string_view text) {
  std::string out;
  auto channel = [](float v) { return int(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255)); };
  std::vector<Color> stack;
  auto set = [&](const Color* c) {
    if (c)
      out += fmt::format("\x1b[38;2;{};{};{}m", channel(c->r), channel(c->g), channel(c->b));
    else
      out += "\x1b[0m";
  };
  walkMarkup(
      text, [&](std::string_view plain) { out += plain; },
      [&](Color c) {
        stack.push_back(c);
        set(&c);
      },
      [&] {
        // ANSI colours do not nest, so the outer colour is sent again; with none left, the reset
        // returns to the terminal's own.
        if (!stack.empty()) stack.pop_back();
        set(stack.empty() ? nullptr : &stack.back());
      });
  // A tag left open must not colour whatever is printed next.
  if (!stack.empty()) out += "\x1b[0m";
  return out;
}

TextLayout layoutRichText(std::string_view text, Color base, float lineHeight, float wrapWidth,
                          const std::function<float(std::string_view)>& measure) {
  TextLayout layout;
  float x = 0, y = 0;
  float lastRunEnd = -1;
  bool justWrapped = false;  // spaces at the start of a wrapped line are dropped
  auto newLine = [&](bool wrap) {
    layout.width = std::fmax(layout.width, x);
    x = 0;
    y += lineHeight;
    ++layout.lines;
    justWrapped = wrap;
  };
  auto emit = [&](std::string_view piece, const Color& color, float width) {
    // Extends the last run when the piece follows it directly on the same line in the same colour,
    // so a line of one colour becomes one run, not one per word.
    TextRun* last = layout.runs.empty() ? nullptr : &layout.runs.back();
    if (last && last->y == y && last->color == color && lastRunEnd == x)
      last->text += piece;
    else
      layout.runs.push_back({x, y, std::string(piece), color});
    x += width;
    lastRunEnd = x;
  };
  for (const TextSegment& segment : parseColorMarkup(text, base)) {
    std::string_view rest = segment.text;
    while (!rest.empty()) {
      if (rest.front() == '\n') {
        newLine(false);
        rest.remove_prefix(1);
        continue;
      }
      if (rest.front() == ' ') {
        size_t n = rest.find_first_not_of(' ');
        if (n == std::string_view::npos) n = rest.size();
        std::string_view spaces = rest.substr(0, n);
        rest.remove_prefix(n);
        if (!justWrapped) emit(spaces, segment.color, measure(spaces));
        continue;
      }
      size_t n = rest.find_first_of(" \n");
      if (n == std::string_view::npos) n = rest.size();
      std::string_view word = rest.substr(0, n);
      rest.remove_prefix(n);
      float width = measure(word);
      // At x 70 with wrapWidth 100, a word 40 wide would reach 110, so it moves down. The x > 0
      // test keeps an overlong word at the line start from leaving an empty line above it.
      if (wrapWidth > 0 && x > 0 && x + width > wrapWidth) newLine(true);
      emit(word, segment.color, width);
      justWrapped = false;
    }
  }
  // The last line has no newLine() call to record its width.
  layout.width = std::fmax(layout.width, x);
  layout.height = float(layout.lines) * lineHeight;
  return layout;
}

}  // namespace engine::gui

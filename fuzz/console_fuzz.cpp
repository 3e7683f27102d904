// The developer console: every input is a batch of typed lines run through
// ConsoleBackend::ExecuteLine (the built-in and game commands, a variable of each type, a
// command that checks its parameter count), and the whole text through the line splitters,
// the value conversions and the colour markup. A failure the console reports as an
// exception is expected; a crash, a hang or a broken invariant is not.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/gui/rich_text.h"
#include "engine/runtime.h"
#include "fuzz/fuzz_target.h"
#include "game/console/console_backend.h"
#include "game/core/game_types.h"

namespace {

struct Harness {
  std::unique_ptr<engine::Runtime> runtime;
  std::optional<engine::RuntimeScope> current;
  std::unique_ptr<game::ConsoleBackend> backend;
  int runs = 0;
  int i = 0;
  float f = 0;
  bool b = false;
  std::string s;

  Harness() {
    game::registerGameTypes();
    // In the suite the other targets' runtimes may be in use already; any one will do.
    if (!engine::Runtime::currentOrNull()) {
      engine::RuntimeOptions options;
      options.settings = engine::ProjectSettings{};
      runtime = std::make_unique<engine::Runtime>(options);
      current.emplace(*runtime);
    }
    fresh();
  }
  // The histories are never trimmed; a fresh backend now and then keeps memory flat.
  void fresh() {
    backend = std::make_unique<game::ConsoleBackend>(true);
    backend->RegisterVariable<int>([this](int v) { i = v; }, this, "fuzz.int");
    backend->RegisterVariable<float>([this](float v) { f = v; }, this, "fuzz.float");
    backend->RegisterVariable<bool>([this](bool v) { b = v; }, this, "fuzz.bool");
    backend->RegisterVariable<std::string>([this](std::string v) { s = std::move(v); }, this,
                                           "fuzz.text");
    backend->RegisterCommand("fuzz.two", this, [this](const std::vector<std::string>& words) {
      std::string line;
      for (auto& w : words) line += w + " ";
      backend->CComParameterSplit(line, 2);
    });
  }
};

void check(bool ok) {
  if (!ok) fuzzing::invariantBroken();
}

}  // namespace

PANROLL_FUZZ_TARGET(console) {
  static Harness harness;
  if (++harness.runs % 2000 == 0) harness.fresh();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(start, end - start));
    const size_t before = harness.backend->commandHistory().size();
    try {
      harness.backend->ExecuteLine(line);
    } catch (const std::exception&) {
      // reported by the overlay or --exec as an error line
    }
    const bool blank = game::splitDroppingEmpty(line).empty();
    check(harness.backend->commandHistory().size() == before + (blank ? 0 : 1));
    start = end + 1;
  }

  for (const std::string& piece : harness.backend->CComParameterSplit(text))
    check(!piece.empty() && piece.find(' ') == std::string::npos);
  harness.backend->CComParameterSplit(text, int(size % 5));
  harness.backend->CVarParameterSplit(text);
  const auto words = game::splitOnSingleSpaces(text);
  check(!words.empty());
  for (auto type : {game::ConsoleValueType::Bool, game::ConsoleValueType::Int,
                    game::ConsoleValueType::Float, game::ConsoleValueType::String}) {
    try {
      game::parseConsoleValue(text, type);
    } catch (const game::ConsoleConversionError&) {
    }
  }
  const std::string plain = engine::gui::stripColorMarkup(text);
  check(plain.size() <= text.size());
  engine::gui::ansiColorMarkup(text);
  const auto layout = engine::gui::layoutRichText(
      text, engine::Color::white(), 10, 100, [](std::string_view t) { return float(t.size()); });
  check(layout.lines >= 1 && layout.height >= 10);
  return 0;
}

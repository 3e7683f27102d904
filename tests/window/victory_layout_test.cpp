// The victory screen's texts as the renderer lays them out with the display font, on the
// portrait screen every phone run starts with: the x3 button's label, whose text carries a
// line break, keeps to one line inside its button, and the title still breaks where its
// text does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/backend/sdl/font.h"
#include "engine/render/draw_list.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"
#include "game/autopilot/session.h"
#include "game/core/game_types.h"
#include "game/ui/views.h"

namespace {

using engine::render::UiItem;
using engine::sdl::Font;

// Lines the renderer draws `item` on.
int linesDrawn(const Font& font, const UiItem& item) {
  const float line = font.layout("A", item.fontSize, item.align).height;
  const auto block =
      font.layout(item.text, item.fontSize, item.align, item.wrap ? item.rect.width : 0);
  return int(std::lround(block.height / line));
}

const UiItem* itemAt(const engine::render::DrawList& list, const char* path) {
  auto* object = engine::Scene::current().find(path);
  if (!object) return nullptr;
  const engine::render::Rect& r = object->getComponent<engine::ui::RectTransform>()->screenRect();
  for (const UiItem& item : list.ui)
    if (item.kind == UiItem::Kind::Text && item.rect.x == r.x && item.rect.y == r.y &&
        item.rect.width == r.width)
      return &item;
  return nullptr;
}

TEST(VictoryLayout, TheAdLabelKeepsToOneLineAndTheTitleBreaksWhereItsTextDoes) {
  game::registerGameTypes();
  game::GameSession session;
  engine::RuntimeScope current(session.runtime());
  session.start();
  auto* label = engine::Scene::current()
                    .find("Canvas/VictoryScreen/AdRewardButton/Label")
                    ->getComponent<engine::ui::Text>();
  session.runUntil([&] { return label->text == "AD \n X3"; }, 60);
  ASSERT_EQ(label->text, "AD \n X3") << "the reward view labels the button";
  engine::Scene::current().findObjectOfType<game::UiVictoryScreen>(true)->Open();

  engine::render::DrawList list;
  engine::ui::appendUi(list, game::kScreenWidth, game::kScreenHeight);
  engine::ui::layoutCanvases(game::kScreenWidth, game::kScreenHeight);
  const Font font(Font::defaultPath(), "");
  const UiItem* ad = itemAt(list, "Canvas/VictoryScreen/AdRewardButton/Label");
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(linesDrawn(font, *ad), 1) << ad->text;
  const auto block = font.layout(ad->text, ad->fontSize, ad->align);
  EXPECT_LE(block.width, ad->rect.width) << "it fits its button";

  const UiItem* title = itemAt(list, "Canvas/VictoryScreen/Result/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(linesDrawn(font, *title), 2) << title->text;
}

}  // namespace

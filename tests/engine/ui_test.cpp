/*
 * Checks the canvas UI from layout through pointer input to the list of items to draw. The fixture
 * makes one canvas, on which widget() places image rectangles by their centre. Input tests feed
 * finger positions to the current InputState and run a frame after each change, then read a Probe
 * or the widget's own state. Layout and drawing tests call layoutCanvases or buildDrawList with a
 * screen size of their own. Input and canvas coordinates have y up, while the resulting screen
 * rectangles have y down.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/presentation_fixture.h"
#include "engine/render/render_module.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::InputState;
using engine::Vector2;
using namespace engine::ui;

// Counts what reaches a widget.
class Probe : public engine::Component, public PointerHandler {
 public:
  int downs = 0, ups = 0, clicks = 0, drags = 0;
  // Whether the last release was still over the widget that took the press.
  bool lastUpOver = false;
  void onPointerDown(const PointerEvent&) override { ++downs; }
  void onPointerUp(const PointerEvent& e) override {
    ++ups;
    lastUpOver = e.overPressTarget;
  }
  void onPointerClick(const PointerEvent&) override { ++clicks; }
  void onDrag(const PointerEvent&) override { ++drags; }
};

class UiTest : public presentation_test::PresentationTest {
 protected:
  void SetUp() override {
    PresentationTest::SetUp();
    canvas_ = &object("Canvas");
    canvas_->addComponent<Canvas>();
    canvas_->addComponent<RectTransform>();
  }
  // A rectangle of `size` canvas units centred at `centre` (from the canvas's bottom left).
  GameObject& widget(const std::string& name, Vector2 centre, Vector2 size,
                     GameObject* parent = nullptr) {
    GameObject& o = object(name, parent ? parent : canvas_);
    auto& rt = o.addComponent<RectTransform>();
    // With both anchors on the parent's bottom left corner, the position is a plain offset from
    // there and sizeDelta is the full size.
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.anchoredPosition = centre;
    rt.sizeDelta = size;
    // The image is what the pointer hits, so even a widget without handlers can block those below
    // it.
    o.addComponent<Image>();
    return o;
  }
  // A tap: down at `from` this frame, up at `to` the next (screen pixels, y up).
  void tap(Vector2 from, Vector2 to) {
    InputState::current().fingerDown(1, from);
    frame();
    // A tap in place sends no move, so it causes no drag and takes two frames instead of three.
    if (!(from == to)) {
      InputState::current().fingerMove(1, to);
      frame();
    }
    InputState::current().fingerUp(1, to);
    frame();
  }
  GameObject* canvas_ = nullptr;
};

// One anchor set-up with the rectangle it must give. The position is y up and the result y down:
// -30 from a top anchor becomes y = 30.
struct LayoutCase {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, position, size;
  engine::render::Rect expected;  // screen pixels, y down, on 720x1280
};

TEST_F(UiTest, AnchorsPivotAndSizeGiveTheScreenRectangle) {
  // The bottom bar, worked through: stretched across 720 with -40 it is 680 wide and starts at x =
  // 20. Its lower edge is 10 above the bottom and it is 80 high, so its top is at 1280 - 10 - 80 =
  // 1190.
  const LayoutCase cases[] = {
      {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 720, 1280}},
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {310, 615, 100, 50}},
      {"top left", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}, {20, 30, 200, 100}},
      {"bottom bar with margins",
       {0, 0},
       {1, 0},
       {0.5f, 0},
       {0, 10},
       {-40, 80},
       {20, 1190, 680, 80}},
  };
  for (const LayoutCase& c : cases) {
    GameObject& o = object(c.name, canvas_);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.anchoredPosition = c.position;
    rt.sizeDelta = c.size;
    layoutCanvases(720, 1280);
    EXPECT_EQ(rt.screenRect(), c.expected) << c.name;
  }
}

TEST_F(UiTest, CanvasScalesFromTheReferenceResolution) {
  GameObject& box = widget("Box", {360, 640}, {100, 100});
  layoutCanvases(1440, 2560);  // twice the reference: everything doubles
  // The centre (360, 640) becomes (720, 1280) and half the size becomes 100, which puts the corner
  // at (620, 1180).
  EXPECT_EQ(box.getComponent<RectTransform>()->screenRect(),
            (engine::render::Rect{620, 1180, 200, 200}));
  auto* canvas = canvas_->getComponent<Canvas>();
  canvas->matchWidthOrHeight = 0;  // by width only
  // 1080 over the reference width of 720; the height has no say.
  EXPECT_FLOAT_EQ(canvas->scaleFactor(1080, 1280), 1.5f);
  canvas->matchWidthOrHeight = 0.5f;  // geometric mean of 2 and 1
  EXPECT_NEAR(canvas->scaleFactor(1440, 1280), std::sqrt(2.0f), 1e-5);
}

TEST_F(UiTest, TapReachesOnlyTheTopmostWidget) {
  auto& below = widget("Below", {360, 640}, {300, 300}).addComponent<Probe>();
  // Created second, so it lies over the middle of the first.
  auto& above = widget("Above", {360, 640}, {100, 100}).addComponent<Probe>();
  tap({360, 640}, {360, 640});
  EXPECT_EQ(above.downs, 1);
  EXPECT_EQ(above.ups, 1);
  EXPECT_EQ(above.clicks, 1);
  EXPECT_EQ(below.downs + below.clicks, 0);
  // x = 250 is inside the lower widget's 210 to 510 but left of the upper one's 310 to 410.
  tap({250, 640}, {250, 640});  // outside the upper one
  EXPECT_EQ(below.clicks, 1);
  EXPECT_EQ(above.clicks, 1);
}

TEST_F(UiTest, ReleaseAwayFromThePressGivesUpButNoClick) {
  auto& button = widget("Button", {360, 640}, {100, 100}).addComponent<Probe>();
  // The press holds on to its target: the move and the release go to the button although the
  // finger has left its rectangle.
  tap({360, 640}, {600, 100});
  EXPECT_EQ(button.downs, 1);
  EXPECT_EQ(button.drags, 1);
  EXPECT_EQ(button.ups, 1);
  EXPECT_FALSE(button.lastUpOver);
  EXPECT_EQ(button.clicks, 0);
}

TEST_F(UiTest, EventsGoToTheNearestAncestorWithHandlers) {
  GameObject& button = widget("Button", {360, 640}, {200, 200});
  auto& probe = button.addComponent<Probe>();
  // (100, 100) is the middle of the 200 x 200 button, so the icon sits right under the tap. It has
  // no handler, and the event climbs to its parent.
  widget("Icon", {100, 100}, {50, 50}, &button);  // in the button's own coordinates
  tap({360, 640}, {360, 640});                    // lands on the icon, drawn above its parent
  EXPECT_EQ(probe.clicks, 1);
}

TEST_F(UiTest, BlockersInactiveObjectsAndGroupsDecideWhatIsHit) {
  auto& target = widget("Target", {360, 640}, {200, 200}).addComponent<Probe>();
  GameObject& cover = widget("Cover", {360, 640}, {400, 400});
  tap({360, 640}, {360, 640});
  EXPECT_EQ(target.clicks, 0) << "a plain image above blocks the pointer";

  cover.getComponent<Image>()->raycastTarget = false;
  tap({360, 640}, {360, 640});
  EXPECT_EQ(target.clicks, 1);

  cover.getComponent<Image>()->raycastTarget = true;
  // A second way to let the pointer through: the image is a raycast target again, but its group
  // does not block.
  cover.addComponent<CanvasGroup>().blocksRaycasts = false;
  tap({360, 640}, {360, 640});
  EXPECT_EQ(target.clicks, 2);

  // Takes the cover out altogether, so only the target's own group can stop the next press.
  cover.setActive(false);
  target.gameObject().addComponent<CanvasGroup>().interactable = false;
  tap({360, 640}, {360, 640});
  // The two taps that got through account for both downs; the third adds none.
  EXPECT_EQ(target.downs, 2) << "a non-interactable group swallows the press";
}

TEST_F(UiTest, ButtonCallsItsListenersOnClickUnlessNotInteractable) {
  GameObject& o = widget("Button", {360, 640}, {100, 100});
  auto& button = o.addComponent<Button>();
  int clicks = 0;
  button.addOnClick([&] { ++clicks; });
  // Press and release are sent by hand instead of with tap(), so that the draw list can be built
  // in between.
  InputState::current().fingerDown(1, {360, 640});
  frame();
  const auto& held = runtime().module<engine::RenderModule>()->buildDrawList(720, 1280);
  EXPECT_FLOAT_EQ(held.ui[0].color.r, 0.8f);  // the pressed tint while held
  InputState::current().fingerUp(1, {360, 640});
  frame();
  EXPECT_EQ(clicks, 1);
  button.interactable = false;
  tap({360, 640}, {360, 640});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, SliderClampsMovesItsFillAndFollowsADrag) {
  GameObject& o = widget("Slider", {360, 640}, {400, 40});
  auto& slider = o.addComponent<Slider>();
  GameObject& fill = object("Fill", &o);
  auto& fillRect = fill.addComponent<RectTransform>();
  slider.fillRect = &fillRect;
  slider.minValue = 0;
  slider.maxValue = 10;
  slider.setValue(15);
  EXPECT_FLOAT_EQ(slider.value, 10);
  slider.setValue(2.5f);
  // 2.5 on a range of 0 to 10 is a quarter, and the fill shows it by moving its right anchor.
  EXPECT_FLOAT_EQ(fillRect.anchorMax.x, 0.25f);
  // The slider is 400 wide around x = 360, so it starts at 160; 300 / 400 of the range 0 to 10
  // gives 7.5.
  InputState::current().fingerDown(1, {160 + 300, 640});  // three quarters along
  frame();
  EXPECT_NEAR(slider.value, 7.5f, 1e-4);
  InputState::current().fingerUp(1, {160 + 300, 640});
  frame();
}

TEST_F(UiTest, DrawListCarriesOpacityTextAndIconsBackToFront) {
  GameObject& panel = widget("Panel", {360, 640}, {400, 400});
  panel.getComponent<Image>()->color = Color(1, 0, 0, 0.5f);
  panel.addComponent<CanvasGroup>().alpha = 0.5f;
  GameObject& icon = widget("Icon", {200, 200}, {64, 64}, &panel);
  icon.getComponent<Image>()->sprite = "coin";
  GameObject& label = object("Label", &panel);
  label.addComponent<RectTransform>();
  auto& text = label.addComponent<Text>();
  text.text = "Level 1";
  text.fontSize = 40;
  text.alignment = TextAnchor::UpperLeft;
  GameObject& hidden = widget("Hidden", {0, 0}, {10, 10}, &panel);
  hidden.setActive(false);

  const auto& list = runtime().module<engine::RenderModule>()->buildDrawList(1440, 2560);
  // Panel, icon and label, the parent before its children; the inactive widget is left out.
  ASSERT_EQ(list.ui.size(), 3u);
  // The image's own 0.5 times the group's 0.5. The icon below has full opacity of its own and gets
  // just the group's 0.5.
  EXPECT_FLOAT_EQ(list.ui[0].color.a, 0.25f);
  EXPECT_EQ(list.ui[1].kind, engine::render::UiItem::Kind::Image);
  EXPECT_EQ(list.ui[1].image, "coin");
  EXPECT_FLOAT_EQ(list.ui[1].color.a, 0.5f);
  EXPECT_EQ(list.ui[2].kind, engine::render::UiItem::Kind::Text);
  EXPECT_FLOAT_EQ(list.ui[2].fontSize, 80);  // canvas scale 2
  EXPECT_EQ(list.ui[2].align, engine::render::TextAlign::Left);
  EXPECT_EQ(list.ui[2].verticalAlign, engine::render::VerticalAlign::Top);
}

// Blanks around a line break merge with it into one space, or into nothing at either end of the
// text. Blanks with no break among them stay as they are. The Text is built on its own here,
// without an object or a runtime.
TEST(UiText, ASingleLineLabelDrawsEachBreakAsOneSpaceAndNeverWraps) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {{"AD \n X3", "AD X3"},
               {"a\nb", "a b"},
               {"a \r\n\n  b", "a b"},
               {"\nx\n", "x"},
               {"two  spaces", "two  spaces"},
               {" \n ", ""},
               {"", ""}};
  for (const Case& c : cases) {
    Text text;
    text.text = c.text;
    EXPECT_EQ(text.shownText(), c.text) << "a plain label is drawn as written";
    text.singleLine = true;
    EXPECT_EQ(text.shownText(), c.shown) << c.text;
  }
}

TEST_F(UiTest, ASingleLineLabelGoesToTheDrawListUnwrapped) {
  GameObject& label = object("Label", canvas_);
  label.addComponent<RectTransform>();
  auto& text = label.addComponent<Text>();
  text.text = "AD \n X3";
  text.singleLine = true;
  const auto& list = runtime().module<engine::RenderModule>()->buildDrawList(720, 1280);
  ASSERT_EQ(list.ui.size(), 1u);
  EXPECT_EQ(list.ui[0].text, "AD X3");
  EXPECT_FALSE(list.ui[0].wrap);
}

TEST_F(UiTest, HigherSortingOrderCanvasIsHitFirst) {
  auto& low = widget("Low", {360, 640}, {100, 100}).addComponent<Probe>();
  GameObject& overlay = object("Overlay");
  overlay.addComponent<Canvas>().sortingOrder = 5;
  GameObject& top = object("Top", &overlay);
  auto& rt = top.addComponent<RectTransform>();
  // Stretched over its whole parent, so the tap is inside this widget too.
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  rt.sizeDelta = {0, 0};
  top.addComponent<Image>();
  auto& high = top.addComponent<Probe>();
  // The overlay was created later, but its order of 5 loses to 10, so the tap goes to the first
  // canvas.
  canvas_->getComponent<Canvas>()->sortingOrder = 10;
  tap({360, 640}, {360, 640});
  EXPECT_EQ(low.clicks, 1);
  EXPECT_EQ(high.clicks, 0);
}

}  // namespace

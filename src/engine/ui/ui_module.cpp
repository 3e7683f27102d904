/*
 * Turns the active canvases into a flat list of nodes in drawing order and uses it for both
 * drawing and pointer input. Walk::visit() lays out each object before its children and stores the
 * rectangles on the way. appendUi() reads the list forwards to emit draw items, while findTarget()
 * reads it backwards so that the topmost node wins. onInput() remembers in presses_ what each
 * finger went down on, and sends later events of that finger there.
 */
#include "engine/ui/ui_module.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/components.h"
#include "engine/scene.h"

namespace engine::ui {

namespace {

// How the objects below a VisualPose or a held button are drawn: screen point p goes to
// scale * p + (dx, dy), and colours mix towards the nearest flashing pose. Layout and hit
// tests never see it.
struct Look {
  float scale = 1, dx = 0, dy = 0;
  const VisualPose* flash = nullptr;

  // This look, after scaling by `s` about (cx, cy) and moving by (ox, oy), all in pixels.
  Look around(float s, float cx, float cy, float ox, float oy) const {
    Look out = *this;
    out.scale = scale * s;
    // The new step applies first and this look after it, so nested looks compose from the inside
    // out. Scaling by 0.93 about x = 100 from rest gives dx = 7, which leaves 100 in place.
    out.dx = scale * (cx * (1 - s) + ox) + dx;
    out.dy = scale * (cy * (1 - s) + oy) + dy;
    return out;
  }
  render::Rect apply(const render::Rect& r) const {
    return {r.x * scale + dx, r.y * scale + dy, r.width * scale, r.height * scale};
  }
};

// One visible graphic (or canvas drawable) after layout, in drawing order.
struct Node {
  Graphic* graphic;                // null for a drawable
  const CanvasDrawable* drawable;  // canvas-space particles and the like
  render::Rect rect;               // screen pixels, y down
  // Product of the enabled canvas groups from the root down to the object itself.
  float alpha;
  float scale;        // screen pixels per canvas unit
  bool raycast;       // a pointer may hit it
  bool interactable;  // its canvas groups let handlers act
  Look look;
};

// The constants of one canvas. Whatever varies by subtree travels as by-value parameters of
// visit(), so a group or pose affects its descendants but not its siblings.
struct Walk {
  int screenWidth, screenHeight;
  float scale;
  std::vector<Node>* nodes;

  render::Rect toScreen(const CanvasRect& r) const {
    // The top edge, y + height, becomes the screen y: on a 1280-pixel-high screen at scale 2, y
    // 100 and height 50 give 1280 - 300 = 980.
    return {r.x * scale, float(screenHeight) - (r.y + r.height) * scale, r.width * scale,
            r.height * scale};
  }

  // A canvas root (isRoot) covers the whole screen, whatever its RectTransform says.
  void visit(GameObject& object, const CanvasRect& parent, float alpha, bool blocks,
             bool interactable, bool isRoot = false, Look look = {}) {
    // Skips the whole subtree, whose stored rectangles stay as last laid out.
    if (!object.activeInHierarchy()) return;
    // An object without a RectTransform takes its parent's rectangle and passes it on.
    CanvasRect rect = parent;
    if (auto* rt = object.getComponent<RectTransform>()) {
      if (!isRoot) rect = rt->layout(parent);
      rt->setLaidOut(rect, toScreen(rect));
    }
    if (auto* group = object.getComponent<CanvasGroup>(); group && group->enabled()) {
      alpha *= group->alpha;
      // Flags only ever turn off on the way down; a nested group cannot re-enable what an outer
      // one disabled.
      blocks = blocks && group->blocksRaycasts;
      interactable = interactable && group->interactable;
    }
    // Must precede the visit to the children, since a fill or handle below the slider is laid out
    // from the anchors set here.
    if (auto* slider = object.getComponent<Slider>()) slider->updateVisuals();
    const render::Rect screen = toScreen(rect);
    const float cx = screen.x + screen.width / 2, cy = screen.y + screen.height / 2;
    if (auto* pose = object.getComponent<VisualPose>();
        pose && pose->enabled() && !pose->isRest()) {
      // The offset is in canvas units with y up, hence the scale and the sign change.
      look = look.around(pose->visualScale, cx, cy, pose->visualOffset.x * scale,
                         -pose->visualOffset.y * scale);
      // Replaces an outer flash; otherwise the inherited one stays.
      if (pose->flashAmount > 0) look.flash = pose;
    }
    if (auto* button = object.getComponent<Button>(); button && button->pressed()) {
      // A held button and everything on it shrink a little about the button's centre.
      constexpr float kPressedScale = 0.93f;
      look = look.around(kPressedScale, cx, cy, 0, 0);
    }
    // An object's graphics come before its children's, so children draw on top and are hit first.
    for (Graphic* g : object.getComponents<Graphic>())
      if (g->enabled())
        nodes->push_back(
            {g, nullptr, screen, alpha, scale, blocks && g->raycastTarget, interactable, look});
    // Raycast is false because findTarget() dereferences the graphic of a hit node, which is null
    // here.
    for (CanvasDrawable* d : object.getComponents<CanvasDrawable>())
      nodes->push_back({nullptr, d, screen, alpha, scale, false, interactable, look});
    for (Transform* child : object.transform().children())
      visit(child->gameObject(), rect, alpha, blocks, interactable, false, look);
  }
};

std::vector<Canvas*> sortedCanvases() {
  std::vector<Canvas*> canvases;
  for (Canvas* c : Scene::current().activeList<Canvas>().items())
    // A canvas below another canvas is laid out as part of that one.
    if (!c->transform().parent() ||
        !c->transform().parent()->gameObject().getComponentInParent<Canvas>())
      canvases.push_back(c);
  // Stable, so canvases of equal order keep their place in the active list.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return canvases;
}

std::vector<Node> walkAll(int screenWidth, int screenHeight) {
  std::vector<Node> nodes;
  for (Canvas* canvas : sortedCanvases()) {
    float scale = canvas->scaleFactor(screenWidth, screenHeight);
    // The screen in canvas units: 1440x2560 at scale 2 is 720x1280.
    CanvasRect screen{0, 0, float(screenWidth) / scale, float(screenHeight) / scale};
    Walk walk{screenWidth, screenHeight, scale, &nodes};
    walk.visit(canvas->gameObject(), screen, 1, true, true, true);
  }
  return nodes;
}

struct Target {
  GameObject* object = nullptr;
  bool interactable = false;
};

Target findTarget(const std::vector<Node>& nodes, Vector2 position, int screenHeight) {
  // Pointer positions have y up, node rectangles y down.
  float x = position.x, y = float(screenHeight) - position.y;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (!it->raycast || !it->rect.contains(x, y)) continue;
    // The topmost hit decides; its nearest ancestor with handlers receives the events.
    for (Transform* t = &it->graphic->transform(); t; t = t->parent())
      if (!t->gameObject().getComponents<PointerHandler>().empty())
        return {&t->gameObject(), it->interactable};
    // A hit with no handler above it still blocks whatever lies underneath.
    return {};
  }
  return {};
}

template <class Call>
void deliver(GameObject* object, bool interactable, const char* what, Call call) {
  if (!object) return;
  for (PointerHandler* h : object->getComponents<PointerHandler>()) {
    if (!interactable || !h->interactableHandler()) continue;
    // Caught per handler, so one that throws is logged and the others still get the event.
    try {
      call(*h);
    } catch (const std::exception& e) {
      Log::instance().error(fmt::format("UI {} on \"{}\": {}", what, object->path(), e.what()));
    }
  }
}

}  // namespace

void layoutCanvases(int screenWidth, int screenHeight) {
  // Run for its side effects, the stored rectangles and slider anchors; the nodes are dropped.
  walkAll(screenWidth, screenHeight);
}

GameObject* pointerTarget(Vector2 position, int screenWidth, int screenHeight) {
  return findTarget(walkAll(screenWidth, screenHeight), position, screenHeight).object;
}

void appendUi(render::DrawList& list, int screenWidth, int screenHeight) {
  for (const Node& n : walkAll(screenWidth, screenHeight)) {
    const float look = n.look.scale;
    if (n.drawable) {
      const render::Rect r = n.look.apply(n.rect);
      n.drawable->appendCanvasItems(list.ui, r.x + r.width / 2, r.y + r.height / 2, n.scale * look,
                                    n.alpha);
      continue;
    }
    Color color = n.graphic->color;
    color.a *= n.alpha;
    // Looks only at the graphic's own object, so a label on a child of the button shrinks with it
    // but is not tinted.
    if (auto* button = n.graphic->gameObject().getComponent<Button>();
        button && button->pressed()) {
      const Color& tint = button->pressedTint;  // held down: the button's own image darkens
      color = Color(color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a);
    }
    if (n.look.flash) color = n.look.flash->flashed(color);
    // Tested after group opacity, tint and flash, as each can change the alpha.
    if (color.a <= 0) continue;
    render::UiItem item;
    item.rect = n.look.apply(n.rect);
    item.color = color;
    if (auto* text = dynamic_cast<Text*>(n.graphic)) {
      item.text = text->shownText();
      if (item.text.empty()) continue;
      item.kind = render::UiItem::Kind::Text;
      // Canvas units to pixels, then the look: size 32 at scale 2 on a held button is 32 * 2 *
      // 0.93 = 59.52.
      item.fontSize = text->fontSize * n.scale * look;
      item.align = horizontalAlign(text->alignment);
      item.verticalAlign = verticalAlign(text->alignment);
      item.wrap = text->wrap && !text->singleLine;
      item.outline = text->outline;
      item.outlineColor = text->outlineColor;
      item.outlineColor.a *= n.alpha;
    } else if (auto* image = dynamic_cast<Image*>(n.graphic)) {
      item.cornerRadius = image->cornerRadius * n.scale * look;
      item.shadowOffset = image->shadowOffset * n.scale * look;
      // Without a sprite the item keeps its default kind.
      if (!image->sprite.empty()) {
        item.kind = render::UiItem::Kind::Image;
        item.image = image->sprite;
      }
    }
    list.ui.push_back(std::move(item));
  }
}

void UiModule::onInput() {
  const InputState& input = runtime().input();
  int w = input.screenWidth(), h = input.screenHeight();
  const auto& touches = input.touches();
  if (touches.empty() && presses_.empty()) return;
  // One walk serves all touches of this call.
  std::vector<Node> nodes = walkAll(w, h);
  for (const Touch& touch : touches) {
    PointerEvent event{touch.fingerId, touch.position, touch.position, false};
    switch (touch.phase) {
      case TouchPhase::Began: {
        Target target = findTarget(nodes, touch.position, h);
        // Recorded even when nothing was hit, so a finger that went down on empty space does not
        // pick up an object it slides over later.
        presses_[touch.fingerId] = {Handle<GameObject>(target.object), touch.position};
        deliver(target.object, target.interactable, "pointer down",
                [&](PointerHandler& p) { p.onPointerDown(event); });
        break;
      }
      case TouchPhase::Moved: {
        auto it = presses_.find(touch.fingerId);
        if (it == presses_.end()) break;
        event.pressPosition = it->second.pressPosition;
        deliver(it->second.target.get(), true, "drag", [&](PointerHandler& p) { p.onDrag(event); });
        break;
      }
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled: {
        auto it = presses_.find(touch.fingerId);
        if (it == presses_.end()) break;
        GameObject* pressed = it->second.target.get();
        event.pressPosition = it->second.pressPosition;
        // Erased before any handler runs; the target and press position are copied first because
        // erasing invalidates the iterator.
        presses_.erase(it);
        if (!pressed) break;
        Target now = findTarget(nodes, touch.position, h);
        // Compares the objects that own the handlers, so sliding from a button's label to its
        // image still counts. A cancelled touch gets the up event but no click.
        event.overPressTarget = touch.phase == TouchPhase::Ended && now.object == pressed;
        // Up goes before click, so a button is no longer pressed when its listeners run.
        deliver(pressed, true, "pointer up", [&](PointerHandler& p) { p.onPointerUp(event); });
        if (event.overPressTarget)
          deliver(pressed, now.interactable, "click",
                  [&](PointerHandler& p) { p.onPointerClick(event); });
        break;
      }
    }
  }
}

}  // namespace engine::ui

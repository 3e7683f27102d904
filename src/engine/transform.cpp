/*
 * Keeps the object tree and computes world poses lazily. Setters store a local pose and mark the
 * subtree dirty; the next world read goes through localToWorld(), which refreshes the ancestors it
 * needs and then caches the result. The rule behind this is that everything below a dirty
 * transform is dirty too. Links come in pairs, parent_ on one side and an entry in children_ on
 * the other, and both must change together.
 */
#include "engine/transform.h"

#include <algorithm>
#include <stdexcept>

#include "engine/object.h"

namespace engine {

void Transform::setParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  // Checked before anything is modified, so a throw leaves the tree intact. isChildOf() counts the
  // transform itself, which rules out self-parenting as well.
  if (parent && parent->isChildOf(*this))
    throw std::invalid_argument("cannot put \"" + gameObject().path() + "\" under \"" +
                                parent->gameObject().path() + "\", its own descendant");
  // The world pose must be read while the old parent is still linked.
  Vector3 p = position();
  Quaternion q = rotation();
  Vector3 s = lossyScale();
  detachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    if (parent_) {
      Vector3 ps = parent_->lossyScale();
      // A parent scale of 0 cannot be divided out, so that axis keeps the world value. Otherwise a
      // world scale of 6 under a parent scale of 2 gives a local 3.
      auto div = [](float a, float b) { return b != 0 ? a / b : a; };
      localScale_ = {div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)};
      localRotation_ = (parent_->rotation().inverse() * q).normalized();
      localPosition_ = parent_->inverseTransformPoint(p);
    } else {
      localPosition_ = p;
      localRotation_ = q;
      localScale_ = s;
    }
  }
  // Needed even when the world pose is kept: the new parent may be dirty, and a clean child below
  // it would break the dirty rule.
  markWorldDirty(true);
  gameObject().refreshHierarchyActive();
  gameObject().notifyHierarchyChanged();
}

void Transform::detachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  // Erasing this way preserves the order of the remaining siblings.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

Transform& Transform::child(size_t index) const {
  if (index >= children_.size())
    throw std::out_of_range("object \"" + gameObject().path() + "\" has " +
                            std::to_string(children_.size()) + " children, no child " +
                            std::to_string(index));
  return *children_[index];
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  // Removed first, so the index counts among the other siblings: in [A, B, C], moving A to 2 gives
  // [B, C, A]. Out-of-range values clamp to the first or last place.
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

// Each name is matched against direct children and the first match is final, with no return to a
// later sibling of the same name. An empty path yields this transform.
Transform* Transform::find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    const Transform* next = nullptr;
    for (Transform* c : at->children_)
      if (c->gameObject().name() == name) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<Transform*>(at);
}

bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

void Transform::setLocalPosition(Vector3 p, bool markChanged) {
  localPosition_ = p;
  poseChanged(markChanged);
}
void Transform::setLocalRotation(Quaternion q, bool markChanged) {
  localRotation_ = q;
  poseChanged(markChanged);
}
void Transform::setLocalScale(Vector3 s, bool markChanged) {
  localScale_ = s;
  poseChanged(markChanged);
}
void Transform::setLocalPose(Vector3 p, Quaternion q, bool markChanged) {
  localPosition_ = p;
  localRotation_ = q;
  poseChanged(markChanged);
}

const Matrix4& Transform::localToWorld() const {
  if (worldDirty_) {
    Matrix4 local = Matrix4::trs(localPosition_, localRotation_, localScale_);
    if (parent_) {
      // This call also refreshes the parent's cached rotation, which is read directly two lines
      // below.
      const Matrix4& pw = parent_->localToWorld();
      world_ = pw * local;
      worldRotation_ = parent_->worldRotation_ * localRotation_;
      worldPosition_ = pw.multiplyPoint(localPosition_);
    } else {
      world_ = local;
      worldRotation_ = localRotation_;
      worldPosition_ = localPosition_;
    }
    worldDirty_ = false;
  }
  return world_;
}

Vector3 Transform::position() const {
  localToWorld();
  return worldPosition_;
}

Quaternion Transform::rotation() const {
  localToWorld();
  return worldRotation_;
}

Vector3 Transform::lossyScale() const {
  // A per-axis product up the chain that ignores rotation, recomputed on each call rather than
  // cached.
  return parent_ ? Vector3::scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(Vector3 p, bool markChanged) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  poseChanged(markChanged);
}

void Transform::setRotation(Quaternion q, bool markChanged) {
  localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q;
  poseChanged(markChanged);
}

void Transform::setPose(Vector3 p, Quaternion q, bool markChanged) {
  if (parent_) {
    localPosition_ = parent_->inverseTransformPoint(p);
    localRotation_ = (parent_->rotation().inverse() * q).normalized();
  } else {
    localPosition_ = p;
    localRotation_ = q;
  }
  poseChanged(markChanged);
}

Vector3 Transform::inverseTransformPoint(Vector3 p) const {
  return localToWorld().inverse().multiplyPoint(p);
}

void Transform::poseChanged(bool markChanged) {
  markWorldDirty(markChanged);
}

// With markChanged true the whole subtree is walked even if it is already dirty; with false an
// already set flag is left alone, not cleared.
void Transform::markWorldDirty(bool markChanged) {
  if (markChanged) hasChanged_ = true;
  // A dirty transform's descendants are dirty already; only the flag may need spreading.
  if (worldDirty_ && !markChanged) return;
  worldDirty_ = true;
  for (Transform* c : children_) c->markWorldDirty(markChanged);
}

}  // namespace engine

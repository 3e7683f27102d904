#pragma once
// Position, rotation and scale of a scene object, relative to its parent, and the ordered
// list of its children. Every object has exactly one, created with it.
//
// hasChanged(): set on a transform and on all its descendants whenever its local pose or
// its parent changes (their world pose moved). Nothing in the core clears it: the physics
// module clears the flags it has consumed. A module that writes poses it computed itself
// (physics writing back a simulated body) passes markChanged = false.
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class Transform final : public Component {
 public:
  Transform* parent() const { return parent_; }
  // keepWorldPose true: the world pose stays and the local pose is recomputed; false: the
  // local pose stays. A null parent makes the object a root. Throws std::invalid_argument
  // when `parent` is this transform or one of its descendants.
  void setParent(Transform* parent, bool keepWorldPose = true);

  const std::vector<Transform*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  // Throws std::out_of_range naming the object when there is no child at `index`.
  Transform& child(size_t index) const;
  int siblingIndex() const;
  void setSiblingIndex(int index);
  // A descendant by a path of names, "Body/Label"; null when there is none.
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& ancestor) const;  // true for itself too
  Transform& root();

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(Vector3 p, bool markChanged = true);
  void setLocalRotation(Quaternion q, bool markChanged = true);
  void setLocalScale(Vector3 s, bool markChanged = true);
  void setLocalEulerAngles(Vector3 degrees) { setLocalRotation(Quaternion::euler(degrees)); }
  void setLocalPose(Vector3 p, Quaternion q, bool markChanged = true);

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setPosition(Vector3 p, bool markChanged = true);
  void setRotation(Quaternion q, bool markChanged = true);
  void setEulerAngles(Vector3 degrees) { setRotation(Quaternion::euler(degrees)); }
  void setPose(Vector3 p, Quaternion q, bool markChanged = true);
  void translate(Vector3 worldDelta) { setPosition(position() + worldDelta); }

  const Matrix4& localToWorld() const;
  Matrix4 worldToLocal() const { return localToWorld().inverse(); }
  Vector3 transformPoint(Vector3 p) const { return localToWorld().multiplyPoint(p); }
  Vector3 inverseTransformPoint(Vector3 p) const;
  Vector3 transformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  bool hasChanged() const { return hasChanged_; }
  void setHasChanged(bool changed) { hasChanged_ = changed; }

 private:
  friend class GameObject;
  friend class Scene;
  Transform() = default;

  void poseChanged(bool markChanged);
  void markWorldDirty(bool markChanged);
  void detachFromParent();

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  mutable Matrix4 world_;
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  mutable bool worldDirty_ = true;
  bool hasChanged_ = true;
};

}  // namespace engine

#pragma once
// Everything that can be destroyed while others still refer to it (scene objects, their
// transforms and components) derives from Object. References are Handle<T>: they read as
// empty once the object is really destroyed (at the end of the frame in which destruction
// was requested, or at once for destroyImmediate).
#include <memory>

namespace engine {

class Object;

namespace detail {
struct LifeToken {
  Object* object;
};
}  // namespace detail

class Object {
 public:
  Object() : life_(std::make_shared<detail::LifeToken>(detail::LifeToken{this})) {}
  virtual ~Object() { life_->object = nullptr; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<detail::LifeToken>& lifeToken() const { return life_; }

 private:
  std::shared_ptr<detail::LifeToken> life_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) : life_(object ? static_cast<const Object*>(object)->lifeToken() : nullptr) {}
  Handle(T& object) : Handle(&object) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other)
      : Handle(static_cast<T*>(other.get())) {}

  T* get() const {
    return life_ && life_->object ? static_cast<T*>(static_cast<Object*>(life_->object)) : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  void reset() { life_.reset(); }

  // Two handles are equal when they name the same live object, or are both empty.
  template <class U>
  bool operator==(const Handle<U>& other) const {
    return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  std::shared_ptr<detail::LifeToken> life_;
};

}  // namespace engine

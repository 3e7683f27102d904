#pragma once
#include <memory>
#include <string>
#include <vector>

namespace ecs {

// A component is a plain record; the framework only needs it to be deletable.
struct IComponent {
  virtual ~IComponent() = default;
  // Called when the component goes back to its index's pool: a field that owns something
  // lets it go now rather than when the pooled record is next reused.
  virtual void releaseOwned() {}
};

// What a context knows of the component type at one index.
struct ComponentInfo {
  std::string name;          // "PlayerMoney"
  std::string fullTypeName;  // "Core.Components.PlayerMoneyComponent"
  bool isFlag = false;       // no fields: a shared instance may stand in for fresh ones
  std::unique_ptr<IComponent> (*create)() = nullptr;
};

using ComponentTable = std::vector<const ComponentInfo*>;

}  // namespace ecs

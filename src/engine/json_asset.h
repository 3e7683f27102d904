#pragma once
// Assets and settings that are one JSON record (fields.h): config sections, the project
// settings, materials. Their errors are AssetErrors naming the file and the JSON pointer of
// the value ("config/ads_settings.json: /StoreMoneyReward: expected a whole number of at
// least 0, got the number -5").
//
//   struct PhysicsMaterial : JsonAsset<PhysicsMaterial> {
//     float friction = 0.6f;
//     ENGINE_RECORD(PhysicsMaterial, kOnlyDeclaredFields, ENGINE_FIELD(friction).atLeast(0));
//   };
//   resources.load<PhysicsMaterial>("materials/ice.json");  // loaded once, cached by path
#include <memory>
#include <string>
#include <string_view>

#include "engine/fields.h"
#include "engine/resources.h"

namespace engine {

// What a field inside a data file may refer to: assets through `resources` (none when null),
// never scene objects.
class DataFieldContext final : public FieldContext {
 public:
  explicit DataFieldContext(Resources* resources) : resources_(resources) {}
  void resolveObject(const std::string& path, const std::string& targetType,
                     Object* (*pick)(GameObject&), std::function<void(Object*)> assign) override;
  std::shared_ptr<const void> loadAsset(
      const std::string& path, const std::string& assetType, std::type_index type,
      std::shared_ptr<const void> (*load)(Resources&, const std::string&)) override;

 private:
  Resources* resources_;
};

// Reads the record `out` from `value`, found at `pointer` in `file`. Throws AssetError.
template <Record T>
void readJsonRecord(T& out, const Json& value, const std::string& file,
                    Resources* resources = nullptr, std::string_view pointer = {}) {
  DataFieldContext context(resources);
  try {
    readRecord(out, value, context);
  } catch (const FieldError& e) {
    throw AssetError::inJson(file, std::string(pointer) + e.pointer(), e.detail());
  }
}

// The asset of one record: Resources::load<T>(path) reads the file once and caches it.
template <class T>
struct JsonAsset {
  static std::shared_ptr<T> loadAsset(Resources& resources, const std::string& path) {
    auto asset = std::make_shared<T>();
    readJsonRecord(*asset, resources.loadJson(path), path, &resources);
    return asset;
  }
};

}  // namespace engine

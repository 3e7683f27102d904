/*
 * Turns a material's JSON file into a Material. loadAsset takes the parsed document from
 * Resources, starts from the struct's defaults and overwrites one field per key, so a key left out
 * keeps its default. The first bad key or value ends the load with an AssetError that names the
 * file and the key.
 */
#include "engine/render/material.h"

#include "engine/resources.h"

namespace engine {

std::shared_ptr<Material> Material::loadAsset(Resources& resources, const std::string& path) {
  const Json& doc = resources.loadJson(path);
  if (!doc.is_object()) throw AssetError(path, "", "", "a material is a JSON object");
  auto material = std::make_shared<Material>();
  for (auto& [key, value] : doc.items()) {
    try {
      if (key == "color") {
        if (value.is_string())
          material->color = Color::fromHex(value.get<std::string>());
        else if (value.is_array() && (value.size() == 3 || value.size() == 4))
          material->color =
              Color(value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
                    value.size() == 4 ? value[3].get<float>() : 1.0f);
        else
          throw std::invalid_argument("expected \"#RRGGBB[AA]\" or [r, g, b, a]");
      } else if (key == "unlit" || key == "transparent" || key == "castShadows") {
        if (!value.is_boolean()) throw std::invalid_argument("expected true or false");
        bool& flag = key == "unlit"         ? material->unlit
                     : key == "transparent" ? material->transparent
                                            : material->castShadows;
        flag = value.get<bool>();
      } else {
        throw std::invalid_argument(
            "unknown field (expected color, unlit, transparent, castShadows)");
      }
    } catch (const AssetError&) {
      // AssetError is itself a std::exception, so without this clause the handler below would wrap
      // it in a second AssetError with another path and key.
      throw;
    } catch (const std::exception& e) {
      throw AssetError(path, "", key, e.what());
    }
  }
  return material;
}

}  // namespace engine

/*
 * Finds, reads, parses and caches files under the asset root, and reports failures as AssetError.
 * Paths go through fullPath() before a file is opened; loadJson() caches parsed files by path,
 * while loadErased() caches finished assets by type and path and may be re-entered by a loader
 * that needs other assets. The two caches are dropped together, so a reload does not see an old
 * parse. DataFieldContext connects fields of data files to this loading.
 */
#include "engine/resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/json_asset.h"
#include "engine/json_parse.h"

namespace engine {

namespace {
// Empty parts vanish along with their separators: file "a.json", no object, field "size" and
// detail "too big" give "a.json: size: too big".
std::string composeMessage(const std::string& file, const std::string& objectPath,
                           const std::string& field, const std::string& detail) {
  std::string out = file.empty() ? std::string() : file + ": ";
  if (!objectPath.empty()) out += "object \"" + objectPath + "\": ";
  if (!field.empty()) out += field + ": ";
  return out + detail;
}
}  // namespace

AssetError::AssetError(const std::string& file, const std::string& objectPath,
                       const std::string& field, const std::string& detail)
    : AssetError(file, objectPath, field, detail, composeMessage(file, objectPath, field, detail)) {
}

AssetError::AssetError(std::string file, std::string objectPath, std::string field,
                       std::string detail, const std::string& message)
    : std::runtime_error(message),
      file_(std::move(file)),
      objectPath_(std::move(objectPath)),
      field_(std::move(field)),
      detail_(std::move(detail)) {}

// The message shows the pointer as written, while the parts are split at its last slash:
// "/items/0/a~1b" gives object "/items/0" and field "a/b". The object part stays escaped, so it is
// still a pointer. An empty pointer leaves both parts empty.
AssetError AssetError::inJson(std::string file, std::string_view pointer, std::string detail) {
  std::string message = file.empty() ? std::string() : file + ": ";
  if (!pointer.empty()) message += std::string(pointer) + ": ";
  message += detail;
  const size_t slash = pointer.rfind('/');
  std::string object, field;
  if (slash != std::string_view::npos) {
    object = std::string(pointer.substr(0, slash));
    // The member as written: "~1" and "~0" stand for "/" and "~" in a pointer.
    for (std::string_view rest = pointer.substr(slash + 1); !rest.empty();) {
      if (rest.size() > 1 && rest[0] == '~') {
        field += rest[1] == '1' ? '/' : '~';
        rest.remove_prefix(2);
      } else {
        field += rest[0];
        rest.remove_prefix(1);
      }
    }
  }
  return AssetError(std::move(file), std::move(object), std::move(field), std::move(detail),
                    message);
}

Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path Resources::fullPath(std::string_view assetPath) const {
  std::filesystem::path p(assetPath);
  // Joining an absolute path to root_ would discard root_, hence the refusal.
  if (p.is_absolute())
    throw AssetError(std::string(assetPath), "", "",
                     "asset paths are relative to the assets folder");
  // Whole parts are compared, so "a..b" passes, while "a/../b" is refused even though it would end
  // up inside the root.
  for (auto& part : p)
    if (part == "..")
      throw AssetError(std::string(assetPath), "", "",
                       "asset paths cannot leave the assets folder");
  return root_ / p;
}

// Filesystem errors and folders give false, but a path that fullPath() refuses still throws.
bool Resources::exists(std::string_view assetPath) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(fullPath(assetPath), ec);
}

std::string Resources::loadBytes(std::string_view assetPath) const {
  std::ifstream in(fullPath(assetPath), std::ios::binary);
  if (!in) throw AssetError(std::string(assetPath), "", "", "no such asset");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The reference stays good while other files are added, as map nodes do not move. It dies when
// this path is erased by a forget, a failed load or clearCache(). A file that fails to parse is
// not cached.
const Json& Resources::loadJson(std::string_view assetPath) {
  auto it = json_.find(assetPath);
  if (it != json_.end()) return it->second;
  std::string text = loadBytes(assetPath);
  Json parsed;
  try {
    parsed = parseJson<Json>(text);
  } catch (const JsonSyntaxError& e) {
    throw AssetError(std::string(assetPath), "", "", std::string("not valid JSON: ") + e.what());
  }
  return json_.emplace(std::string(assetPath), std::move(parsed)).first->second;
}

std::vector<std::string> Resources::list(std::string_view folder,
                                         std::string_view extension) const {
  std::vector<std::string> out;
  std::filesystem::path base = folder.empty() ? root_ : fullPath(folder);
  std::error_code ec;
  if (!std::filesystem::is_directory(base, ec)) return out;
  for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file()) continue;
    std::string name = it->path().filename().string();
    // The length check comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the extension.
    if (name.size() < extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
      continue;
    // Relative to root_ rather than to `folder`, so the result can be passed straight back to the
    // load functions.
    out.push_back(std::filesystem::relative(it->path(), root_).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<const void> Resources::loadErased(
    std::type_index type, const char* typeName, const std::string& assetPath,
    std::shared_ptr<const void> (*loader)(Resources&, const std::string&)) {
  auto key = std::make_pair(type, assetPath);
  auto it = assets_.find(key);
  if (it != assets_.end()) return it->second;
  // The key is still in loading_ only while its loader runs, so meeting it again means a cycle,
  // such as A loading B loading A. The same path under another type is a different key.
  if (loading_.count(key))
    throw AssetError(assetPath, "", "", std::string(typeName) + " refers to itself");
  loading_.insert(key);
  std::shared_ptr<const void> asset;
  try {
    asset = loader(*this, assetPath);
  } catch (...) {
    // Each level of a nested load cleans up its own key and parsed file as the exception passes,
    // so a later attempt starts afresh.
    loading_.erase(key);
    json_.erase(assetPath);
    throw;
  }
  loading_.erase(key);
  assets_[key] = asset;
  return asset;
}

// Holders of a forgotten asset keep their copy alive through the shared_ptr; only later loads get
// a new one. The parsed file is erased first, because its path is read from the entry about to go.
void Resources::forgetType(std::type_index type) {
  for (auto it = assets_.begin(); it != assets_.end();) {
    if (it->first.first == type) {
      json_.erase(it->first.second);
      it = assets_.erase(it);
    } else {
      ++it;
    }
  }
}

void Resources::clearCache() {
  json_.clear();
  assets_.clear();
}

void DataFieldContext::resolveObject(const std::string&, const std::string&,
                                     Object* (*)(GameObject&), std::function<void(Object*)>) {
  throw FieldError("a data file cannot refer to scene objects");
}

std::shared_ptr<const void> DataFieldContext::loadAsset(
    const std::string& path, const std::string& assetType, std::type_index type,
    std::shared_ptr<const void> (*load)(Resources&, const std::string&)) {
  if (!resources_) throw FieldError("a settings value cannot refer to assets");
  bool found = false;
  // A refused path becomes a FieldError, so that it is reported against the field that holds the
  // reference.
  try {
    found = resources_->exists(path);
  } catch (const AssetError& e) {
    throw FieldError(e.detail() + " (\"" + path + "\")");
  }
  if (!found) throw FieldError("no " + assetType + " asset \"" + path + "\"");
  // The asset's own errors name its own file.
  return resources_->loadErased(type, assetType.c_str(), path, load);
}

}  // namespace engine

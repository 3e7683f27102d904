#pragma once
// A map kept sorted by key that can also find the stored key nearest to a text: the
// overlay's classic Tab completion looks names up in the console's master dictionary.
//
// Keys are ordered byte by byte (the same ordering serves every console dictionary).
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace game {

template <class T>
class AutoCompleteDictionary {
 public:
  using Map = std::map<std::string, T, std::less<>>;

  // The usual sorted-map operations.
  bool ContainsKey(std::string_view key) const { return map_.find(key) != map_.end(); }
  // Throws std::invalid_argument when the key is stored already.
  void Add(std::string key, T value) {
    auto [it, added] = map_.emplace(std::move(key), std::move(value));
    if (!added) throw std::invalid_argument("AutoCompleteDictionary: '" + it->first + "' exists");
  }
  void Set(std::string key, T value) { map_.insert_or_assign(std::move(key), std::move(value)); }
  bool Remove(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    map_.erase(it);
    return true;
  }
  const T* Find(std::string_view key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  bool TryGetValue(std::string_view key, T& value) const {
    if (const T* found = Find(key)) {
      value = *found;
      return true;
    }
    return false;
  }
  size_t Count() const { return map_.size(); }
  void Clear() { map_.clear(); }
  auto begin() const { return map_.begin(); }
  auto end() const { return map_.end(); }

  // The value of the greatest key not after `s`; none when every key is after it.
  std::optional<T> LowerBound(std::string_view s) const {
    auto key = lowerKey(s);
    return key ? std::optional<T>((*key)->second) : std::nullopt;
  }
  // The value of the smallest key not before `s`; none when every key is before it.
  std::optional<T> UpperBound(std::string_view s) const {
    auto it = map_.lower_bound(s);
    return it == map_.end() ? std::nullopt : std::optional<T>(it->second);
  }
  // The upper bound when there is one, else the lower bound: a prefix yields the first key
  // in order that is not before it, and a text after every key yields the last key.
  std::optional<T> AutoCompleteLookup(std::string_view s) const {
    if (auto upper = UpperBound(s)) return upper;
    return LowerBound(s);
  }

 private:
  std::optional<typename Map::const_iterator> lowerKey(std::string_view s) const {
    auto it = map_.upper_bound(s);  // first key after s
    if (it == map_.begin()) return std::nullopt;
    return std::prev(it);
  }

  Map map_;
};

}  // namespace game

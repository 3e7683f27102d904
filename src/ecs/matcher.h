#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace ecs {

class Entity;

// Selects the entities that have all of `allOf`, at least one of `anyOf` (when given) and
// none of `noneOf`. Equal matchers share one group in a context.
class Matcher {
 public:
  Matcher() = default;

  static Matcher AllOf(std::vector<int> indices);
  static Matcher AllOf(std::initializer_list<int> indices) {
    return AllOf(std::vector<int>(indices));
  }
  static Matcher AllOf(std::initializer_list<Matcher> matchers);
  static Matcher AnyOf(std::vector<int> indices);
  static Matcher AnyOf(std::initializer_list<int> indices) {
    return AnyOf(std::vector<int>(indices));
  }
  static Matcher AnyOf(std::initializer_list<Matcher> matchers);
  Matcher& anyOf(std::vector<int> indices);
  Matcher& noneOf(std::vector<int> indices);

  bool matches(const Entity& entity) const;

  const std::vector<int>& allOfIndices() const { return allOf_; }
  const std::vector<int>& anyOfIndices() const { return anyOf_; }
  const std::vector<int>& noneOfIndices() const { return noneOf_; }
  // Every index the matcher names, sorted.
  const std::vector<int>& indices() const { return indices_; }

  // Names used by toString; the generated matcher tables set the context's names.
  Matcher& withComponentNames(const std::vector<std::string>* names) {
    names_ = names;
    return *this;
  }
  const std::vector<std::string>* componentNames() const { return names_; }
  std::string toString() const;

  bool operator==(const Matcher& other) const {
    return allOf_ == other.allOf_ && anyOf_ == other.anyOf_ && noneOf_ == other.noneOf_;
  }
  size_t hash() const;

 private:
  static std::vector<int> mergeIndices(std::initializer_list<Matcher> matchers);
  void update();

  std::vector<int> allOf_, anyOf_, noneOf_, indices_;
  const std::vector<std::string>* names_ = nullptr;
};

struct MatcherHash {
  size_t operator()(const Matcher& matcher) const { return matcher.hash(); }
};

}  // namespace ecs

/*
 * Turns lists of component indices into a normal form and tests entities against it. Each function
 * that sets a list ends in update(), which sorts the lists, drops duplicates and rebuilds their
 * union in indices_. Thanks to that, operator== and hash() can go through the lists element by
 * element, whatever order the caller gave.
 */
#include "ecs/matcher.h"

#include <algorithm>

#include "ecs/entity.h"

namespace ecs {

namespace {
void sortUnique(std::vector<int>& indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}
}  // namespace

// Takes each matcher's whole union, so the kind of list an index came from is lost: AllOf over
// AllOf(1, 2) and AnyOf(3) asks for 1, 2 and 3.
std::vector<int> Matcher::mergeIndices(std::initializer_list<Matcher> matchers) {
  std::vector<int> out;
  for (const Matcher& m : matchers) out.insert(out.end(), m.indices_.begin(), m.indices_.end());
  return out;
}

Matcher Matcher::AllOf(std::vector<int> indices) {
  Matcher m;
  m.allOf_ = std::move(indices);
  m.update();
  return m;
}

Matcher Matcher::AllOf(std::initializer_list<Matcher> matchers) {
  Matcher m = AllOf(mergeIndices(matchers));
  // The names come from the first matcher alone; an empty list leaves them null, and toString then
  // prints numbers.
  if (matchers.size() > 0) m.names_ = matchers.begin()->names_;
  return m;
}

Matcher Matcher::AnyOf(std::vector<int> indices) {
  Matcher m;
  m.anyOf_ = std::move(indices);
  m.update();
  return m;
}

Matcher Matcher::AnyOf(std::initializer_list<Matcher> matchers) {
  Matcher m = AnyOf(mergeIndices(matchers));
  if (matchers.size() > 0) m.names_ = matchers.begin()->names_;
  return m;
}

Matcher& Matcher::anyOf(std::vector<int> indices) {
  anyOf_ = std::move(indices);
  update();
  return *this;
}

Matcher& Matcher::noneOf(std::vector<int> indices) {
  noneOf_ = std::move(indices);
  update();
  return *this;
}

void Matcher::update() {
  sortUnique(allOf_);
  sortUnique(anyOf_);
  sortUnique(noneOf_);
  indices_ = allOf_;
  indices_.insert(indices_.end(), anyOf_.begin(), anyOf_.end());
  indices_.insert(indices_.end(), noneOf_.begin(), noneOf_.end());
  sortUnique(indices_);
}

bool Matcher::matches(const Entity& entity) const {
  for (int i : allOf_) {
    if (!entity.hasComponent(i)) return false;
  }
  // An empty list sets no condition, hence the check before asking the entity.
  if (!anyOf_.empty() && !entity.hasAnyComponent(anyOf_)) return false;
  for (int i : noneOf_) {
    if (entity.hasComponent(i)) return false;
  }
  return true;
}

size_t Matcher::hash() const {
  size_t h = 17;
  auto mix = [&h](const std::vector<int>& v, size_t salt) {
    // The salt marks where a list starts, so AllOf(5) and AnyOf(5) feed different sequences. Names
    // stay out, as they do in operator==.
    h = h * 31 + salt;
    for (int i : v) h = h * 31 + static_cast<size_t>(i);
  };
  mix(allOf_, 1);
  mix(anyOf_, 2);
  mix(noneOf_, 3);
  return h;
}

std::string Matcher::toString() const {
  auto list = [this](const char* kind, const std::vector<int>& indices) {
    std::string out = std::string(kind) + "(";
    for (size_t k = 0; k < indices.size(); ++k) {
      if (k) out += ", ";
      int i = indices[k];
      // An index outside the name table prints as its number.
      if (names_ && i >= 0 && i < static_cast<int>(names_->size())) {
        out += (*names_)[i];
      } else {
        out += std::to_string(i);
      }
    }
    return out + ")";
  };
  std::string out;
  if (!allOf_.empty()) out += list("AllOf", allOf_);
  if (!anyOf_.empty()) out += (out.empty() ? "" : ".") + list("AnyOf", anyOf_);
  if (!noneOf_.empty()) out += (out.empty() ? "" : ".") + list("NoneOf", noneOf_);
  return out;
}

}  // namespace ecs

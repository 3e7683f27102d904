#pragma once
// A map from text keys to values stored as a character tree, so that every key beginning
// with a prefix can be listed. The console keeps all command and variable names in one and
// the overlay lists its suggestions from it.
//
// Children keep the order in which they were added, and listings walk depth first in that
// order, each node before the nodes below it: adding "console.size" and then "console.list"
// lists them in that order under the prefix "console.".
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// A trie key that is not stored.
class TrieKeyNotFound : public std::out_of_range {
 public:
  TrieKeyNotFound() : std::out_of_range("The given charKey was not present in the trie.") {}
};

// A bad argument; `paramName()` names it ("key").
class TrieArgumentError : public std::invalid_argument {
 public:
  TrieArgumentError(const std::string& message, std::string paramName)
      : std::invalid_argument(message), paramName_(std::move(paramName)) {}
  const std::string& paramName() const { return paramName_; }

 private:
  std::string paramName_;
};

template <class TValue>
struct TrieEntry {
  std::string Key;
  TValue Value{};

  // "[key, value]"
  std::string ToString() const {
    if constexpr (std::is_convertible_v<TValue, std::string_view>) {
      return "[" + Key + ", " + std::string(std::string_view(Value)) + "]";
    } else {
      return "[" + Key + ", " + std::to_string(Value) + "]";
    }
  }
  bool operator==(const TrieEntry&) const = default;
};

using CharComparer = std::function<bool(char, char)>;

template <class TValue>
class TrieNode {
 public:
  TrieNode(char character, CharComparer equality, TrieNode* parent)
      : keyChar(character), comparer(std::move(equality)), Parent(parent) {}

  char keyChar;
  CharComparer comparer;
  std::vector<std::unique_ptr<TrieNode>> children;  // in order of addition
  bool IsTerminal = false;
  TValue Value{};
  TrieNode* Parent;

  TrieNode* child(char c) const {
    for (auto& node : children)
      if (comparer(node->keyChar, c)) return node.get();
    return nullptr;
  }
  TrieNode& childOrAdd(char c) {
    if (TrieNode* found = child(c)) return *found;
    children.push_back(std::make_unique<TrieNode>(c, comparer, this));
    return *children.back();
  }
  void removeChild(const TrieNode* node) {
    std::erase_if(children, [node](const auto& c) { return c.get() == node; });
  }
  // The characters on the path from the root, the root's own excluded.
  std::string Key() const {
    std::string key;
    for (const TrieNode* n = this; n->Parent; n = n->Parent) key.insert(key.begin(), n->keyChar);
    return key;
  }
};

template <class TValue>
class Trie {
 public:
  using Node = TrieNode<TValue>;
  using Entry = TrieEntry<TValue>;

  // Walks the terminal nodes under one node, depth first, the node itself first; reads the
  // tree as it goes, so the listing is produced while it is read.
  class EntryRange {
   public:
    class iterator {
     public:
      using value_type = Entry;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      explicit iterator(const Node* start) {
        if (start) {
          stack_.push_back({start, 0});
          if (!start->IsTerminal) advance();
        }
      }
      Entry operator*() const {
        const Node* n = stack_.back().node;
        return Entry{n->Key(), n->Value};
      }
      iterator& operator++() {
        advance();
        return *this;
      }
      void operator++(int) { advance(); }
      bool operator==(const iterator& other) const {
        return stack_.empty() && other.stack_.empty();
      }

     private:
      struct Frame {
        const Node* node;
        size_t next;
      };
      // Moves to the next terminal node in pre-order.
      void advance() {
        while (!stack_.empty()) {
          Frame& top = stack_.back();
          if (top.next < top.node->children.size()) {
            const Node* child = top.node->children[top.next++].get();
            stack_.push_back({child, 0});
            if (child->IsTerminal) return;
          } else {
            stack_.pop_back();
          }
        }
      }
      std::vector<Frame> stack_;
    };

    explicit EntryRange(const Node* start) : start_(start) {}
    iterator begin() const { return iterator(start_); }
    iterator end() const { return iterator(); }

   private:
    const Node* start_;
  };

  Trie() : Trie([](char a, char b) { return a == b; }) {}
  explicit Trie(CharComparer comparer) : root_('\0', std::move(comparer), nullptr) {}

  size_t Count() const { return count_; }

  // Stores `key`; throws TrieArgumentError when it is stored already (nothing changes).
  void Add(std::string_view key, TValue value) {
    Node* node = &root_;
    for (char c : key) node = &node->childOrAdd(c);
    if (node->IsTerminal) {
      throw TrieArgumentError(
          "An element with the same charKey already exists: '" + std::string(key) + "'", "key");
    }
    node->IsTerminal = true;
    node->Value = std::move(value);
    ++count_;
  }
  void Add(const Entry& entry) { Add(entry.Key, entry.Value); }
  void Add(const std::pair<std::string, TValue>& pair) { Add(pair.first, pair.second); }
  template <class Range>
  void AddRange(const Range& entries) {
    for (const auto& e : entries) Add(e);
  }

  void Clear() {
    root_.children.clear();
    count_ = 0;
  }

  bool ContainsKey(std::string_view key) const { return find(key) != nullptr; }

  bool TryGetValue(std::string_view key, TValue& value) const {
    if (const Node* node = find(key)) {
      value = node->Value;
      return true;
    }
    value = TValue{};
    return false;
  }

  // Throws TrieKeyNotFound for a key that is not stored.
  const TValue& operator[](std::string_view key) const {
    const Node* node = find(key);
    if (!node) throw TrieKeyNotFound();
    return node->Value;
  }
  // Replaces the value of a stored key; a key that is not stored is added.
  void Set(std::string_view key, TValue value) {
    if (Node* node = find(key)) {
      node->Value = std::move(value);
      return;
    }
    Add(key, std::move(value));
  }

  // True when a stored key was removed. Nodes left without children and without a key of
  // their own are pruned back towards the root.
  bool Remove(std::string_view key) {
    Node* node = find(key);
    if (!node) return false;
    node->IsTerminal = false;
    --count_;
    while (node->children.empty() && node->Parent) {
      Node* parent = node->Parent;
      parent->removeChild(node);
      if (parent->IsTerminal) break;
      node = parent;
    }
    return true;
  }
  bool Contains(const Entry& entry) const {
    const Node* node = find(entry.Key);
    return node && node->Value == entry.Value;
  }
  bool Remove(const Entry& entry) { return Contains(entry) && Remove(entry.Key); }

  // Every stored key beginning with `prefix` (all keys for an empty prefix).
  EntryRange GetByPrefix(std::string_view prefix) const {
    const Node* node = &root_;
    for (char c : prefix) {
      node = node->child(c);
      if (!node) return EntryRange(nullptr);
    }
    return EntryRange(node);
  }
  EntryRange entries() const { return GetByPrefix(""); }
  auto begin() const { return entries().begin(); }
  auto end() const { return entries().end(); }

  std::vector<std::string> Keys() const {
    std::vector<std::string> out;
    for (const Entry& e : entries()) out.push_back(e.Key);
    return out;
  }
  std::vector<TValue> Values() const {
    std::vector<TValue> out;
    for (const Entry& e : entries()) out.push_back(e.Value);
    return out;
  }
  // Copies the `Count()` entries into `array` from `index`; throws std::out_of_range when
  // they do not fit.
  void CopyTo(std::vector<Entry>& array, size_t index) const {
    if (index > array.size() || array.size() - index < count_)
      throw std::out_of_range("Trie::CopyTo: the array has no room for the entries");
    for (const Entry& e : entries()) array[index++] = e;
  }

  const Node& root() const { return root_; }

 private:
  Node* find(std::string_view key) const {
    const Node* node = &root_;
    for (char c : key) {
      node = node->child(c);
      if (!node) return nullptr;
    }
    return node->IsTerminal ? const_cast<Node*>(node) : nullptr;
  }

  Node root_;
  size_t count_ = 0;
};

}  // namespace game

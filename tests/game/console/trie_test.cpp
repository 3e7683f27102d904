// The prefix trie and the sorted dictionary the console completes names from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/console/auto_complete_dictionary.h"
#include "game/console/trie.h"

namespace {

using game::AutoCompleteDictionary;
using game::Trie;

// Checks how console names are stored and found: by prefix in a trie, and by nearest name in a
// sorted dictionary. The same keys go into both in the first test to show that one keeps the order
// of addition and the other sorts. Later tests add, set and remove keys where one is the beginning
// of another, and look at the count, the nodes and the errors that result. The last test covers
// lookups at and beyond both ends of the dictionary.
std::vector<std::string> keysByPrefix(const Trie<std::string>& trie, const std::string& prefix) {
  std::vector<std::string> keys;
  for (const auto& entry : trie.GetByPrefix(prefix)) keys.push_back(entry.Key);
  return keys;
}

TEST(Trie, PrefixListingFollowsTheOrderOfAdditionWhileTheDictionarySorts) {
  Trie<std::string> trie;
  AutoCompleteDictionary<std::string> sorted;
  for (const char* name : {"console.size", "console.list"}) {
    trie.Add(name, name);
    sorted.Add(name, name);
  }
  EXPECT_EQ(keysByPrefix(trie, "console."),
            (std::vector<std::string>{"console.size", "console.list"}));
  EXPECT_EQ(sorted.begin()->first, "console.list");
  // The path follows "console" and then finds no x, so the result is empty; there is no fallback
  // to the shared part. An empty prefix lists the whole trie.
  EXPECT_TRUE(keysByPrefix(trie, "consolex").empty());
  EXPECT_EQ(keysByPrefix(trie, ""), trie.Keys());
}

TEST(Trie, AKeyInsideAnotherMakesTheInnerNodeTerminalAndListsFirst) {
  Trie<int> trie;
  trie.Add("abc", 3);
  // Added second but listed first: the node of "ab" lies on the path to "abc", and a node's own
  // entry comes before those of its children.
  trie.Add("ab", 2);
  EXPECT_EQ(trie.Count(), 2u);
  std::vector<std::string> keys;
  for (const auto& entry : trie.GetByPrefix("ab")) keys.push_back(entry.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ab", "abc"}));
  EXPECT_EQ(trie.Values(), (std::vector<int>{2, 3}));
}

TEST(Trie, RemovingPrunesOnlyTheNodesNoKeyNeeds) {
  Trie<int> trie;
  trie.Add("ab", 1);
  trie.Add("abc", 2);
  EXPECT_TRUE(trie.Remove("abc"));
  EXPECT_FALSE(trie.Remove("abc"));
  EXPECT_EQ(trie.Count(), 1u);
  const auto* a = trie.root().child('a');
  ASSERT_NE(a, nullptr);
  const auto* b = a->child('b');
  ASSERT_NE(b, nullptr);
  // The node b must stay because it ends the key "ab", even though it has no children left. Once
  // "ab" is removed too, b and then a are pruned up to the root.
  EXPECT_TRUE(b->IsTerminal);
  EXPECT_TRUE(b->children.empty());  // only c went
  EXPECT_EQ(b->Key(), "ab");

  trie.Remove("ab");
  EXPECT_TRUE(trie.root().children.empty());
  EXPECT_EQ(trie.Count(), 0u);
}

TEST(Trie, AddingAStoredKeyAgainFailsNamingTheKeyAndChangesNothing) {
  Trie<int> trie;
  trie.Add("console.size", 1);
  try {
    trie.Add("console.size", 2);
    FAIL() << "expected a duplicate-key error";
  } catch (const game::TrieArgumentError& e) {
    EXPECT_STREQ(e.what(), "An element with the same charKey already exists: 'console.size'");
    EXPECT_EQ(e.paramName(), "key");
  }
  // The failed Add leaves the first value 1 in place and does not raise the count.
  EXPECT_EQ(trie["console.size"], 1);
  EXPECT_EQ(trie.Count(), 1u);
}

TEST(Trie, SettingAKeyThatIsOnlyAPrefixStoresIt) {
  Trie<int> trie;
  trie.Add("abc", 1);
  // The node for "ab" already exists as a step towards "abc" but holds no value, so this Set adds
  // a key and the count becomes 2. The second Set finds a stored key and just replaces 5 with 6.
  trie.Set("ab", 5);
  EXPECT_EQ(trie.Count(), 2u);
  EXPECT_EQ(trie["ab"], 5);
  trie.Set("ab", 6);
  EXPECT_EQ(trie.Count(), 2u);
  EXPECT_EQ(trie["ab"], 6);
}

TEST(Trie, MissingKeysAndPairOperations) {
  Trie<int> trie;
  trie.Add("ab", 1);
  try {
    (void)trie["a"];
    FAIL() << "expected key-not-found";
  } catch (const game::TrieKeyNotFound& e) {
    EXPECT_STREQ(e.what(), "The given charKey was not present in the trie.");
  }
  int value = 9;
  EXPECT_FALSE(trie.TryGetValue("a", value));
  // A failed lookup overwrites the caller's 9 with the default 0, so the old value does not
  // survive.
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(trie.TryGetValue("ab", value));
  EXPECT_EQ(value, 1);
  // Pair operations compare key and value: "ab" holds 1, so the pair with 2 is neither found nor
  // removed.
  EXPECT_FALSE(trie.Contains({"ab", 2}));
  EXPECT_FALSE(trie.Remove(game::TrieEntry<int>{"ab", 2}));
  EXPECT_TRUE(trie.Remove(game::TrieEntry<int>{"ab", 1}));
  EXPECT_FALSE(trie.ContainsKey("ab"));

  trie.AddRange(std::vector<game::TrieEntry<int>>{{"x", 1}, {"y", 2}});
  std::vector<game::TrieEntry<int>> copy(3);
  trie.CopyTo(copy, 1);
  EXPECT_EQ(copy[1].ToString(), "[x, 1]");
  EXPECT_EQ(copy[2].ToString(), "[y, 2]");
  // Two entries starting at index 2 would need four slots and the vector has three; starting at 1
  // they just fit.
  EXPECT_THROW(trie.CopyTo(copy, 2), std::out_of_range);
  trie.Clear();
  EXPECT_EQ(trie.Count(), 0u);
  EXPECT_TRUE(trie.Keys().empty());
}

TEST(AutoCompleteDictionary, LookupsFindTheNearestNames) {
  AutoCompleteDictionary<std::string> names;
  for (const char* name : {"console.list", "quit", "console.clr", "console.fontSize",
                           "console.btnScale", "console.size"})
    names.Add(name, name);
  // In sorted order the names are btnScale, clr, fontSize, list and size under "console.", then
  // quit. The lookup takes the first name not before the text, and past the end it falls back to
  // the last, so "zzz" gives quit.
  EXPECT_EQ(names.AutoCompleteLookup("console.s"), "console.size");
  EXPECT_EQ(names.AutoCompleteLookup("console."), "console.btnScale");
  EXPECT_EQ(names.AutoCompleteLookup("zzz"), "quit");
  EXPECT_EQ(names.AutoCompleteLookup("console.size"), "console.size");
  // These bounds have no fallback: "console.s" lies between list and size, while "a" has nothing
  // below it and "zzz" nothing above.
  EXPECT_EQ(names.LowerBound("console.s"), "console.list");
  EXPECT_EQ(names.UpperBound("console.s"), "console.size");
  EXPECT_EQ(names.LowerBound("a"), std::nullopt);
  EXPECT_EQ(names.UpperBound("zzz"), std::nullopt);
  EXPECT_EQ(AutoCompleteDictionary<int>().AutoCompleteLookup("x"), std::nullopt);
}

}  // namespace

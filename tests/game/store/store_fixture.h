/*
 * Builds a small store configuration on disk and drives the store through it as a player would.
 * The constructor writes the catalogs and their files, startStore() then runs the systems over
 * them, and the action helpers put a request on an entity and run one frame so that it is answered
 * before they return. Item entities are found by their data key, and saved state is read back as
 * raw text from the preferences. Those survive restart(), which is how loading is tested.
 */
#pragma once
// The root schedule over a small store: simple skins s0..s(n-1) (s0 owned from the start)
// and premium skins p0..p(m-1) of the given part counts, with no store views in play.
#include <string>
#include <vector>

#include "../game_fixture.h"
#include "engine/prefs/prefs.h"
#include "game/store/store_systems.h"

namespace gametest {

struct StoreFixture : GameFixture {
  // These are the saved records as exact text, so key order and spacing count when they are
  // compared with what record() returns.
  static constexpr const char* kSoldSelected =
      "{\"Core.Components.StoreItemSelectedComponent\":true,"
      "\"Core.Components.StoreItemSoldComponent\":true}";
  static constexpr const char* kLocked =
      "{\"Core.Components.StoreItemSelectedComponent\":false,"
      "\"Core.Components.StoreItemSoldComponent\":false}";

  // The price applies to the simple catalog as a whole. A premium item has its own "price", which
  // holds its number of parts: {3, 5} gives p0 a price of 3 and p1 a price of 5.
  explicit StoreFixture(int simpleItems = 3, std::vector<int> premiumParts = {3}, int price = 100) {
    std::string simple, premium;
    for (int i = 0; i < simpleItems; ++i) {
      // item() leaves its JSON object open, so the closing brace is added here. The premium loop
      // uses the gap to append the price first.
      simple += (i ? "," : "") + item("s" + std::to_string(i), i == 0) + "}";
    }
    for (size_t i = 0; i < premiumParts.size(); ++i) {
      premium += (i ? "," : "") + item("p" + std::to_string(i), false) +
                 ", \"price\": " + std::to_string(premiumParts[i]) + "}";
    }
    assets.write("config/store.json",
                 "{\"SimpleStoreCatalog\": {\"catalogPrice\": " + std::to_string(price) +
                     ", \"items\": [" + simple + "]}, \"PremiumStoreCatalog\": {\"items\": [" +
                     premium + "]}}");
  }
  // Writes the files an item refers to and returns its JSON without the closing brace. The skin is
  // a bare named object and the icon an empty file, enough for the paths to exist.
  std::string item(const std::string& key, bool sold) {
    assets.write("skins/" + key + ".json", "{\"name\": \"" + key + "\"}");
    assets.write("icons/" + key + ".png", "");
    return "{\"Idkey\": \"" + key + "\", \"isSold\": " + (sold ? "true" : "false") +
           ", \"IconImage\": \"icons/" + key + ".png\", \"template\": \"skins/" + key + ".json\"";
  }

  // The item entity with this data key.
  game::GameEntity& item(const std::string& key) {
    for (game::GameEntity* e : gameContext().getGroup(game::GameMatcher::DataKey()).getEntities())
      if (e->dataKey().value == key) return *e;
    // An unknown key throws, so a wrong index ends the test with the key in the message instead of
    // going on with a null entity.
    throw std::logic_error("no store item " + key);
  }
  game::GameEntity& simple(int i) { return item("SimpleStoreItem_" + std::to_string(i)); }
  game::GameEntity& premium(int i) { return item("PremiumStoreItem_" + std::to_string(i)); }
  game::GameEntity& simpleCatalog() { return *gameContext().storeSimpleCatalogEntity(); }
  game::GameEntity& premiumCatalog() { return *gameContext().storePremiumCatalogEntity(); }

  static std::string record(const std::string& key) { return engine::Prefs::GetString(key); }
  static bool sold(game::GameEntity& e) { return e.storeItemSold().value; }
  static bool selected(game::GameEntity& e) { return e.storeItemSelected().value; }
  int money() { return player().playerMoney().value; }

  // Start-up and the frame that writes what it saved.
  void startStore() {
    start();
    frame();
    frame();
  }
  // The process again, on the same saved data.
  void restart() {
    systems.reset();
    game::Contexts::resetSharedInstance();
    log.clear();
    startStore();
  }
  void buySimple() {
    simpleCatalog().requestStoreTryPurchaseRandomStoreItem(true);
    frame();
  }
  void openPremiumPart() {
    premiumCatalog().requestStoreTryPurchaseRandomStoreItem(true);
    frame();
  }
  void tap(game::GameEntity& e) {
    e.requestStoreTrySelectStoreItem(true);
    frame();
  }
  // Counts lines equal to the whole text; a line that merely contains it is not counted, so the
  // colour tags from tagged() have to be included where the log has them.
  int count(const std::string& text) const {
    int n = 0;
    for (auto& m : log) n += m.text == text;
    return n;
  }
  std::string tagged(const std::string& text) const {
    return "<color=#FFFFFF>" + text + "</color>";
  }
};

}  // namespace gametest

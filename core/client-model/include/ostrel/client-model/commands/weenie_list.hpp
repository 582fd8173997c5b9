#pragma once

// The weenie list a world publishes: every object class its server can create, for the
// admin window's find-and-spawn search.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::client_model {

struct WeenieListEntry {
  std::string class_name;
  std::string name;
  // Lower-cased display name, a tab, lower-cased class name; `key_split` is the tab's place.
  std::string key;
  std::size_t key_split = 0;
  std::optional<std::uint32_t> item_type;
  std::optional<std::uint32_t> creature_type;
  std::optional<std::int32_t> level;
  std::optional<std::uint32_t> icon;
  std::uint32_t wcid = 0;
  std::uint32_t weenie_type = 0;
  // 0 creature, 1 item, 2 other object.
  std::uint8_t kind = 2;

  // "@create 12 5", "@ci 12" (an item into the pack).
  std::string spawn_line(std::uint32_t count, bool in_pack) const;
  // "@createnamed 12 1 Name".
  std::string spawn_named_line(std::uint32_t count, std::string_view name) const;
  // The category label ("Vendor", "Phyntos Wasp", "Melee weapon", "Portal").
  std::string about() const;

  friend bool operator==(const WeenieListEntry&, const WeenieListEntry&) = default;
};

// How well a lower-cased query matches a lower-cased display and class name: 0 the whole
// name, 1 its start, 2 the start of one of its words, 3 elsewhere; none when a query word
// matches neither the start of the class name nor a word start of the display name.
std::optional<std::uint8_t> name_rank(std::string_view name, std::string_view class_name,
                                      std::string_view query);

struct WeenieList {
  std::string world;
  std::vector<WeenieListEntry> weenies;

  // Fails with "not a weenie list" when the header is wrong; bad weenie lines are skipped.
  static std::expected<WeenieList, std::string> parse(std::string_view text);

  // The entry with this class id. Published lists are not always sorted by id, so lookups go
  // through an index built after parsing rather than a bisection of the file order.
  const WeenieListEntry* get(std::uint32_t wcid) const;

  // At most `limit` (rank, entry) pairs, best first. `filter`: 0 all, 1 creatures, 2 items,
  // 3 other objects. A query of digits matches class ids (0 equal, 1 starting with it).
  std::vector<std::pair<std::uint8_t, const WeenieListEntry*>> search_ranked(
      std::string_view query, std::uint8_t filter, std::size_t limit) const;

 private:
  std::unordered_map<std::uint32_t, std::size_t> by_wcid_;
};

}  // namespace ostrel::client_model

#include <algorithm>
#include <ostrel/client-contract/action_names.hpp>
#include <ostrel/client-contract/ascii.hpp>

#include <ostrel/primitives/name_index.hpp>

namespace ostrel::client_contract {

namespace {

std::optional<std::string_view> name_in(std::span<const ActionName> table, ActionId id) {
  const auto found = std::ranges::lower_bound(table, id, {}, &ActionName::id);
  if (found == table.end() || found->id != id) {
    return std::nullopt;
  }
  return found->name;
}

}  // namespace

std::optional<ActionId> action_for_enum_name(std::string_view name) {
  // Key-map texts look an action up per binding: an index of both tables, the game's rows
  // first, answers what a scan of the game table and then the client table would.
  static const auto kIndex = [] {
    primitives::NameIndex<ActionId> index;
    for (const auto table : {game_actions(), client_actions()}) {
      for (const ActionName& row : table) {
        index.add(row.name, row.id);
      }
    }
    return index;
  }();
  if (const ActionId* found = kIndex.find(name)) {
    return *found;
  }
  return parse_unsigned_decimal(name);
}

std::string enum_name_for_action(ActionId id) {
  if (const auto name = name_in(game_actions(), id)) {
    return std::string(*name);
  }
  if (const auto name = name_in(client_actions(), id)) {
    return std::string(*name);
  }
  return std::to_string(id);
}

}  // namespace ostrel::client_contract

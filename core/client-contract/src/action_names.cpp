#include <algorithm>
#include <ostrel/client-contract/action_names.hpp>
#include <ostrel/client-contract/ascii.hpp>

#include "action_rows.hpp"

namespace ostrel::client_contract {

namespace {

const ActionName& row(std::uint16_t index) {
  const auto game = game_actions();
  return index < game.size() ? game[index] : client_actions()[index - game.size()];
}

std::optional<std::string_view> name_in(std::span<const ActionName> table, ActionId id) {
  const auto found = std::ranges::lower_bound(table, id, {}, &ActionName::id);
  if (found == table.end() || found->id != id) {
    return std::nullopt;
  }
  return found->name;
}

}  // namespace

std::optional<ActionId> action_for_enum_name(std::string_view name) {
  // No name is repeated across the two tables, so one search of the name-ordered rows
  // answers what a scan of the game table and then the client table would.
  const auto rows = action_rows_by_name();
  const auto found =
      std::ranges::lower_bound(rows, name, {}, [](std::uint16_t index) { return row(index).name; });
  if (found != rows.end() && row(*found).name == name) {
    return row(*found).id;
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

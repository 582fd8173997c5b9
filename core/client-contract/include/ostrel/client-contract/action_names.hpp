#pragma once

// The numbers and names of the client's input actions. Key map files name actions by these
// names; an action without a name is written as its decimal number, so it reads back too.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::client_contract {

// An input action. Ids below 0x20000000 are the served game's own input action numbers; the
// client's additions start at 0x20000001.
using ActionId = std::uint32_t;

struct ActionName {
  ActionId id = 0;
  std::string_view name;
};

inline constexpr std::size_t kGameActionCount = 422;
inline constexpr std::size_t kClientActionCount = 107;

// The served game's actions (ids 0x0 to 0x1000013F), sorted by id.
std::span<const ActionName> game_actions();
// The client's additions (ids 0x20000001 to 0x2000006F), sorted by id.
std::span<const ActionName> client_actions();

// The action named exactly so (case matters), else the text read as a decimal u32 (an
// optional "+", then digits only, at most 4294967295); otherwise nothing.
std::optional<ActionId> action_for_enum_name(std::string_view name);

// The action's name, or its decimal digits when it has none.
std::string enum_name_for_action(ActionId id);

}  // namespace ostrel::client_contract

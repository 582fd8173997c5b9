#pragma once

#include <cstdint>
#include <span>

namespace ostrel::client_contract {

// Row numbers of game_actions() followed by client_actions(), in ascending byte order of the
// names; the name lookup searches it.
std::span<const std::uint16_t> action_rows_by_name();

}  // namespace ostrel::client_contract

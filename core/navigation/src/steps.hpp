#pragma once

// The single step of the searches: the eight directions in the order every expansion tries
// them, a step into a neighbouring column that no wall blocks (a diagonal needs both
// orthogonal steps too), and the extra cost of entering a gated place.

#include <ostrel/navigation/search.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace ostrel::navigation::detail {

inline constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kDirections{{
    {1, 0},
    {-1, 0},
    {0, 1},
    {0, -1},
    {1, 1},
    {1, -1},
    {-1, 1},
    {-1, -1},
}};

inline bool is_wall(const Gates& gates, PlaceId place) {
  return gates.of(place).kind == Gate::WALL;
}

// The place a step from (x, y) at height z into column (x + dx, y + dy) lands on, when it is
// not a wall; a diagonal also needs both orthogonal steps to land on places that are not walls.
inline std::optional<PlaceId> walk_into(const Region& region, const Gates& gates, std::int32_t x,
                                        std::int32_t y, float z, std::int32_t dx, std::int32_t dy,
                                        float up, float down) {
  const auto n = region.step_into(x + dx, y + dy, z, up, down);
  if (!n || is_wall(gates, *n)) {
    return std::nullopt;
  }
  if (dx != 0 && dy != 0) {
    const auto side_x = region.step_into(x + dx, y, z, up, down);
    const auto side_y = region.step_into(x, y + dy, z, up, down);
    if (!side_x || !side_y || is_wall(gates, *side_x) || is_wall(gates, *side_y)) {
      return std::nullopt;
    }
  }
  return n;
}

// The places of walk_into for the eight directions in their order, each orthogonal step taken
// once: a diagonal reuses the two straight steps beside it.
inline std::array<std::optional<PlaceId>, 8> walk_around(const Region& region, const Gates& gates,
                                                         std::int32_t x, std::int32_t y, float z,
                                                         float up, float down) {
  std::array<std::optional<PlaceId>, 8> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [dx, dy] = kDirections[i];
    const auto n = region.step_into(x + dx, y + dy, z, up, down);
    if (n && !is_wall(gates, *n)) {
      out[i] = n;
    }
  }
  for (std::size_t i = 4; i < 8; ++i) {
    const auto [dx, dy] = kDirections[i];
    // The straight steps (dx, 0) and (0, dy) are directions 0 or 1 and 2 or 3.
    const std::size_t side_x = dx > 0 ? 0 : 1;
    const std::size_t side_y = dy > 0 ? 2 : 3;
    if (!out[side_x] || !out[side_y]) {
      continue;
    }
    const auto n = region.step_into(x + dx, y + dy, z, up, down);
    if (n && !is_wall(gates, *n)) {
      out[i] = n;
    }
  }
  return out;
}

// A door area costs once, on entering it from outside it (or from another door, or the same
// door at another cost); a toll area costs once, whatever the tolls inside it.
inline float gate_cost(const Gates& gates, PlaceId from, PlaceId into) {
  const Gate g = gates.of(into);
  if (g.kind == Gate::DOOR) {
    const Gate f = gates.of(from);
    return f.kind == Gate::DOOR && f.door == g.door && f.cost == g.cost ? 0.0F : g.cost;
  }
  if (g.kind == Gate::TOLL) {
    return gates.of(from).kind == Gate::TOLL ? 0.0F : g.cost;
  }
  return 0.0F;
}

}  // namespace ostrel::navigation::detail

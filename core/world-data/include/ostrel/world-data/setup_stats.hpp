#pragma once

// What reading the collision geometry of setups met, counted for the diagnostics.

#include <cstdint>
#include <string>

namespace ostrel::world_data {

struct SetupPartStats {
  std::uint64_t setups = 0;
  std::uint64_t parts = 0;
  std::uint64_t parts_with_bsp = 0;
  std::uint64_t part_undecodable = 0;
  std::uint64_t no_placement_frame = 0;
  std::uint64_t placement_frame_65 = 0;
  std::uint64_t parts_always_2d = 0;
  std::uint64_t bsp_flag_disagrees = 0;
  // Damaged BSP trees: child references cut at conversion because they named no node of the
  // tree, or led back to a node on their own path (which would make every walk loop).
  std::uint64_t bsp_children_out_of_range = 0;
  std::uint64_t bsp_children_looping = 0;

  friend constexpr bool operator==(const SetupPartStats&, const SetupPartStats&) = default;
};

// Adds every counter of `more` to `total`.
void add_to(SetupPartStats& total, const SetupPartStats& more);

// "SetupPartStats { setups: 1, parts: 2, ... }".
void write_form(std::string& out, const SetupPartStats& stats);

}  // namespace ostrel::world_data

#pragma once

// What reading the collision geometry of setups met, counted for the diagnostics.

#include <cstdint>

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

  friend constexpr bool operator==(const SetupPartStats&, const SetupPartStats&) = default;
};

}  // namespace ostrel::world_data

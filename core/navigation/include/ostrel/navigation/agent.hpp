#pragma once

// The walking body every region, search and route is made for: its sizes, the heights at
// which its clearance is tested, the steps it climbs and drops, the grid spacing regions are
// sampled on and the costs it pays. One record per navigation world, copied into every region
// under construction; it never changes once the world exists. The defaults are the values the
// travel planner gives it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrel::navigation {

// One or two heights above a floor.
struct TestHeights {
  std::array<float, 2> heights{};
  std::size_t count = 0;

  std::span<const float> values() const { return std::span<const float>(heights).first(count); }
};

struct Agent {
  float radius = 0.48F;
  float low_probe = 0.475F;
  float head_height = 1.35F;
  float gap_step = 0.6F;
  // Set by the planner; nothing here reads it.
  float snap_reach = 1.5F;
  float cell_size = 0.25F;
  float margin = 0.07F;
  float probe_step = 0.6F;
  float step_up = 0.6F;
  float step_down = 0.6F;
  float door_cost = 4.0F;
  float blocker_cost = 30.0F;
  float deep_factor = 1.0F;
  std::uint32_t window_margin = 1;
  std::uint32_t window_blocks = 5;
  bool use_objects = true;
  bool wade = true;

  // The heights at which a body standing on a floor is tested, from base height h: h plus the
  // low probe, and the head height after it unless the first already reaches it.
  TestHeights test_heights(float base) const;
  // radius + margin: how far a solid must stay from a probe point.
  float clearance() const { return radius + margin; }
  // radius + margin + head_height: the room a body needs under the floor above.
  float headroom() const { return (radius + margin) + head_height; }
};

}  // namespace ostrel::navigation

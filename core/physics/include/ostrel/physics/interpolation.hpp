#pragma once

// Smoothing of the server's corrections of a remote object's position: the object is steered
// towards queued positions over a few quanta and only jumps (blips) when it falls behind.

#include <ostrel/physics/geometry.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::physics {

struct InterpolationNode {
  enum class Kind : std::uint8_t { Position };
  Position position;
  Kind kind = Kind::Position;
};

class InterpolationManager {
 public:
  static constexpr std::size_t kMaxNodes = 20;
  static constexpr float kNoDistance = 999999.0F;
  // Closer than this to a node counts as there.
  static constexpr float kArrived = 0.05F;

  // What interpolate_to asks of the caller.
  static constexpr std::uint32_t kBlipNow = 0;
  static constexpr std::uint32_t kAlreadyThere = 1;
  static constexpr std::uint32_t kQueued = 2;

  std::vector<InterpolationNode> nodes;
  std::optional<float> max_speed;
  double progress_time = 0.0;
  std::optional<Position> blip_position;
  std::uint32_t frame_counter = 0;
  float start_distance = kNoDistance;
  std::uint32_t fail_counter = 0;
  bool keep_heading = false;

  std::uint32_t interpolate_to(const Position& current, const Position& target, bool keep_heading,
                               float blip_distance);
  // Replaces the offset frame with the step towards the head node.
  void adjust_offset(const Position& current, bool in_contact, Frame& offset, bool sticky,
                     double quantum);
  void node_completed(const Position& current, bool success);
  // Where to blip the object, when it has fallen too far behind.
  std::optional<Position> use_time(const Position& current) const;
  // Back to the start values.
  void reset() { *this = InterpolationManager{}; }

 private:
  void drop_head(const Position& current);
};

}  // namespace ostrel::physics

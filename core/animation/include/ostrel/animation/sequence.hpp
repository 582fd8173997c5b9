#pragma once

// An object's animation sequence: the link animations still to play once, followed by the
// looping animations of its current cycle. Each step advances the frame number through the
// current animation at its framerate (backwards for a negative rate or a negative step),
// crosses into the next or previous animation at an end, wraps within the looping part,
// moves the caller's frame by the root motion and the sequence's velocity and turn rate, and
// collects the hooks of the frames it passes. Played-out links are dropped from the front.

#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/animation/hook.hpp>
#include <ostrel/animation/records.hpp>
#include <ostrel/primitives/frame.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::animation {

// The one tolerance of the animation (bits 0x3951B717).
inline constexpr float kAnimEpsilon = 0.0002F;

// One animation of the list, its frame bounds already clamped to the animation.
struct AnimSequenceNode {
  Shared<AnimationData> anim;
  DataId anim_id;
  float framerate = 0.0F;
  std::int32_t low_frame = 0;
  std::int32_t high_frame = 0;

  // Where playing starts: the low frame going forwards, just below the end of the high
  // frame going backwards.
  double starting_frame() const;
  // The other bound.
  double ending_frame() const;
};

// Which two frames to blend between steps, and how far from the first toward the second.
struct Between {
  std::size_t from_node = 0;
  std::int32_t from_frame = 0;
  std::size_t to_node = 0;
  std::int32_t to_frame = 0;
  float t = 0.0F;
  friend constexpr bool operator==(const Between&, const Between&) = default;
};

class Sequence {
 public:
  // The node the looping part starts at; after each append, the last node.
  std::optional<std::size_t> loop_start;
  // The node playing; none for an empty list or a non-looping list played out.
  std::optional<std::size_t> current;
  std::vector<AnimSequenceNode> animations;
  // The pose when nothing plays.
  std::optional<AnimFrame> placement_frame;
  // The position in the current node, in frames (frame k occupies [k, k + 1)).
  double frame_number = 0.0;
  Vec3 velocity;  // units per second in the object's frame
  Vec3 omega;     // radians per second
  std::uint32_t placement_id = 0;
  bool hooks_enabled = true;

  // Appends one node, clamping its frames to the animation; an id of 0 or an animation the
  // assets lack is skipped.
  void append_animation(const AnimData& anim, const AnimAssets& assets);
  // Advances by dt seconds, moving `frame` (when given) by the root motion and appending the
  // hooks of the frames passed.
  void update(double dt, Frame* frame, std::vector<AnimHook>& hooks);
  // The frames to blend dt seconds after the current moment; changes nothing.
  std::optional<Between> between(double dt) const;
  // The current animation frame, or the placement frame when nothing plays; null for none.
  const AnimFrame* get_curr_animframe() const;

  void clear_animations();
  void clear();
  void remove_cyclic_anims();
  bool remove_one_link_animation();
  void multiply_cyclic_animation_fr(float factor);

 private:
  std::optional<std::size_t> next_of(std::size_t index) const;
};

namespace frame {
// The inverse of combine: the frame f with combine(f, b) equal to a.
Frame subtract1(const Frame& a, const Frame& b);
}  // namespace frame

namespace seq::between {
// Interpolates two part frames; frames far apart or turned far apart answer the first.
Frame blend(const Frame& a, const Frame& b, float t);
}  // namespace seq::between

}  // namespace ostrel::animation

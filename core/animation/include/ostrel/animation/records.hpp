#pragma once

// The animation's own records of the game data: setups, motion tables and animations, as
// the motion driver reads them. They are built once from the decoded records, shared by
// reference count and never changed afterwards.

#include <ostrel/animation/command.hpp>
#include <ostrel/animation/hook.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/shape.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ostrel::animation {

using primitives::CylSphere;
using primitives::Sphere;

// One frame of an animation, or a setup's placement: a frame per part, relative to the
// object's own frame, and the hooks of the frame.
struct AnimFrame {
  std::vector<Frame> frames;
  std::vector<AnimHook> hooks;
  friend bool operator==(const AnimFrame&, const AnimFrame&) = default;
};

// One animation reference: which frames of which animation play at which rate (frames per
// second, negative plays backwards; a negative high frame means the last).
struct AnimData {
  DataId anim_id;
  std::int32_t low_frame = 0;
  std::int32_t high_frame = 0;
  float framerate = 0.0F;
  friend constexpr bool operator==(const AnimData&, const AnimData&) = default;
};

struct MotionData {
  std::vector<AnimData> anims;
  std::optional<Vec3> velocity;
  std::optional<Vec3> omega;
  std::uint8_t bitfield = 0;
  friend bool operator==(const MotionData&, const MotionData&) = default;
};

// Keys are (style index << 16) | motion index, in the final numbering.
struct MotionTableData {
  std::map<std::uint32_t, MotionCommand> style_defaults;
  std::map<std::uint32_t, MotionData> cycles;
  std::map<std::uint32_t, MotionData> modifiers;
  // Link key to the motions of the link, each keyed by its full command.
  std::map<std::uint32_t, std::map<std::uint32_t, MotionData>> links;
  MotionCommand default_style;
  friend bool operator==(const MotionTableData&, const MotionTableData&) = default;
};

struct AnimationData {
  std::vector<AnimFrame> part_frames;
  // The object's own displacement at each frame, when the animation has it.
  std::optional<std::vector<Frame>> pos_frames;
  std::uint32_t num_frames = 0;
  std::uint32_t num_parts = 0;
  bool has_hooks = false;
  friend bool operator==(const AnimationData&, const AnimationData&) = default;
};

// A setup's holding location or connection point: the part it hangs on and where.
struct LocationEntry {
  std::uint32_t part_id = 0;
  Frame frame;
  friend constexpr bool operator==(const LocationEntry&, const LocationEntry&) = default;
};

struct LightInfo {
  Frame frame;
  std::uint32_t color_argb = 0;
  float intensity = 0.0F;
  float falloff = 0.0F;
  float cone_angle = 0.0F;
  friend constexpr bool operator==(const LightInfo&, const LightInfo&) = default;
};

struct SetupData {
  std::vector<DataId> parts;
  std::vector<Sphere> spheres;
  std::vector<CylSphere> cylspheres;
  std::optional<std::vector<std::uint32_t>> parent_index;
  std::optional<std::vector<Vec3>> default_scale;
  std::map<std::uint32_t, AnimFrame> placement_frames;
  Sphere sorting_sphere;
  Sphere selection_sphere;
  std::map<std::uint32_t, LightInfo> lights;
  std::map<std::uint32_t, LocationEntry> holding_locations;
  std::map<std::uint32_t, LocationEntry> connection_points;
  float height = 0.0F;
  float radius = 0.0F;
  float step_up_height = 0.0F;
  float step_down_height = 0.0F;
  bool allow_free_heading = false;
  bool has_physics_bsp = false;
  // Absent where the data says 0.
  std::optional<DataId> default_anim_id;
  std::optional<DataId> default_script_id;
  std::optional<DataId> default_mtable_id;
  std::optional<DataId> default_stable_id;
  std::optional<DataId> default_phstable_id;
  friend bool operator==(const SetupData&, const SetupData&) = default;
};

}  // namespace ostrel::animation

#pragma once

// One simulated body of the collision world with its state flags, ground contact, motion and
// one-quantum integration, and the entry test of house barriers.

#include <ostrel/physics/geometry.hpp>
#include <ostrel/physics/land.hpp>
#include <ostrel/primitives/motion.hpp>
#include <ostrel/primitives/time.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ostrel::physics {

using primitives::LocalTime;

// The physics state word. Its diagnostic form is PhysicsState(<raw number>).
struct PhysicsState {
  std::uint32_t bits = 0;

  constexpr bool has(std::uint32_t flag) const { return (bits & flag) != 0; }
  friend constexpr bool operator==(const PhysicsState&, const PhysicsState&) = default;
};

void write_form(std::string& out, const PhysicsState& state);

inline constexpr std::uint32_t STATIC_PS = 0x1;
inline constexpr std::uint32_t ETHEREAL_PS = 0x4;
inline constexpr std::uint32_t REPORT_COLLISIONS_PS = 0x8;
inline constexpr std::uint32_t IGNORE_COLLISIONS_PS = 0x10;
inline constexpr std::uint32_t NODRAW_PS = 0x20;
inline constexpr std::uint32_t MISSILE_PS = 0x40;
inline constexpr std::uint32_t ALIGN_PATH_PS = 0x100;
inline constexpr std::uint32_t PATH_CLIPPED_PS = 0x200;
inline constexpr std::uint32_t GRAVITY_PS = 0x400;
inline constexpr std::uint32_t LIGHTING_ON_PS = 0x800;
inline constexpr std::uint32_t PARTICLE_EMITTER_PS = 0x1000;
inline constexpr std::uint32_t HIDDEN_PS = 0x4000;
inline constexpr std::uint32_t HAS_PHYSICS_BSP_PS = 0x10000;
inline constexpr std::uint32_t INELASTIC_PS = 0x20000;
inline constexpr std::uint32_t REPORT_COLLISIONS_AS_ENVIRONMENT_PS = 0x200000;
inline constexpr std::uint32_t EDGE_SLIDE_PS = 0x400000;
inline constexpr std::uint32_t SLEDDING_PS = 0x800000;
inline constexpr std::uint32_t FROZEN_PS = 0x1000000;

// The transient state bits.
inline constexpr std::uint32_t CONTACT_TS = 0x1;
inline constexpr std::uint32_t ON_WALKABLE_TS = 0x2;
inline constexpr std::uint32_t SLIDING_TS = 0x4;
inline constexpr std::uint32_t WATER_CONTACT_TS = 0x8;
inline constexpr std::uint32_t STATIONARY_FALL_TS = 0x10;
inline constexpr std::uint32_t STATIONARY_STOP_TS = 0x20;
inline constexpr std::uint32_t STATIONARY_STUCK_TS = 0x40;
inline constexpr std::uint32_t ACTIVE_TS = 0x80;
inline constexpr std::uint32_t CHECK_ETHEREAL_TS = 0x100;

// A new body's state: gravity, lighting, collision reports and edge sliding.
inline constexpr std::uint32_t kNewObjectState =
    GRAVITY_PS | LIGHTING_ON_PS | REPORT_COLLISIONS_PS | EDGE_SLIDE_PS;

inline constexpr float kGravity = -9.8F;
// Speeds are held to this length; 2500 is its square.
inline constexpr float kMaxVelocity = 50.0F;
inline constexpr float kMaxVelocitySquared = 2500.0F;

// What a body's motion source is handed before and after its move.
struct PhysicsSnapshot {
  Position position;
  std::uint32_t object_id = 0;
  Vec3 velocity;
  Vec3 cached_velocity;
  float radius = 0.0F;
  float height = 0.0F;
  bool in_cell = false;
  bool contact = false;
  // CONTACT_TS and ON_WALKABLE_TS both.
  bool standing = false;
  bool gravity = false;

  friend bool operator==(const PhysicsSnapshot&, const PhysicsSnapshot&) = default;
};

using MotionSource = primitives::MotionSource<PhysicsSnapshot, Frame>;

// An object's entry restrictions (house barriers) and kind flags.
struct WeenieRestrictions {
  // The barrier applies only when mode is 1 and owner is not 0.
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  // Describe the object when it is the one moving.
  std::uint32_t member_flags = 0;
  std::uint32_t member_id = 0;
  // 2 is open to everyone; otherwise a mask against a mover's member flags.
  std::uint32_t access = 0;
  std::uint32_t access_id = 0;
  std::set<std::uint32_t> guests;
  bool open = false;
  // The kind flags, in order.
  bool creature = false;
  bool player = false;
  bool player_killer = false;
  bool player_killer_lite = false;
  bool impenetrable = false;
  bool exempt_from_cell_restrictions = false;
  // Objects placed without a transition: hooked items, items of a looked-up class, corpses.
  bool hook_item = false;
  bool class_item = false;
  bool corpse = false;

  bool can_move_into(std::uint32_t mover_id, const WeenieRestrictions* mover) const;

  friend bool operator==(const WeenieRestrictions&, const WeenieRestrictions&) = default;
};

struct ShadowCell {
  std::uint32_t cell_id = 0;
  bool present = false;

  friend bool operator==(const ShadowCell&, const ShadowCell&) = default;
};

// What set_state reports for each drawn flag: unchanged, or its new value.
struct StateChanges {
  std::optional<bool> lighting;
  std::optional<bool> nodraw;
  std::optional<bool> hidden;
};

struct PhysicsObj {
  std::uint32_t id = 0;
  SharedSetupGeometry setup;
  Position position;
  std::optional<std::uint32_t> cell;
  std::vector<ShadowCell> shadow_cells;
  PhysicsState state;
  std::uint32_t transient_state = 0;
  LocalTime update_time;
  Vec3 velocity;
  Vec3 acceleration;
  Vec3 omega;
  float elasticity = 0.05F;
  float friction = 0.95F;
  float scale = 1.0F;
  Plane contact_plane;
  std::uint32_t contact_plane_cell_id = 0;
  Vec3 sliding_normal;
  Vec3 cached_velocity;
  Vec3 player_vector{0.0F, 0.0F, 1.0F};
  float player_distance = std::numeric_limits<float>::max();
  std::unique_ptr<MotionSource> motion;
  std::shared_ptr<const std::vector<Frame>> part_frames;
  std::optional<WeenieRestrictions> weenie_restrictions;
  std::uint32_t placement_count = 0;
  bool velocity_changed = false;
  bool colliding_with_environment = false;

  static PhysicsObj make(std::uint32_t id, SharedSetupGeometry setup, bool movable,
                         LocalTime update_time);

  bool has_transient(std::uint32_t bit) const { return (transient_state & bit) != 0; }
  void set_transient(std::uint32_t bit, bool on) {
    transient_state = on ? (transient_state | bit) : (transient_state & ~bit);
  }

  void set_motion(std::unique_ptr<MotionSource> source);
  void set_frame(const Frame& frame);
  void store_position(const Position& position);
  void set_heading(float degrees);
  StateChanges set_state(PhysicsState new_state);
  void set_local_velocity(const Vec3& local, LocalTime now);
  // The velocity store: held to length 50, replaced only when it moved by 0.0002 or more.
  void store_velocity(const Vec3& v);
  void set_on_walkable(bool on);
  // Acceleration from contact, sledding and gravity.
  void recompute_acceleration();
  PhysicsSnapshot snapshot() const;
  void sync_motion_physics_state();
  void calc_friction(double quantum, float speed_squared);
  void update_physics_internal(Frame& frame, double quantum);
};

// The frame fix: an invalid frame whose rotation (but not origin) has a NaN keeps a zero
// rotation; every other frame is kept as it is.
Frame fixed_frame(const Frame& frame);

}  // namespace ostrel::physics

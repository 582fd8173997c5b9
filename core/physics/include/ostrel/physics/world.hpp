#pragma once

// The collision world of one player character: it owns every body, indexes them by server
// object id, keeps per cell the bodies standing in it and those reaching into it, steps the
// bodies through swept moves each frame, places and moves them when the server says so,
// sweeps spheres for the camera and line of sight, finds melee hits and reports collisions
// as notices. Main thread only.
//
// The clock is the client's own (LocalTime): the frame time the owner passes to use_time.

#include <ostrel/physics/collision.hpp>
#include <ostrel/physics/interpolation.hpp>
#include <ostrel/physics/position_math.hpp>
#include <ostrel/physics/transition.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::physics {

// The per-cell lists of the world: bodies in the cell, bodies reaching into it, and the
// object whose restrictions guard entry.
using CellRuntime = CellObjects;

// One event of a step for the owner.
struct PhysicsNotice {
  enum class Kind : std::uint8_t {
    // The tracked player was stepped.
    PlayerStepped = 0,
    // A reporting mover hit another object.
    ObjectCollision = 1,
    // The first such hit of a missile.
    MissileCollision = 2,
    // A hit on the environment or on an object that counts as environment.
    EnvironmentCollision = 3,
    // Entry into a restricted cell was refused.
    EntryRefused = 5,
  };
  Kind kind = Kind::PlayerStepped;
  bool had_contact = false;
  std::uint32_t mover_id = 0;
  // The other object (kinds 1 and 2) or the restricting object (kind 5).
  std::uint32_t other_id = 0;
  // The relative velocity (kinds 1 and 2) or the mover's velocity (kind 3).
  Vec3 velocity;
  // Kind 5: min(0.1 times the mover's speed, 1).
  float strength = 0.0F;

  friend bool operator==(const PhysicsNotice&, const PhysicsNotice&) = default;
};

struct MoveOutcome {
  // 0 placed (forced, or not in a cell), 1 nothing done, 2 interpolated or lost, 3 placed
  // directly (far from the player).
  std::uint32_t outcome = 0;
  bool in_cell = false;

  friend bool operator==(const MoveOutcome&, const MoveOutcome&) = default;
};

struct AdjustedPosition {
  Position position;
  bool found = false;
  std::uint32_t cell_id = 0;
};

struct AttackHit {
  std::uint32_t part_index = 0;
  std::uint32_t target_id = 0;
  std::uint32_t hit_location = 0;

  friend bool operator==(const AttackHit&, const AttackHit&) = default;
};

struct AttackReport {
  std::uint32_t attacker_id = 0;
  bool attacker_is_player = false;
  bool attacker_flag = false;

  friend bool operator==(const AttackReport&, const AttackReport&) = default;
};

// What resolve_cell_and_place answers.
inline constexpr std::uint32_t kPlaced = 0;
inline constexpr std::uint32_t kPlacementFailed = 2;
inline constexpr std::uint32_t kNoCell = 3;

// Objects farther than this from the player may stop being stepped.
inline constexpr float kActivationDistance = 96.0F;
// The least time between two stepping frames: 1/30 s less 0.002 s.
inline constexpr double kMinFrameTime = 0.03133333333333333;
inline constexpr double kMaxQuantum = 0.2;
inline constexpr double kMinQuantum = 1.0 / 30.0;
inline constexpr double kMaxCatchUp = 2.0;
inline constexpr double kLeastElapsed = 0.0002;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(std::shared_ptr<const LandSource> land);

  PhysHandle create(std::uint32_t object_id, SharedSetupGeometry setup, bool movable);
  PhysicsObj* get_mut(PhysHandle handle) { return objects_.get(handle); }
  const PhysicsObj* get(PhysHandle handle) const { return objects_.get(handle); }
  std::optional<PhysHandle> by_object_id(std::uint32_t id) const;
  bool set_object_id(PhysHandle handle, std::uint32_t new_id);

  bool enter_world(PhysHandle handle, const Position& position);
  bool set_position(PhysHandle handle, const Position& position);
  MoveOutcome move_or_teleport(PhysHandle handle, const Position& position, bool forced,
                               bool interpolate);

  void enter_cell(PhysHandle handle, std::uint32_t cell_id);
  void leave_cell(PhysHandle handle);
  void goto_lost_cell(PhysHandle handle, const Position& position);
  void calc_cross_cells(PhysHandle handle);
  void calc_cross_cells_static(PhysHandle handle);
  void remove_shadows_from_cells(PhysHandle handle);

  void set_cell_restriction(std::uint32_t cell_id, std::uint32_t restricting_object);
  void set_weenie_restrictions(PhysHandle handle, std::optional<WeenieRestrictions> restrictions);
  // 0 done, 1 the object overlaps another and stays ethereal, 2 no such object.
  std::uint32_t set_ethereal(PhysHandle handle, bool on);

  void update_object(PhysHandle handle, LocalTime now);
  bool use_time(LocalTime now);
  std::vector<PhysicsNotice> drain_notices();

  std::optional<AdjustedPosition> adjust_position(const Position& position,
                                                  const Vec3& local_point) const;
  std::uint32_t resolve_cell_and_place(PhysHandle handle, const Position& position);

  std::optional<Transition> sweep_sphere(PhysHandle mover, std::uint32_t object_flags,
                                         const Sphere& sphere, std::uint32_t start_cell,
                                         const Frame& start_frame, const Position& end);
  std::vector<AttackHit> attack(PhysHandle attacker, const detect::AttackCone& cone) const;
  std::uint32_t report_attacks(PhysHandle attacker, std::optional<PhysHandle> player,
                               std::span<const AttackHit> hits,
                               std::vector<AttackReport>& out) const;

  void destroy(PhysHandle handle);
  void destroy_all(std::span<const PhysHandle> handles);

  // The tracked player and whether far objects stop being stepped.
  std::optional<PhysHandle> player;
  bool deactivate_far_objects = true;

  void set_restriction_host(std::shared_ptr<const EntryRestrictionHost> host) {
    restriction_host_ = std::move(host);
  }
  std::uint64_t ethereal_refusals() const { return ethereal_refusals_; }
  LocalTime last_step_time() const { return last_step_time_; }
  const CellMap& cells() const { return cells_; }
  // The landblocks, cells and buildings this world collides with.
  const std::shared_ptr<const LandSource>& land() const { return land_; }
  const Arena<PhysicsObj>& objects() const { return objects_; }
  TransitionPool& transitions() { return pool_; }
  const InsertNesting& insert_nesting() const { return nesting_; }
  InterpolationManager* interpolation(PhysHandle handle);

 private:
  enum class Request : std::uint8_t { Move, Placement };

  TransitionCtx context(std::optional<PhysHandle> mover) const;
  // The object's flags, spheres and object info of a transition (the first four steps).
  void prepare(Transition& t, PhysHandle handle, const PhysicsObj& o, bool move) const;
  std::optional<Transition> run_transition(PhysHandle handle, Request request,
                                           const Position& start, std::uint32_t cell,
                                           const Position& end);
  void update_object_internal(PhysHandle handle, double quantum, LocalTime now);
  void set_position_internal(PhysHandle handle, const Transition& t);
  void position_use_time(PhysHandle handle);
  void reset_interpolation(PhysHandle handle);
  bool ethereal_check_for_collisions(PhysHandle handle);
  bool check_collision(PhysHandle other, PhysHandle self);
  bool add_particle_shadow(PhysHandle handle);
  void store_shadow_set(PhysHandle handle, const CellArray& cells);
  void push_missile_clear(PhysicsObj& o);

  std::shared_ptr<const LandSource> land_;
  Arena<PhysicsObj> objects_;
  LongHash<PhysHandle> by_id_{kObjectIndexBuckets};
  TransitionPool pool_;
  std::vector<PhysicsNotice> notices_;
  CellMap cells_;
  LocalTime last_step_time_{0.0};
  double physics_time_ = -1.0;
  std::map<PhysHandle, InterpolationManager> interpolation_;
  std::shared_ptr<const EntryRestrictionHost> restriction_host_;
  std::uint64_t ethereal_refusals_ = 0;
  mutable InsertNesting nesting_;
};

// The velocity a move achieved: the displacement across landblocks over the quantum.
Vec3 achieved_velocity(const Position& from, const Position& to, double quantum);

}  // namespace ostrel::physics

#pragma once

// The state one swept move of one object carries: what the move touched, the cells its
// spheres reach, the spheres in their several coordinate forms with the positions of the
// move, and the moving object's flags; the view of the world a move may read; and the pool
// that reuses these large records.

#include <ostrel/physics/cell.hpp>
#include <ostrel/physics/geometry.hpp>
#include <ostrel/physics/land_source.hpp>
#include <ostrel/physics/object.hpp>
#include <ostrel/physics/store.hpp>
#include <ostrel/physics/transition_state.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ostrel::physics {

// Constants every transition carries.
inline constexpr float kStepLengthFactor = 1.0F;
inline constexpr float kPlacementScatterNear = 0.48F;
inline constexpr float kPlacementScatterFar = 1.0F;

// The moving object's flags.
inline constexpr std::uint32_t CONTACT_OI = 0x1;
inline constexpr std::uint32_t ON_WALKABLE_OI = 0x2;
inline constexpr std::uint32_t IS_VIEWER_OI = 0x4;
inline constexpr std::uint32_t PATH_CLIPPED_OI = 0x8;
inline constexpr std::uint32_t FREE_ROTATE_OI = 0x10;
inline constexpr std::uint32_t PERFECT_CLIP_OI = 0x40;
inline constexpr std::uint32_t IMPENETRABLE_OI = 0x80;
inline constexpr std::uint32_t PLAYER_OI = 0x100;
inline constexpr std::uint32_t EDGE_SLIDE_OI = 0x200;
inline constexpr std::uint32_t PK_OI = 0x800;
inline constexpr std::uint32_t PK_LITE_OI = 0x1000;

// What a move touched; the world reads it after the move.
struct CollisionInfo {
  std::vector<std::pair<PhysHandle, TransitionState>> collide_objects;
  std::optional<std::uint32_t> restriction_object;
  Plane last_known_contact_plane;
  Plane contact_plane;
  std::optional<PhysHandle> last_collided_object;
  std::uint32_t last_known_contact_plane_cell_id = 0;
  std::uint32_t contact_plane_cell_id = 0;
  Vec3 sliding_normal;
  Vec3 collision_normal;
  std::uint32_t frames_stationary_fall = 0;
  bool last_known_contact_plane_valid = false;
  bool last_known_contact_plane_is_water = false;
  bool contact_plane_valid = false;
  bool contact_plane_is_water = false;
  bool sliding_normal_valid = false;
  bool collision_normal_valid = false;
  bool collided_with_environment = false;

  // Normalised, or zero when shorter than 0.0002.
  void set_collision_normal(const Vec3& normal);
  void set_contact_plane(const Plane& plane, std::uint32_t cell_id, bool is_water);
  // Records another object once, in the order first met; a state other than Ok also makes
  // it the last collided object.
  void add_object(PhysHandle handle, TransitionState state);
};

enum class InsertMode : std::uint8_t { Move = 0, Placement = 1, InitialPlacement = 2 };

// The moving spheres and the positions of the move.
struct SpherePath {
  std::optional<Polygon> walkable;
  std::optional<std::uint32_t> begin_cell;
  std::optional<std::uint32_t> curr_cell;
  std::optional<std::uint32_t> check_cell;
  std::optional<std::uint32_t> backup_cell;
  std::uint32_t sphere_count = 0;
  std::array<Sphere, 2> local_sphere{};
  std::array<Sphere, 2> global_sphere{};
  std::array<Sphere, 2> localspace_sphere{};
  std::array<Vec3, 2> localspace_curr_center{};
  Position localspace_pos;
  std::array<Vec3, 2> global_curr_center{};
  Position end_pos;
  Position curr_pos;
  Position check_pos;
  Position backup_check_pos;
  Sphere walkable_check_pos;
  Position walkable_pos;
  std::optional<Position> begin_pos;
  Vec3 local_low_point;
  Vec3 global_low_point;
  Vec3 localspace_low_point;
  Vec3 localspace_z;
  Vec3 global_offset;
  Vec3 step_up_normal;
  float step_down_amount = 0.0F;
  float walk_fraction = 1.0F;
  Vec3 walkable_up{0.0F, 0.0F, 1.0F};
  float walkable_scale = 1.0F;
  float walkable_min_z = kLandingZ;
  Vec3 deferred_normal;
  float landblock_length = primitives::kLandblockSize;
  bool cell_array_valid = false;
  bool step_up = false;
  bool step_down = false;
  bool check_walkable = false;
  bool collide = false;
  bool ethereal_obstruction = false;
  bool touches_interior_cell = false;
  bool building_check = false;
  bool placement_may_slide = true;
  bool deferred_step_up = false;
  bool deferred_hit = false;
  InsertMode insert_mode = InsertMode::Move;

  void init() { *this = SpherePath{}; }
  // At most two spheres, scaled; the low point is the bottom of the first.
  void init_sphere(std::span<const Sphere> spheres, float scale);
  void set_walkable(const Sphere& sphere, const Polygon& polygon, const Vec3& up,
                    const Position& position, float scale);
  void restore_check_pos();
  void add_offset_to_check_pos(const Vec3& offset);
  void cache_global_sphere(const std::optional<Vec3>& offset);
  void cache_global_curr_center();
  void cache_localspace_sphere(const Position& position, float scale);
};

// The moving object.
struct ObjectInfo {
  std::optional<PhysHandle> object;
  std::uint32_t state = 0;
  float scale = 1.0F;
  float step_up_height = 0.0F;
  float step_down_height = 0.0F;
  std::uint32_t target_id = 0;
  bool ethereal = false;
  bool may_step_down = false;
  bool stop_velocity = false;

  bool has(std::uint32_t flag) const { return (state & flag) != 0; }
};

struct Transition {
  CollisionInfo collision_info;
  CellArray cell_array;
  SpherePath sphere_path;
  ObjectInfo object_info;

  // Every part back to its start values.
  void reset() { *this = Transition{}; }
};

// The objects a cell holds and the object whose restrictions govern entry into it.
struct CellObjects {
  std::vector<PhysHandle> objects;
  std::vector<PhysHandle> shadows;
  std::optional<std::uint32_t> restriction_object;
};

using CellMap = std::map<std::uint32_t, CellObjects>;

// Answers, in place of the restricting object's own restrictions, whether an object may
// enter a restricted cell.
class EntryRestrictionHost {
 public:
  virtual ~EntryRestrictionHost() = default;
  virtual bool may_enter(std::uint32_t restriction_object_id, std::uint32_t mover_id) const = 0;
};

// How deeply the inserts of one move nest (a step up steps down and inserts, a placement
// re-inserts, the walkable probe inserts once), and the deepest seen.
struct InsertNesting {
  std::uint32_t depth = 0;
  std::uint32_t deepest = 0;
};

// What a transition may read of the world, built for each move.
struct TransitionCtx {
  const LandSource* land = nullptr;
  const Arena<PhysicsObj>* objects = nullptr;
  const LongHash<PhysHandle>* id_index = nullptr;
  const CellMap* cells = nullptr;
  std::optional<PhysHandle> mover;
  const EntryRestrictionHost* restriction_host = nullptr;
  // Counted when present; debug builds stop when the nesting passes the pool's ten.
  InsertNesting* nesting = nullptr;

  // The live object with that server id.
  const PhysicsObj* get_object_a(std::uint32_t object_id) const;
  // Whether the cell has a restriction entry, and its object id.
  std::pair<bool, std::uint32_t> restriction_obj(std::uint32_t cell_id) const;
};

class TransitionPool {
 public:
  static constexpr std::size_t kMaxInUse = 10;

  // The next transition's index, reset to its start values; none with ten in use.
  std::optional<std::size_t> make();
  // Moves the transition out, leaving one with the start values.
  Transition take(std::size_t index);
  void put(std::size_t index, Transition transition);
  // Gives the last index back.
  void release();

  std::size_t in_use() const { return in_use_; }
  std::size_t highest_in_use() const { return highest_; }

 private:
  std::vector<Transition> transitions_;
  std::size_t in_use_ = 0;
  std::size_t highest_ = 0;
};

}  // namespace ostrel::physics

#pragma once

// The swept-sphere move of one object: the tests one step makes of every cell its spheres
// touch (land, interior trees, buildings, other objects and their cylinders), the walking
// rules (stepping up and down, the walkable probe, sliding along edges, cliffs and
// precipices), and the search that cuts a move into steps and inserts the spheres at each,
// or places an object where it fits.
//
// Single precision throughout unless a step says double; build with -ffp-contract=off.

#include <ostrel/physics/transition.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::physics {

// A step plan or a placement ring is refused beyond this many steps or samples: a tiny
// radius would otherwise turn one move into millions of inserts.
inline constexpr std::uint32_t kMaxSteps = 10000;
inline constexpr std::uint32_t kMaxScatterSamples = 10000;
inline constexpr float kDefaultStepHeight = 0.04F;
inline constexpr float kLeastWalkFraction = -0.1F;

// One cell handed to the tests.
TransitionState cell_find_collisions(const TransitionCtx& ctx, Transition& t, const CellInfo& cell);
TransitionState check_entry_restrictions(const TransitionCtx& ctx, Transition& t,
                                         const CellInfo& cell);
TransitionState land_find_env_collisions(const TransitionCtx& ctx, Transition& t, const Cell& cell);
TransitionState env_find_env_collisions(const TransitionCtx& ctx, Transition& t, const Cell& cell);
TransitionState sort_cell_find_collisions(const TransitionCtx& ctx, Transition& t, CellId cell);
TransitionState cell_find_obj_collisions(const TransitionCtx& ctx, Transition& t, CellId cell);

// The ground test of one plane.
TransitionState validate_walkable(Transition& t, const Sphere& sphere, const Plane& plane,
                                  bool is_water, std::uint32_t cell_id, float water_depth);

// Another object, by its state, shape, position and scale.
TransitionState find_obj_collisions_geom(const TransitionCtx& ctx, Transition& t, PhysHandle other,
                                         const PhysicsObj& object);
TransitionState object_geometry(const TransitionCtx& ctx, Transition& t, PhysicsState state,
                                const SetupGeometry& setup, const std::vector<Frame>* part_frames,
                                const Position& position, bool is_creature, float scale);
TransitionState part_find_obj_collisions_counted(const TransitionCtx& ctx, Transition& t,
                                                 const PhysicsPart& part, float scale);

// A tree in the local space last cached.
TransitionState bsp_find_collisions_on(const TransitionCtx& ctx, Transition& t, const BspTree& tree,
                                       float scale);
TransitionState bsp_placement_insert(Transition& t, const BspTree& tree);
TransitionState bsp_collide_with_pt(Transition& t, const BspTree& tree, const Polygon* hit,
                                    float scale);

// Another object's sphere in the check cell's coordinates.
TransitionState sphere_intersects_sphere(const TransitionCtx& ctx, Transition& t,
                                         const Sphere& other, bool is_creature);
TransitionState collide_with_point(Transition& t, const Sphere& other, std::uint32_t index,
                                   float radius_sum);
TransitionState step_sphere_down(Transition& t, const Sphere& other, const Vec3& disp,
                                 float radius_sum);
TransitionState slide_sphere(Transition& t, const Sphere& sphere, Vec3& normal,
                             const Vec3& curr_center);
TransitionState slide_sphere_contact_plane(Transition& t, const Sphere& other, const Vec3& disp,
                                           std::uint32_t index);
TransitionState step_sphere_up_from_normal(const TransitionCtx& ctx, Transition& t,
                                           const Vec3& normal);

// Walking.
bool step_up(const TransitionCtx& ctx, Transition& t, const Vec3& normal);
bool step_down(const TransitionCtx& ctx, Transition& t, float height, float walkable_z);
bool check_walkable(const TransitionCtx& ctx, Transition& t, float walkable_z);
bool edge_slide(const TransitionCtx& ctx, Transition& t, TransitionState& state, float height,
                float walkable_z);
TransitionState cliff_slide(Transition& t, const Vec3& contact_normal);
TransitionState precipice_slide(Transition& t);

// Upright cylinders.
TransitionState cyl_intersects_sphere_scaled(const TransitionCtx& ctx, Transition& t,
                                             const CylSphere& cylinder, const Position& owner,
                                             float scale);
TransitionState cyl_intersects_sphere(const TransitionCtx& ctx, Transition& t,
                                      const CylSphere& cylinder);
TransitionState land_on_cylinder(Transition& t, const CylSphere& cylinder, const Vec3& disp,
                                 float radius_sum);
TransitionState slide_cyl_sphere(Transition& t, const CylSphere& cylinder, const Sphere& sphere,
                                 const Vec3& disp, std::uint32_t index, float radius_sum);
TransitionState step_cyl_sphere_up(const TransitionCtx& ctx, Transition& t,
                                   const CylSphere& cylinder, const Sphere& sphere,
                                   const Vec3& disp, float radius_sum);
TransitionState step_cyl_sphere_down(Transition& t, const CylSphere& cylinder, const Sphere& sphere,
                                     const Vec3& disp, float radius_sum);
TransitionState cyl_collide_with_point(Transition& t, const CylSphere& cylinder,
                                       const Sphere& sphere, const Vec3& disp, std::uint32_t index,
                                       float radius_sum);

// The search.
struct StepPlan {
  Vec3 offset;
  Vec3 per_step;
  std::uint32_t steps = 0;
};

struct ScatterSample {
  std::uint32_t ring = 0;
  std::uint32_t index = 0;
  float distance = 0.0F;
  float heading = 0.0F;
};

StepPlan calc_num_steps(const Transition& t);
Vec3 adjust_offset(Transition& t, const Vec3& offset);
bool find_transitional_position(const TransitionCtx& ctx, Transition& t, PhysicsState state);
TransitionState transitional_insert(const TransitionCtx& ctx, Transition& t,
                                    std::uint32_t attempts);
TransitionState placement_insert(const TransitionCtx& ctx, Transition& t);
TransitionState check_other_cells(const TransitionCtx& ctx, Transition& t,
                                  const std::optional<Cell>& check_cell);
TransitionState validate_transition(const TransitionCtx& ctx, Transition& t, TransitionState state,
                                    bool gravity);
void build_cell_array(const TransitionCtx& ctx, Transition& t);
bool find_placement_position(const TransitionCtx& ctx, Transition& t);
bool find_placement_pos(const TransitionCtx& ctx, Transition& t);

// The samples of a placement search, one at a time, in ring order; at most
// kMaxScatterSamples.
class ScatterSequence {
 public:
  ScatterSequence(float radius, float spacing, float scale);
  std::optional<ScatterSample> next();

 private:
  float g_ = 0.0F;
  float per_ring_ = 0.0F;
  std::uint32_t rings_ = 0;
  std::uint32_t ring_ = 0;
  std::uint32_t index_ = 0;
  std::uint32_t in_ring_ = 0;
  std::uint32_t yielded_ = 0;
  float running_ = 0.0F;
  void start_ring();
};

std::vector<ScatterSample> scatter_sequence_by(float radius, float spacing, float scale);

// The cell of an id through the land source: a hosted cell, an interior cell, or a landcell
// of a resident landblock.
std::optional<Cell> resolve_cell(const LandSource& land, std::uint32_t id);

}  // namespace ostrel::physics

#include <ostrel/physics/transition.hpp>

#include <gtest/gtest.h>

namespace ostrel::physics {
namespace {

TEST(TransitionPool, RefusesAnEleventhTransition) {
  TransitionPool pool;
  for (std::size_t i = 0; i < TransitionPool::kMaxInUse; ++i) {
    const auto index = pool.make();
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(*index, i);
  }
  EXPECT_FALSE(pool.make().has_value());
  EXPECT_EQ(pool.in_use(), 10u);
  pool.release();
  EXPECT_EQ(pool.make(), std::optional<std::size_t>{9});
  EXPECT_EQ(pool.highest_in_use(), 10u);
  for (int i = 0; i < 12; ++i) {
    pool.release();
  }
  EXPECT_EQ(pool.in_use(), 0u);
}

TEST(TransitionPool, MakeResetsAndTakeLeavesStartValues) {
  TransitionPool pool;
  const std::size_t index = *pool.make();
  Transition t = pool.take(index);
  t.sphere_path.walk_fraction = 0.25F;
  t.object_info.stop_velocity = true;
  t.cell_array.add_cell(CellId{5}, std::nullopt);
  t.collision_info.add_object(PhysHandle{1, 0}, TransitionState::Collided);
  pool.put(index, std::move(t));
  Transition back = pool.take(index);
  EXPECT_EQ(back.sphere_path.walk_fraction, 0.25F);
  EXPECT_EQ(back.cell_array.cells.size(), 1u);
  // The slot keeps a fresh transition while this one is out.
  const Transition left = pool.take(index);
  EXPECT_EQ(left.sphere_path.walk_fraction, 1.0F);
  pool.put(index, std::move(back));
  pool.release();
  // A new make at the same slot starts clean.
  const std::size_t again = *pool.make();
  ASSERT_EQ(again, index);
  const Transition fresh = pool.take(again);
  EXPECT_EQ(fresh.sphere_path.walk_fraction, 1.0F);
  EXPECT_FALSE(fresh.object_info.stop_velocity);
  EXPECT_TRUE(fresh.cell_array.cells.empty());
  EXPECT_TRUE(fresh.collision_info.collide_objects.empty());
}

TEST(SpherePath, StartValues) {
  const SpherePath p;
  EXPECT_EQ(p.walk_fraction, 1.0F);
  EXPECT_EQ(p.walkable_up, (Vec3{0, 0, 1}));
  EXPECT_EQ(p.walkable_min_z, kLandingZ);
  EXPECT_EQ(p.landblock_length, 192.0F);
  EXPECT_TRUE(p.placement_may_slide);
  EXPECT_EQ(p.insert_mode, InsertMode::Move);
  EXPECT_EQ(p.check_pos, Position{});
}

TEST(SpherePath, InitSphereKeepsTwoScaled) {
  SpherePath p;
  const std::vector<Sphere> three = {Sphere{{0, 0, 0.5F}, 0.5F}, Sphere{{0, 0, 1.5F}, 0.5F},
                                     Sphere{{0, 0, 2.5F}, 0.5F}};
  p.init_sphere(three, 2.0F);
  EXPECT_EQ(p.sphere_count, 2u);
  EXPECT_EQ(p.local_sphere[0], (Sphere{{0, 0, 1}, 1}));
  EXPECT_EQ(p.local_sphere[1], (Sphere{{0, 0, 3}, 1}));
  EXPECT_EQ(p.local_low_point, (Vec3{0, 0, 0}));
  SpherePath none;
  none.init_sphere({}, 1.0F);
  EXPECT_EQ(none.sphere_count, 0u);
  EXPECT_EQ(none.local_low_point, (Vec3{}));
}

SpherePath path_at(const Frame& frame) {
  SpherePath p;
  const std::vector<Sphere> spheres = {Sphere{{0, 1, 0.5F}, 0.5F}, Sphere{{0, 1, 1.5F}, 0.5F}};
  p.init_sphere(spheres, 1.0F);
  p.check_pos = Position{CellId{0x10100001}, frame};
  p.check_cell = 0x10100001;
  p.cache_global_sphere(std::nullopt);
  return p;
}

TEST(SpherePath, GlobalSpheresFollowTheCheckFrame) {
  // Half a turn about z at (10, 20, 0).
  const SpherePath p = path_at(Frame{{10, 20, 0}, Quat{0, 0, 0, 1}});
  EXPECT_EQ(p.global_sphere[0], (Sphere{{10, 19, 0.5F}, 0.5F}));
  EXPECT_EQ(p.global_sphere[1], (Sphere{{10, 19, 1.5F}, 0.5F}));
  EXPECT_EQ(p.global_low_point, (Vec3{10, 19, 0}));
}

TEST(SpherePath, OffsetsAlwaysInvalidateTheCells) {
  SpherePath p = path_at(Frame{{10, 20, 0}, Quat{}});
  p.cell_array_valid = true;
  p.add_offset_to_check_pos(Vec3{});
  EXPECT_FALSE(p.cell_array_valid);
  p.cell_array_valid = true;
  p.add_offset_to_check_pos(Vec3{1, 0, 2});
  EXPECT_FALSE(p.cell_array_valid);
  EXPECT_EQ(p.check_pos.frame.origin, (Vec3{11, 20, 2}));
  EXPECT_EQ(p.global_sphere[0].center, (Vec3{11, 21, 2.5F}));
  EXPECT_EQ(p.global_low_point, (Vec3{11, 21, 2}));
  // Back to the saved position: the spheres are worked out again from it.
  p.backup_check_pos = Position{CellId{0x10100002}, Frame{{3, 3, 3}, Quat{}}};
  p.backup_cell = 0x10100002;
  p.cell_array_valid = true;
  p.restore_check_pos();
  EXPECT_FALSE(p.cell_array_valid);
  EXPECT_EQ(p.check_cell, std::optional<std::uint32_t>{0x10100002});
  EXPECT_EQ(p.global_sphere[0].center, (Vec3{3, 4, 3.5F}));
}

TEST(SpherePath, LocalspaceOfAShapeInTheBlockWestShiftsByABlock) {
  SpherePath p;
  const std::vector<Sphere> one = {Sphere{{0, 0, 0}, 1.0F}};
  p.init_sphere(one, 1.0F);
  // The check position is in the block east of the shape's.
  p.check_pos = Position{CellId{0x11100001}, Frame{{5, 10, 1}, Quat{}}};
  p.check_cell = 0x11100001;
  p.cache_global_sphere(std::nullopt);
  p.curr_pos = p.check_pos;
  p.curr_cell = 0x11100001;
  p.cache_global_curr_center();
  // The shape turned half way about z at (190, 0, 0) of block 0x1010, scaled by 2.
  const Position shape{CellId{0x10100100}, Frame{{190, 0, 0}, Quat{0, 0, 0, 1}}};
  p.cache_localspace_sphere(shape, 2.0F);
  // (5 + 192, 10, 1) - (190, 0, 0) = (7, 10, 1), turned back: (-7, -10, 1), halved.
  EXPECT_EQ(p.localspace_sphere[0], (Sphere{{-3.5F, -5, 0.5F}, 0.5F}));
  EXPECT_EQ(p.localspace_curr_center[0], (Vec3{-3.5F, -5, 0.5F}));
  EXPECT_EQ(p.localspace_low_point, (Vec3{-3.5F, -5, 0}));
  EXPECT_EQ(p.localspace_z, (Vec3{0, 0, 1}));
  EXPECT_EQ(p.localspace_pos, shape);
  EXPECT_EQ(p.walkable_scale, 2.0F);
}

TEST(SpherePath, SetWalkableAndInit) {
  SpherePath p;
  const Polygon floor = Polygon::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  p.set_walkable(Sphere{{0, 0, 1}, 1}, floor, Vec3{0, 0, 1}, Position{CellId{7}, Frame{}}, 3.0F);
  ASSERT_TRUE(p.walkable.has_value());
  EXPECT_EQ(p.walkable->plane, floor.plane);
  EXPECT_EQ(p.walkable_scale, 3.0F);
  p.init();
  EXPECT_FALSE(p.walkable.has_value());
  EXPECT_EQ(p.walkable_scale, 1.0F);
}

TEST(CollisionInfo, NormalsPlanesAndObjects) {
  CollisionInfo c;
  c.set_collision_normal(Vec3{0, 3, 4});
  EXPECT_TRUE(c.collision_normal_valid);
  EXPECT_EQ(c.collision_normal, (Vec3{0, 0.6F, 0.8F}));
  c.set_collision_normal(Vec3{0.0001F, 0, 0});
  EXPECT_EQ(c.collision_normal, (Vec3{}));
  c.set_contact_plane(Plane{{0, 0, 1}, -2}, 0x10100001, true);
  EXPECT_TRUE(c.contact_plane_valid);
  EXPECT_TRUE(c.contact_plane_is_water);
  EXPECT_EQ(c.contact_plane_cell_id, 0x10100001u);
  c.add_object(PhysHandle{1, 0}, TransitionState::Ok);
  EXPECT_FALSE(c.last_collided_object.has_value());
  c.add_object(PhysHandle{2, 0}, TransitionState::Collided);
  c.add_object(PhysHandle{1, 0}, TransitionState::Collided);
  ASSERT_EQ(c.collide_objects.size(), 2u);
  EXPECT_EQ(c.collide_objects[0].second, TransitionState::Ok);
  EXPECT_EQ(c.last_collided_object, (PhysHandle{2, 0}));
}

TEST(TransitionCtx, ObjectsByIdAndCellRestrictions) {
  Arena<PhysicsObj> objects;
  LongHash<PhysHandle> index(kObjectIndexBuckets);
  const PhysHandle a = objects.insert(PhysicsObj::make(0x50000001, nullptr, true, LocalTime{}));
  index.insert(0x50000001, a);
  CellMap cells;
  cells[0x10100100].restriction_object = 0x70000001;
  cells[0x10100101];
  const TransitionCtx ctx{nullptr, &objects, &index, &cells, a, nullptr};
  ASSERT_NE(ctx.get_object_a(0x50000001), nullptr);
  EXPECT_EQ(ctx.get_object_a(0x50000001)->id, 0x50000001u);
  EXPECT_EQ(ctx.get_object_a(0x50000002), nullptr);
  // A removed object's handle, reused by another object, reaches nothing.
  objects.remove(a);
  objects.insert(PhysicsObj::make(0x50000003, nullptr, true, LocalTime{}));
  EXPECT_EQ(ctx.get_object_a(0x50000001), nullptr);
  EXPECT_EQ(ctx.restriction_obj(0x10100100), (std::pair<bool, std::uint32_t>{true, 0x70000001}));
  EXPECT_EQ(ctx.restriction_obj(0x10100101), (std::pair<bool, std::uint32_t>{false, 0}));
  EXPECT_EQ(ctx.restriction_obj(0x10100102), (std::pair<bool, std::uint32_t>{false, 0}));
  std::string form;
  write_form(form, TransitionState::Adjusted);
  EXPECT_EQ(form, "Adjusted");
}

}  // namespace
}  // namespace ostrel::physics

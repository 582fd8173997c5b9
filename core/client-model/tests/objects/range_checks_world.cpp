#include <ostrel/client-model/objects/world.hpp>

#include <map>

#include <gtest/gtest.h>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

Weenie thing(std::uint32_t id, std::uint32_t obj_type, std::uint32_t bitfield) {
  Weenie w;
  w.id = ObjectId{id};
  w.pwd.name = "Thing";
  w.pwd.obj_type = obj_type;
  w.pwd.bitfield = bitfield;
  w.has_phys_obj = true;
  w.pwd.radar_enum = 2;
  return w;
}

// The player in view, named before its object arrives (so without qualities).
World world_with_me() {
  World world;
  world.set_player(kMe);
  world.objects.tables.weenies.insert(kMe, thing(kMe.value, 0x10, 0x8));
  return world;
}

TEST(RangeChecksWorld, CarriedBookGetsNoCheck) {
  World world = world_with_me();
  Weenie book = thing(10, 0x2000, 0);
  book.pwd.container_id = kMe;
  book.pwd.use_radius = 2.5F;
  world.objects.tables.weenies.insert(book.id, book);
  Weenie shelf_book = thing(11, 0x2000, 0);
  shelf_book.pwd.use_radius = 2.5F;
  world.objects.tables.weenies.insert(shelf_book.id, shelf_book);
  EXPECT_FALSE(world.register_book_range_check(ObjectId{10}, ServerTime{1.0}));
  EXPECT_FALSE(world.register_book_range_check(ObjectId{99}, ServerTime{1.0}));
  EXPECT_TRUE(world.register_book_range_check(ObjectId{11}, ServerTime{1.0}));
  ASSERT_EQ(world.object_range_checks.entries.size(), 1U);
  EXPECT_FLOAT_EQ(world.object_range_checks.entries[0].range, 2.5);
  EXPECT_TRUE(world.object_range_checks.entries[0].use_radii);
  world.unregister_book_range_checks();
  EXPECT_TRUE(world.object_range_checks.entries[0].queued_for_deletion);
}

TEST(RangeChecksWorld, CyclingPicksNearestThenNextFartherWithinDistance) {
  World world = world_with_me();
  std::map<std::uint32_t, SelectionPhysics> where;
  const auto put = [&](std::uint32_t id, float x) {
    world.objects.tables.weenies.insert(ObjectId{id}, thing(id, 0x10, 0x10));
    world.objects.tables.visible.insert(ObjectId{id});
    SelectionPhysics p;
    p.offset[0] = x;
    where[id] = p;
  };
  put(30, 4.0F);
  put(20, 4.0F);
  put(40, 10.0F);
  put(50, 10.5F);
  const SelectionPhysicsLookup lookup = [&](ObjectId id) -> std::optional<SelectionPhysics> {
    const auto it = where.find(id.value);
    if (it == where.end()) {
      return std::nullopt;
    }
    return it->second;
  };
  NullSink notices;
  world.select_next(true, false, 0, false, lookup, notices, 10.0F);
  EXPECT_EQ(world.selected, ObjectId{20});  // same score: the smaller id
  world.select_next(false, false, 0, false, lookup, notices, 10.0F);
  EXPECT_EQ(world.selected, ObjectId{30});
  world.select_next(false, false, 0, false, lookup, notices, 10.0F);
  EXPECT_EQ(world.selected, ObjectId{40});  // exactly at the distance still counts
  world.select_next(false, false, 0, false, lookup, notices, 10.0F);
  EXPECT_EQ(world.selected, ObjectId{40});  // 50 is beyond it
}

TEST(RangeChecksWorld, CyclingToMonstersPassesOverFellows) {
  World world = world_with_me();
  world.objects.tables.weenies.insert(ObjectId{20}, thing(20, 0x10, 0x10));
  EXPECT_FALSE(world.selection_type_rejects(3, ObjectId{20}, std::nullopt));
  rules::Fellowship fellowship;
  fellowship.members.emplace(ObjectId{20}, rules::Fellow{});
  world.fellowship.fellowship = fellowship;
  EXPECT_TRUE(world.selection_type_rejects(3, ObjectId{20}, std::nullopt));
}

TEST(RangeChecksWorld, SelectionCheckOnlyForObjectsNotHeld) {
  World world = world_with_me();
  Weenie held = thing(5, 0x1, 0);
  held.pwd.container_id = kMe;
  world.objects.tables.weenies.insert(held.id, held);
  world.objects.tables.weenies.insert(ObjectId{6}, thing(6, 0x10, 0x10));
  world.on_set_selected_item(std::nullopt, ObjectId{5}, 12.0F, ServerTime{3.0});
  EXPECT_TRUE(world.object_range_checks.entries.empty());
  EXPECT_EQ(world.viewcone_check_object_id, ObjectId{5});
  world.on_set_selected_item(ObjectId{5}, ObjectId{6}, 12.0F, ServerTime{3.0});
  ASSERT_EQ(world.object_range_checks.entries.size(), 1U);
  EXPECT_EQ(world.object_range_checks.entries[0].handler, RangeHandler::Selection);
  EXPECT_TRUE(world.object_range_checks.entries[0].ignore_z_delta);
  EXPECT_EQ(world.object_range_checks.entries[0].next_update, 4.0);
  world.on_set_selected_item(ObjectId{6}, std::nullopt, 12.0F, ServerTime{3.0});
  EXPECT_TRUE(world.object_range_checks.entries[0].queued_for_deletion);
}

}  // namespace
}  // namespace ostrel::client_model

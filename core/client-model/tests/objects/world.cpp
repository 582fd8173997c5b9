#include <ostrel/client-model/objects/world.hpp>

#include <gtest/gtest.h>

#include <ostrel/primitives/record_form.hpp>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

using primitives::to_form;

TEST(ObjMap, BucketIsMaskOfIdXorIdShiftedRight8) {
  struct Case {
    std::uint32_t mask, id, bucket;
  };
  const Case cases[] = {
      {127, 0x00000000, 0}, {127, 0x00000001, 1},    {127, 0x00000101, 0},
      {127, 0x50000001, 1}, {127, 0x50000A01, 0x0B}, {15, 0xFFFFFFFF, 0},
      {63, 0x80000000, 0},  {63, 0x00008000, 0},     {31, 0x000012AB, 0x19},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(obj_map_bucket(c.mask, c.id), c.bucket) << std::hex << c.id;
  }
}

TEST(ObjMap, CollidingIdsShareABucketLaterFirstAndRemoveLeavesTheOther) {
  ObjMap<ObjectId, int> map(16);
  // 0x01 and 0x11 differ only above the low four bits, so both land in bucket 1 of 16.
  map.insert(oid(0x01), 10);
  map.insert(oid(0x11), 20);
  ASSERT_EQ(obj_map_bucket(15, 0x01), obj_map_bucket(15, 0x11));
  EXPECT_EQ(to_form(map), "{ObjectId(0x00000011): 20, ObjectId(0x00000001): 10}");
  EXPECT_EQ(map.size(), 2U);

  ObjMap<ObjectId, int> copy = map;
  EXPECT_EQ(copy.remove(oid(0x11)), std::optional<int>(20));
  ASSERT_NE(copy.get(oid(0x01)), nullptr);
  EXPECT_EQ(*copy.get(oid(0x01)), 10);
  EXPECT_EQ(copy.size(), 1U);

  EXPECT_EQ(map.remove(oid(0x01)), std::optional<int>(10));
  ASSERT_NE(map.get(oid(0x11)), nullptr);
  EXPECT_EQ(*map.get(oid(0x11)), 20);
  EXPECT_EQ(map.remove(oid(0x01)), std::nullopt);
  EXPECT_EQ(map.size(), 1U);
}

TEST(ObjMap, InsertOfPresentKeyReplacesInPlaceAndGivesOldValue) {
  ObjMap<ObjectId, int> map(16);
  map.insert(oid(0x01), 1);
  map.insert(oid(0x11), 2);
  map.insert(oid(0x21), 3);
  EXPECT_EQ(map.insert(oid(0x11), 22), std::optional<int>(2));
  EXPECT_EQ(map.size(), 3U);
  // The replaced entry keeps its middle position.
  EXPECT_EQ(to_form(map),
            "{ObjectId(0x00000021): 3, ObjectId(0x00000011): 22, ObjectId(0x00000001): 1}");
}

TEST(ObjMap, IterationVisitsBucketsInIndexOrderAndNeverRehashes) {
  ObjMap<ObjectId, int> map(16);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    map.insert(oid(i), static_cast<int>(i));
  }
  EXPECT_EQ(map.bucket_count(), 16U);
  EXPECT_EQ(map.size(), 1000U);
  std::size_t last_bucket = 0;
  std::size_t seen = 0;
  map.for_each([&](ObjectId key, int value) {
    const std::size_t b = obj_map_bucket(map.mask(), key.value);
    EXPECT_GE(b, last_bucket);
    EXPECT_EQ(static_cast<std::uint32_t>(value), key.value);
    last_bucket = b;
    ++seen;
  });
  EXPECT_EQ(seen, 1000U);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    ASSERT_NE(map.get(oid(i)), nullptr) << i;
  }
}

TEST(ObjectTables, BucketCountsAreFixed) {
  ObjectTables t;
  EXPECT_EQ(t.weenies.bucket_count(), 128U);
  EXPECT_EQ(t.null_weenies.bucket_count(), 16U);
  EXPECT_EQ(t.physics.bucket_count(), 128U);
  EXPECT_EQ(t.null_physics.bucket_count(), 16U);
  EXPECT_EQ(t.inventories.bucket_count(), 32U);
  EXPECT_EQ(t.lost_cells.bucket_count(), 128U);
  EXPECT_EQ(t.doomed.bucket_count(), 64U);
}

TEST(DoomQueue, PopsEarliestFirst) {
  DoomQueue q;
  q.push({30.0, oid(3)});
  q.push({10.0, oid(1)});
  q.push({20.0, oid(2)});
  EXPECT_EQ(q.peek(), (DoomEntry{10.0, oid(1)}));
  EXPECT_EQ(q.pop(), (DoomEntry{10.0, oid(1)}));
  EXPECT_EQ(q.pop(), (DoomEntry{20.0, oid(2)}));
  EXPECT_EQ(q.pop(), (DoomEntry{30.0, oid(3)}));
  EXPECT_EQ(q.pop(), std::nullopt);
}

TEST(World, StartsWithEveryEraFeatureButFive) {
  World world;
  const auto pairs = world.era_features.iter();
  std::vector<std::string_view> off;
  for (const auto& [name, on] : pairs) {
    if (!on) {
      off.push_back(name);
    }
  }
  std::sort(off.begin(), off.end());
  EXPECT_EQ(off,
            (std::vector<std::string_view>{"creation_skill_bonus_as_experience", "spell_charge",
                                           "spell_economy", "spell_research", "swear_xp_cost"}));
  EXPECT_TRUE(world.maintenance_active);
  EXPECT_FALSE(world.objects.player);
}

TEST(World, SetPlayerOnlyOnce) {
  World world;
  EXPECT_TRUE(world.set_player(oid(0x50000001)));
  EXPECT_FALSE(world.set_player(oid(0x50000001)));
  EXPECT_FALSE(world.set_player(oid(0x50000002)));
  EXPECT_EQ(world.objects.player, oid(0x50000001));
}

Weenie held_by(std::uint32_t id, std::optional<std::uint32_t> container,
               std::optional<std::uint32_t> wielder) {
  Weenie w;
  w.id = oid(id);
  if (container) {
    w.pwd.container_id = oid(*container);
  }
  if (wielder) {
    w.pwd.wielder_id = oid(*wielder);
  }
  return w;
}

TEST(World, IsOwnedByPlayer) {
  const std::uint32_t player = 0x50000001;
  World world;
  EXPECT_FALSE(world.objects.is_owned_by_player(oid(player)));  // no player yet
  world.set_player(oid(player));
  auto add = [&](Weenie w) { world.objects.tables.weenies.insert(w.id, std::move(w)); };
  add(held_by(0x80000010, player, std::nullopt));      // pack on the player
  add(held_by(0x80000011, 0x80000010, std::nullopt));  // item in the pack
  add(held_by(0x80000012, std::nullopt, player));      // wielded sword
  add(held_by(0x80000013, 0, player));                 // container 0 falls to the wielder
  add(held_by(0x80000014, 0, std::nullopt));           // on the ground
  add(held_by(0x80000015, 0x80000099, std::nullopt));  // in an unknown container
  // A chain of 33 containers above the player: the 33rd step is never taken.
  for (std::uint32_t i = 0; i < 40; ++i) {
    add(held_by(0x90000000 + i, i == 0 ? player : 0x90000000 + i - 1, std::nullopt));
  }
  struct Case {
    std::uint32_t id;
    bool owned;
  };
  const Case cases[] = {
      {player, true},     {0x80000010, true},  {0x80000011, true},  {0x80000012, true},
      {0x80000013, true}, {0x80000014, false}, {0x80000015, false}, {0x80000077, false},
      {0x90000000, true}, {0x9000001F, true},  {0x90000020, false}, {0x90000027, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(world.objects.is_owned_by_player(oid(c.id)), c.owned) << std::hex << c.id;
  }
}

TEST(World, PlayerZeroOwnsNothing) {
  World world;
  world.set_player(oid(0));
  EXPECT_FALSE(world.objects.is_owned_by_player(oid(0)));
}

TEST(ObjectInventory, AllContentsIsItemsThenContainers) {
  ObjectInventory inv;
  inv.items = {oid(1), oid(2)};
  inv.containers = {oid(3)};
  EXPECT_EQ(inv.all_contents(), (std::vector<ObjectId>{oid(1), oid(2), oid(3)}));
}

TEST(ObjectInventory, SetPlacementSortsByPriorityNewestFirstAmongEquals) {
  ObjectInventory inv;
  inv.set_placement(oid(1), 0x1, 5);
  inv.set_placement(oid(2), 0x2, 10);
  inv.set_placement(oid(3), 0x4, 5);
  EXPECT_EQ(to_form(inv.placements),
            "[InventoryPlacement { iid: ObjectId(0x00000002), loc: 2, priority: 10 }, "
            "InventoryPlacement { iid: ObjectId(0x00000003), loc: 4, priority: 5 }, "
            "InventoryPlacement { iid: ObjectId(0x00000001), loc: 1, priority: 5 }]");
  // Setting again moves it; loc 0 only removes.
  inv.set_placement(oid(1), 0x8, 5);
  EXPECT_EQ(inv.placements.at(1).iid, oid(1));
  EXPECT_EQ(inv.placements.at(1).loc, 8U);
  inv.set_placement(oid(2), 0, 99);
  EXPECT_EQ(inv.placements.size(), 2U);
  EXPECT_EQ(inv.placements.at(0).iid, oid(1));
  EXPECT_EQ(inv.placements.at(1).iid, oid(3));
}

TEST(World, MaterialNamesInstallAndCarryOverToTheNextSession) {
  World old;
  old.install_material_names({{61, "Iron"}, {20, "Gold"}});
  old.install_material_names({{61, "Iron"}});
  EXPECT_EQ(old.material_name(20), std::nullopt);  // the whole table was replaced
  World fresh;
  fresh.preserve_material_names_from(old);
  EXPECT_EQ(fresh.material_name(61), std::optional<std::string>("Iron"));
  EXPECT_TRUE(old.material_names.empty());
}

}  // namespace
}  // namespace ostrel::client_model

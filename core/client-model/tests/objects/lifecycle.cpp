#include <ostrel/client-model/objects/lifecycle.hpp>

#include <gtest/gtest.h>

#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/primitives/record_form.hpp>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

using primitives::CellId;
using primitives::to_form;

TEST(InstanceStamps, CompareWithWrapAround) {
  struct Case {
    std::uint16_t incoming, known;
    StampOrder order;
  };
  const Case cases[] = {
      {5, 5, StampOrder::Same},
      {6, 5, StampOrder::Newer},
      {4, 5, StampOrder::Older},
      {0x0001, 0xFFFF, StampOrder::Newer},
      {0xFFFF, 0x0001, StampOrder::Older},
      {0x8000, 0x0000, StampOrder::Older},
      {0x0000, 0x8000, StampOrder::Newer},
      {0x7FFF, 0x0000, StampOrder::Newer},
      {0x0000, 0x7FFF, StampOrder::Older},
      {0x8001, 0x0001, StampOrder::Older},
      {0x0001, 0x8001, StampOrder::Newer},
      {0x8000, 0x0001, StampOrder::Newer},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_instance_stamps(c.incoming, c.known), c.order)
        << std::hex << c.incoming << " vs " << c.known;
  }
}

TEST(CreateOutcome, Forms) {
  EXPECT_EQ(to_form(CreateOutcome{create_outcome::Instantiated{oid(1)}}),
            "Instantiated(ObjectId(0x00000001))");
  EXPECT_EQ(to_form(CreateOutcome{create_outcome::RefusedOlder{3, 9, oid(2)}}),
            "RefusedOlder { incoming: 3, known: 9, id: ObjectId(0x00000002) }");
}

TEST(DestructionSchedule, RescheduleMovesTheDueTimeAndLeavesAStaleEntry) {
  World world;
  world.schedule_destroy(oid(7), ServerTime{100.0});
  world.schedule_destroy(oid(7), ServerTime{110.0});
  ASSERT_NE(world.objects.tables.doomed.get(oid(7)), nullptr);
  EXPECT_EQ(world.objects.tables.doomed.get(oid(7))->value, 135.0);
  EXPECT_EQ(world.objects.tables.doomed.size(), 1U);
  EXPECT_EQ(world.objects.tables.doom_queue.size(), 2U);
  EXPECT_EQ(world.objects.tables.doom_queue.peek(), (DoomEntry{125.0, oid(7)}));
}

TEST(DestructionSchedule, ContentsAreScheduledButNotTheContainer) {
  World world;
  ObjectInventory inv;
  inv.container = oid(1);
  inv.items = {oid(2), oid(3)};
  inv.containers = {oid(4)};
  world.objects.tables.inventories.insert(oid(1), inv);
  world.add_contents_to_destruction_queue(oid(1), ServerTime{10.0});
  EXPECT_FALSE(world.objects.tables.doomed.contains(oid(1)));
  for (std::uint32_t id : {2U, 3U, 4U}) {
    ASSERT_TRUE(world.objects.tables.doomed.contains(oid(id))) << id;
    EXPECT_EQ(world.objects.tables.doomed.get(oid(id))->value, 35.0);
  }
  // An id with no known contents schedules nothing.
  world.add_contents_to_destruction_queue(oid(99), ServerTime{10.0});
  EXPECT_EQ(world.objects.tables.doomed.size(), 3U);
}

TEST(DestructionSchedule, RemoveContentsWalkCancelsNestedPacksAndSurvivesACycle) {
  World world;
  // 1 holds item 2 and pack 3; pack 3 holds item 4 and lists 1 as a pack (a cycle).
  ObjectInventory outer{oid(1), {oid(2)}, {oid(3)}, {}};
  ObjectInventory inner{oid(3), {oid(4)}, {oid(1)}, {}};
  world.objects.tables.inventories.insert(oid(1), outer);
  world.objects.tables.inventories.insert(oid(3), inner);
  Weenie pack;
  pack.id = oid(3);
  world.objects.tables.weenies.insert(oid(3), pack);
  Weenie outer_w;
  outer_w.id = oid(1);
  world.objects.tables.weenies.insert(oid(1), outer_w);
  for (std::uint32_t id : {1U, 2U, 3U, 4U, 5U}) {
    world.schedule_destroy(oid(id), ServerTime{0.0});
  }
  std::vector<ObjectId> visited;
  world.remove_contents_walk(oid(1), visited);
  EXPECT_EQ(visited, (std::vector<ObjectId>{oid(1), oid(3)}));
  // 1 is cancelled as a pack listed inside 3; 5 was never under the container.
  EXPECT_EQ(world.objects.tables.doomed.keys(), (std::vector<ObjectId>{oid(5)}));
}

TEST(DestructionSchedule, WalkDoesNotEnterAPackWithoutAWeenie) {
  World world;
  world.objects.tables.inventories.insert(oid(1), ObjectInventory{oid(1), {}, {oid(3)}, {}});
  world.objects.tables.inventories.insert(oid(3), ObjectInventory{oid(3), {oid(4)}, {}, {}});
  world.schedule_destroy(oid(3), ServerTime{0.0});
  world.schedule_destroy(oid(4), ServerTime{0.0});
  std::vector<ObjectId> visited;
  world.remove_contents_walk(oid(1), visited);
  EXPECT_FALSE(world.objects.tables.doomed.contains(oid(3)));
  EXPECT_TRUE(world.objects.tables.doomed.contains(oid(4)));
}

TEST(Visible, RebuildKeepsPresencesInACellAndNotParked) {
  World world;
  world.objects.tables.physics.insert(oid(1),
                                      PhysicsPresence{CellId{0xA9B40022}, 0, std::nullopt, 0});
  world.objects.tables.physics.insert(oid(2), PhysicsPresence{std::nullopt, 0, std::nullopt, 0});
  world.objects.tables.physics.insert(oid(3),
                                      PhysicsPresence{CellId{0xA9B40022}, 1, std::nullopt, 0});
  world.objects.tables.physics.insert(oid(4),
                                      PhysicsPresence{CellId{0xA9B40023}, 2, std::nullopt, 0});
  world.objects.tables.visible.insert(oid(9));
  world.rebuild_visible(ServerTime{42.0});
  EXPECT_EQ(world.objects.tables.visible, (std::set<ObjectId>{oid(1), oid(4)}));
  EXPECT_EQ(world.last_visible_rebuild, ServerTime{42.0});
}

}  // namespace
}  // namespace ostrel::client_model

#include <gtest/gtest.h>

#include <ostrel/client-model/objects/world.hpp>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

constexpr std::uint32_t kReadySetup = 0x02000001;
constexpr std::uint32_t kFailedSetup = 0x02000002;
constexpr std::uint32_t kHand = 1;
constexpr CellId kCellA{0xA9B40105};  // an other cell of landblock 0xA9B4
constexpr CellId kLandCell{0xA9B40022};

// Feeds described objects into a world the way the object stream does: a weenie, then its
// physics description.
struct PhysicsModel {
  World world;
  RecordingSink notices;

  PhysicsModel() {
    world.register_physics_setup(kReadySetup, PhysicsSetupReady{{kHand, 2}});
    world.register_physics_setup(kFailedSetup, PhysicsSetupFailed{});
  }

  protocol::ObjectCreatePayload payload(std::uint32_t id, std::uint32_t setup,
                                        std::optional<CellId> cell) {
    protocol::ObjectCreatePayload p;
    p.id = oid(id);
    p.physicsdesc.setup_id = setup;
    if (cell) {
      p.physicsdesc.position = protocol::PositionWire{cell->value, {}};
    }
    return p;
  }

  void describe(const protocol::ObjectCreatePayload& p, double now = 0) {
    Weenie w;
    w.id = p.id;
    world.objects.tables.weenies.insert(p.id, w);
    world.apply_physics_desc(p, PhysicsDescUse::Instantiate, ServerTime{now});
  }

  // Placed in a cell: descriptions of objects with an unregistered setup carry their cell.
  void place(std::uint32_t id, CellId cell, double now = 0) {
    describe(payload(id, 0x02FFFFFF, cell), now);
  }

  std::optional<CellId> cell_of(std::uint32_t id) const {
    const PhysicsPresence* p = world.objects.physics(oid(id));
    return p ? p->cell : std::nullopt;
  }
};

TEST(PhysicsMembership, ChildNamedBeforeItsDescriptionWaitsAsAPlaceholder) {
  PhysicsModel m;
  auto parent = m.payload(1, kReadySetup, kCellA);
  parent.physicsdesc.children = std::vector<protocol::ChildLink>{{oid(2), kHand}};
  m.describe(parent, 100);

  const NullPlaceholder* placeholder = m.world.objects.tables.null_physics.get(oid(2));
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->parent, (ParentLink{oid(1), kHand}));
  EXPECT_EQ(placeholder->update_time.value, 100.0);
  ASSERT_NE(m.world.objects.tables.doomed.get(oid(2)), nullptr);
  EXPECT_EQ(m.world.objects.tables.doomed.get(oid(2))->value, 125.0);
  EXPECT_EQ(m.world.physics_parent(oid(2)), (ParentLink{oid(1), kHand}));
  EXPECT_EQ(m.world.physics_children(oid(1)), std::vector<ObjectId>{oid(2)});
}

TEST(PhysicsMembership, ChildDescribedLaterTakesTheRecordedParent) {
  PhysicsModel m;
  // A parent with a registered setup gets no cell of its own from the description.
  auto parent = m.payload(1, kReadySetup, kCellA);
  parent.physicsdesc.children = std::vector<protocol::ChildLink>{{oid(2), kHand}};
  m.describe(parent);
  m.describe(m.payload(2, kReadySetup, std::nullopt));
  EXPECT_FALSE(m.world.objects.tables.null_physics.contains(oid(2)));
  ASSERT_NE(m.world.objects.physics(oid(2)), nullptr);
  EXPECT_EQ(m.world.objects.physics(oid(2))->parent, (ParentLink{oid(1), kHand}));
}

TEST(PhysicsMembership, FailedSetupDropsThePresenceAndFreesTheChildren) {
  PhysicsModel m;
  auto parent = m.payload(1, kReadySetup, std::nullopt);
  parent.physicsdesc.children = std::vector<protocol::ChildLink>{{oid(2), kHand}};
  m.describe(parent);
  ASSERT_TRUE(m.world.physics_parent(oid(2)).has_value());
  // Described again with a setup that could not be loaded.
  m.describe(m.payload(1, kFailedSetup, kCellA), 50);
  EXPECT_EQ(m.world.objects.physics(oid(1)), nullptr);
  EXPECT_EQ(m.world.physics_parent(oid(2)), std::nullopt);
  EXPECT_EQ(m.world.objects.tables.null_physics.get(oid(2))->update_time.value, 50.0);
}

TEST(PhysicsMembership, ParentingNeedsAHoldingLocationOfAReadySetup) {
  PhysicsModel m;
  m.describe(m.payload(1, kReadySetup, std::nullopt));
  m.place(2, kCellA);
  m.place(3, kCellA);  // unregistered setup: holds nothing
  EXPECT_FALSE(m.world.set_physics_parent(oid(2), oid(1), 7, ServerTime{}));
  EXPECT_FALSE(m.world.set_physics_parent(oid(2), oid(3), kHand, ServerTime{}));
  EXPECT_FALSE(m.world.set_physics_parent(oid(1), oid(1), kHand, ServerTime{}));
  EXPECT_FALSE(m.world.set_physics_parent(oid(9), oid(1), kHand, ServerTime{}));
  EXPECT_EQ(m.cell_of(2), kCellA);
  EXPECT_EQ(m.world.physics_parent(oid(2)), std::nullopt);

  m.world.schedule_destroy(oid(2), ServerTime{});
  EXPECT_TRUE(m.world.set_physics_parent(oid(2), oid(1), 2, ServerTime{}));
  EXPECT_EQ(m.world.physics_parent(oid(2)), (ParentLink{oid(1), 2}));
  // Attached: its pending destruction is cancelled and it leaves its own cell.
  EXPECT_FALSE(m.world.objects.tables.doomed.contains(oid(2)));
  EXPECT_EQ(m.cell_of(2), std::nullopt);
  EXPECT_FALSE(m.world.objects.weenie(oid(2))->phys_has_cell);
}

TEST(PhysicsMembership, PublishedCellReachesEveryDescendantOnceEvenInACycle) {
  PhysicsModel m;
  for (std::uint32_t id : {1U, 2U, 3U}) {
    m.describe(m.payload(id, kReadySetup, std::nullopt));
  }
  ASSERT_TRUE(m.world.set_physics_parent(oid(2), oid(1), kHand, ServerTime{}));
  ASSERT_TRUE(m.world.set_physics_parent(oid(3), oid(2), kHand, ServerTime{}));
  // Close the loop behind the tables' back, as a stale description could.
  m.world.objects.tables.physics.get_mut(oid(1))->parent = ParentLink{oid(3), kHand};
  m.world.publish_physics_cell(oid(1), kCellA);
  for (std::uint32_t id : {1U, 2U, 3U}) {
    EXPECT_EQ(m.cell_of(id), kCellA) << id;
    EXPECT_TRUE(m.world.objects.weenie(oid(id))->phys_has_cell) << id;
  }
}

TEST(PhysicsMembership, ReleasedCellParksItsObjectsInALostCell) {
  PhysicsModel m;
  m.place(1, kCellA);
  m.place(2, kCellA);
  m.place(3, kLandCell);
  const std::vector<ObjectId> released = m.world.release_obj_cell(kCellA, ServerTime{10});
  EXPECT_EQ(released.size(), 2U);
  EXPECT_EQ(m.cell_of(1), std::nullopt);
  EXPECT_EQ(m.cell_of(3), kLandCell);
  const LostCell* lost = m.world.objects.tables.lost_cells.get(kCellA);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->objects.size(), 2U);
  EXPECT_EQ(m.world.objects.tables.doomed.get(oid(1))->value, 35.0);

  // Put back: the destruction is cancelled and the lost cell forgets it.
  m.world.prepare_physics_reentry(oid(1));
  EXPECT_FALSE(m.world.objects.tables.doomed.contains(oid(1)));
  EXPECT_EQ(m.world.objects.tables.lost_cells.get(kCellA)->objects, std::vector<ObjectId>{oid(2)});
  // The runtime takes the cell's remaining objects when it loads again.
  EXPECT_EQ(m.world.init_obj_cell(kCellA), std::vector<ObjectId>{oid(2)});
  EXPECT_TRUE(m.world.init_obj_cell(kCellA).empty());
  EXPECT_FALSE(m.world.objects.tables.lost_cells.contains(kCellA));
}

TEST(PhysicsMembership, FlushLeavesLandCellsAndReleaseLandTakesOnlyThem) {
  PhysicsModel m;
  m.place(1, kCellA);
  m.place(2, kLandCell);
  m.place(3, CellId{0xA9B40000});
  m.place(4, CellId{0x12340105});  // another landblock
  const auto flushed = m.world.flush_cells(0xA9B4, ServerTime{});
  EXPECT_EQ(flushed, (std::vector<ObjectId>{oid(3), oid(1)}));  // cells ascending
  EXPECT_EQ(m.cell_of(2), kLandCell);
  EXPECT_EQ(m.cell_of(4), CellId{0x12340105});
  EXPECT_EQ(m.world.release_land_cells(0xA9B4, ServerTime{}), std::vector<ObjectId>{oid(2)});
  EXPECT_EQ(m.cell_of(2), std::nullopt);
}

TEST(PhysicsMembership, AttachedObjectsNeverWaitInLostCells) {
  PhysicsModel m;
  m.describe(m.payload(1, kReadySetup, std::nullopt));
  m.place(2, kCellA);
  ASSERT_TRUE(m.world.set_physics_parent(oid(2), oid(1), kHand, ServerTime{}));
  m.world.goto_lost_cell(oid(2), kCellA);
  EXPECT_FALSE(m.world.objects.tables.lost_cells.contains(kCellA));
}

TEST(PhysicsMembership, ReentryFailureParksAgainAndLeavingTheWorldCancels) {
  PhysicsModel m;
  m.place(1, kCellA);
  m.world.failed_physics_reentry(oid(1), kCellA, ServerTime{5});
  EXPECT_EQ(m.world.objects.tables.doomed.get(oid(1))->value, 30.0);
  EXPECT_TRUE(m.world.objects.tables.lost_cells.contains(kCellA));
  m.world.leave_physics_world(oid(1));
  EXPECT_FALSE(m.world.objects.tables.doomed.contains(oid(1)));
  EXPECT_FALSE(m.world.objects.tables.lost_cells.contains(kCellA));
  // An id without presence is not parked.
  m.world.failed_physics_reentry(oid(9), kCellA, ServerTime{5});
  EXPECT_FALSE(m.world.objects.tables.doomed.contains(oid(9)));
}

TEST(PhysicsMembership, MergeKeepsTheCellAndSetupButTakesTheState) {
  PhysicsModel m;
  m.place(1, kCellA);
  auto again = m.payload(1, kReadySetup, kLandCell);
  again.physicsdesc.state = 0x408;
  m.world.apply_physics_desc(again, PhysicsDescUse::Merge, ServerTime{});
  const PhysicsPresence* p = m.world.objects.physics(oid(1));
  EXPECT_EQ(p->cell, kCellA);
  EXPECT_EQ(p->setup_id, 0x02FFFFFFU);
  EXPECT_EQ(p->state, 0x408U);
  EXPECT_TRUE(m.world.set_physics_state(oid(1), 1));
  EXPECT_FALSE(m.world.set_physics_state(oid(2), 1));
  EXPECT_FALSE(m.world.has_initialized_parts(oid(1)));
}

TEST(PhysicsMembership, DeclareValidCancelsContentsAndSelectsTheSplitStack) {
  PhysicsModel m;
  m.place(1, kCellA);
  ObjectInventory inv;
  inv.container = oid(1);
  inv.items = {oid(5)};
  m.world.objects.tables.inventories.insert(oid(1), inv);
  m.world.schedule_destroy(oid(5), ServerTime{});
  m.world.objects.weenie_mut(oid(1))->pwd.wcid = 273;
  m.world.objects.weenie_mut(oid(1))->pwd.stack_size = 25;
  m.world.pending_split = PendingSplit{273, 25, ServerTime{0}};

  m.world.declare_valid(oid(1), m.notices, ServerTime{3});
  EXPECT_FALSE(m.world.objects.tables.doomed.contains(oid(5)));
  EXPECT_TRUE(m.world.objects.weenie(oid(1))->valid);
  EXPECT_EQ(m.world.selected, oid(1));
  EXPECT_FALSE(m.world.pending_split.has_value());
  ASSERT_EQ(m.notices.notices().size(), 2U);
  EXPECT_EQ(m.notices.notices()[0], Notice{(notice::ObjectChanged{oid(1), 1})});
  EXPECT_EQ(m.notices.notices()[1], Notice{(notice::SelectionChanged{std::nullopt, oid(1)})});

  // Another stack leaves the split waiting until it is more than 10 s old.
  m.world.pending_split = PendingSplit{273, 3, ServerTime{0}};
  m.world.declare_valid(oid(1), m.notices, ServerTime{10});
  EXPECT_TRUE(m.world.pending_split.has_value());
  m.world.declare_valid(oid(1), m.notices, ServerTime{10.5});
  EXPECT_FALSE(m.world.pending_split.has_value());
}

}  // namespace
}  // namespace ostrel::client_model

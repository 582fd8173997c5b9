// Placement and contents events on a small hand-built model: a player with two packs, a
// shirt, a stack and a chest on the ground.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {
namespace {

constexpr ObjectId kPlayer{0x50000001};
constexpr ObjectId kPackA{0x80000100};
constexpr ObjectId kPackB{0x80000101};
constexpr ObjectId kGem{0x80000200};
constexpr ObjectId kRing{0x80000201};
constexpr ObjectId kShirt{0x80000300};
constexpr ObjectId kChest{0x80000400};

struct PlacementModel {
  World world;
  RecordingSink notices;

  PlacementModel() {
    world.set_player(kPlayer);
    add(kPlayer, {});
    inventory(kPlayer);
    add(kPackA, kPlayer, /*pack=*/true);
    add(kPackB, kPlayer, /*pack=*/true);
    inventory(kPackA);
    inventory(kPackB);
    add(kGem, kPackA);
    add(kRing, kPackA);
    world.objects.tables.inventories.get_mut(kPackA)->items = {kGem, kRing};
    world.objects.tables.inventories.get_mut(kPlayer)->containers = {kPackA, kPackB};
  }

  void add(ObjectId id, std::optional<ObjectId> container, bool pack = false) {
    Weenie w;
    w.id = id;
    w.valid = true;
    w.pwd.container_id = container;
    if (pack) {
      w.pwd.items_capacity = 24;
    }
    world.objects.tables.weenies.insert(id, std::move(w));
  }
  void inventory(ObjectId id) {
    ObjectInventory inv;
    inv.container = id;
    world.objects.tables.inventories.insert(id, std::move(inv));
  }
  const ObjectInventory& inv(ObjectId id) const { return *world.objects.inventory(id); }
};

TEST(PlacementEvents, MoveBetweenPlayerPacksKeepsAppraisalAndClampsSlot) {
  PlacementModel m;
  m.world.objects.tables.inventories.get_mut(kPackB)->items = {kRing};
  m.world.appraisals.kept.entries[kGem] = Kept{};
  m.world.appraisals.kept.entries[kGem].place = Place::Carried;
  // Slot 9 is past the end of pack B's one-item list: the gem goes last.
  m.world.server_says_move_item(kGem, kPackB, 9, ObjectId{0}, 0, true, m.notices);

  EXPECT_EQ(m.inv(kPackA).items, (std::vector<ObjectId>{kRing}));
  EXPECT_EQ(m.inv(kPackB).items, (std::vector<ObjectId>{kRing, kGem}));
  EXPECT_EQ(m.world.objects.weenie(kGem)->pwd.container_id, kPackB);
  EXPECT_EQ(m.world.objects.weenie(kGem)->current_state, PositionState::InContainer);
  ASSERT_TRUE(m.world.appraisals.kept.entries.contains(kGem));
  EXPECT_EQ(m.notices.take(), (std::vector<Notice>{notice::ObjectMoved{
                                  kGem, kPackA, ObjectId{0}, 0, kPackB, 9, ObjectId{0}, 0}}));
}

TEST(PlacementEvents, MoveToTheGroundForgetsTheKeptAppraisal) {
  PlacementModel m;
  m.world.appraisals.kept.entries[kGem] = Kept{};
  m.world.server_says_move_item(kGem, ObjectId{0}, 0, ObjectId{0}, 0, false, m.notices);
  EXPECT_FALSE(m.world.appraisals.kept.entries.contains(kGem));
  EXPECT_EQ(m.inv(kPackA).items, (std::vector<ObjectId>{kRing}));
  EXPECT_EQ(m.world.objects.weenie(kGem)->current_state, PositionState::In3dView);
  // Without notify nothing is reported.
  EXPECT_TRUE(m.notices.take().empty());
}

TEST(PlacementEvents, PickingUpFromAChestMarksTheAppraisalCarried) {
  PlacementModel m;
  m.add(kChest, std::nullopt);
  m.inventory(kChest);
  m.world.server_says_move_item(kGem, kChest, 0, ObjectId{0}, 0, false, m.notices);
  m.world.appraisals.kept.entries[kGem] = Kept{};
  m.world.appraisals.kept.wall = 5000;
  m.world.server_says_move_item(kGem, kPackB, 0, ObjectId{0}, 0, false, m.notices);
  EXPECT_EQ(m.world.appraisals.kept.entries[kGem].place, Place::Carried);
  EXPECT_EQ(m.world.appraisals.kept.entries[kGem].seen, 5000U);
  // And back into the chest (its top owner is no longer the player): forgotten.
  m.world.server_says_move_item(kGem, kChest, 0, ObjectId{0}, 0, false, m.notices);
  EXPECT_FALSE(m.world.appraisals.kept.entries.contains(kGem));
}

TEST(PlacementEvents, WieldingAShirtSetsEveryClothingBitAndUnwieldingClearsThem) {
  PlacementModel m;
  m.add(kShirt, kPackA);
  Weenie& shirt = *m.world.objects.weenie_mut(kShirt);
  constexpr std::uint32_t kChestAndArms = 0x00000002 | 0x00000040 | 0x00000080;
  shirt.pwd.valid_locations = kChestAndArms;
  shirt.pwd.priority = 0x10;
  m.world.objects.tables.inventories.get_mut(kPackA)->items.push_back(kShirt);

  m.world.server_says_move_item(kShirt, ObjectId{0}, 0, kPlayer, 0x00000002, true, m.notices);
  EXPECT_EQ(m.world.inventory_mask, kChestAndArms);
  EXPECT_EQ(m.world.clothing_priority_mask, 0x10U);
  EXPECT_EQ(m.world.inv_slots.item_at(0x00000040), kShirt);
  EXPECT_EQ(m.world.objects.weenie(kShirt)->pwd.wielder_id, kPlayer);
  EXPECT_EQ(m.world.objects.weenie(kShirt)->current_state, PositionState::Wielded);
  EXPECT_EQ(m.inv(kPlayer).placements,
            (std::vector<InventoryPlacement>{{kShirt, 0x00000002, 0x10}}));
  EXPECT_EQ(m.inv(kPackA).items, (std::vector<ObjectId>{kGem, kRing}));

  m.world.server_says_move_item(kShirt, kPackB, 0, ObjectId{0}, 0, true, m.notices);
  EXPECT_EQ(m.world.inventory_mask, 0U);
  EXPECT_EQ(m.world.clothing_priority_mask, 0U);
  EXPECT_EQ(m.world.inv_slots.item_at(kChestAndArms), std::nullopt);
  EXPECT_EQ(m.world.objects.weenie(kShirt)->pwd.wielder_id, ObjectId{0});
  EXPECT_TRUE(m.inv(kPlayer).placements.empty());
  EXPECT_EQ(m.inv(kPackB).items, (std::vector<ObjectId>{kShirt}));
}

TEST(PlacementEvents, MoveClearsWaitingAndReportsTheChange) {
  PlacementModel m;
  Weenie& gem = *m.world.objects.weenie_mut(kGem);
  gem.waiting = true;
  gem.marked_for_deletion = true;
  m.world.pending_row = PendingRow{kRing, kPackB, false, 0};
  m.world.server_says_move_item(kGem, kPackB, 0, ObjectId{0}, 0, false, m.notices);
  EXPECT_FALSE(m.world.objects.weenie(kGem)->waiting);
  EXPECT_TRUE(m.world.objects.weenie(kGem)->moved_while_marked_for_deletion);
  // The row was on its way into the gem's new pack.
  EXPECT_FALSE(m.world.pending_row.has_value());
  EXPECT_EQ(m.notices.take(), (std::vector<Notice>{notice::ObjectChanged{kGem, 0}}));
}

TEST(PlacementEvents, MovingAnUnknownObjectDoesNothing) {
  PlacementModel m;
  m.world.server_says_move_item(ObjectId{0x80009999}, kPackA, 0, ObjectId{0}, 0, true, m.notices);
  EXPECT_EQ(m.inv(kPackA).items, (std::vector<ObjectId>{kGem, kRing}));
  EXPECT_TRUE(m.notices.take().empty());
}

TEST(PlacementEvents, ContainEventRepeatedListsTheItemTwice) {
  PlacementModel m;
  EXPECT_TRUE(m.world.server_says_contain_id(kPackB, kGem, 0, false));
  EXPECT_TRUE(m.world.server_says_contain_id(kPackB, kGem, 5, false));
  EXPECT_TRUE(m.world.server_says_contain_id(kPackB, kPackA, 0, true));
  EXPECT_EQ(m.inv(kPackB).items, (std::vector<ObjectId>{kGem, kGem}));
  EXPECT_EQ(m.inv(kPackB).containers, (std::vector<ObjectId>{kPackA}));
  // No inventory record, or no weenie: refused.
  EXPECT_FALSE(m.world.server_says_contain_id(kGem, kRing, 0, false));
  EXPECT_FALSE(m.world.server_says_contain_id(ObjectId{0x80009999}, kRing, 0, false));
}

TEST(PlacementEvents, StackSizeAppliesWithinTheMaximumAndInSequence) {
  struct Case {
    std::optional<std::uint16_t> max;
    std::uint16_t size;
    bool applied;
  };
  const Case cases[] = {{100, 40, true},
                        {100, 100, true},
                        {100, 101, false},
                        {std::nullopt, 0, true},
                        {std::nullopt, 5, false}};
  for (const Case& c : cases) {
    PlacementModel m;
    Weenie& gem = *m.world.objects.weenie_mut(kGem);
    gem.pwd.max_stack_size = c.max;
    gem.pwd.stack_size = 7;
    gem.waiting = true;
    EXPECT_TRUE(m.world.server_says_set_stack_size(kGem, 3, c.size, 250, m.notices));
    const Weenie& after = *m.world.objects.weenie(kGem);
    EXPECT_EQ(after.pwd.stack_size, c.applied ? c.size : 7) << c.size;
    EXPECT_EQ(after.waiting, !c.applied) << c.size;
    EXPECT_EQ(m.notices.take().size(), c.applied ? 1U : 0U) << c.size;
  }
  PlacementModel m;
  m.world.objects.weenie_mut(kGem)->pwd.max_stack_size = 100;
  EXPECT_TRUE(m.world.server_says_set_stack_size(kGem, 10, 5, 50, m.notices));
  EXPECT_EQ(m.world.objects.weenie(kGem)->pwd.value, 50U);
  // An older sequence is refused and changes nothing.
  EXPECT_FALSE(m.world.server_says_set_stack_size(kGem, 9, 6, 60, m.notices));
  EXPECT_EQ(m.world.objects.weenie(kGem)->pwd.stack_size, 5);
  EXPECT_FALSE(m.world.server_says_set_stack_size(ObjectId{0x80009999}, 1, 0, 0, m.notices));
}

TEST(PlacementEvents, UpdatingThePlayerInventoryRemakesTheMasks) {
  PlacementModel m;
  m.world.inventory_mask = 0xFFFF;
  m.world.update_object_inventory(kPlayer, {{kShirt, 0x00000002, 0x10}, {kRing, 0x00040000, 0}});
  EXPECT_EQ(m.world.inventory_mask, 0x00040002U);
  EXPECT_EQ(m.world.clothing_priority_mask, 0x10U);
  EXPECT_EQ(m.world.inv_slots.item_at(0x00000002), kShirt);
  EXPECT_EQ(m.world.inv_slots.item_at(0x00040000), kRing);
  // A container without an inventory record drops the list.
  m.world.update_object_inventory(kGem, {{kRing, 1, 0}});
  EXPECT_EQ(m.world.objects.inventory(kGem), nullptr);
}

TEST(PlacementEvents, NewParentContainerOnlyForThePlayersOwnPacks) {
  PlacementModel m;
  m.add(kChest, std::nullopt);
  EXPECT_TRUE(m.world.on_new_parent_container(kPackA));
  EXPECT_EQ(m.world.open_container, kPackA);
  EXPECT_FALSE(m.world.on_new_parent_container(kPackA));
  EXPECT_FALSE(m.world.on_new_parent_container(kChest));
  EXPECT_EQ(m.world.open_container, kPackA);
  EXPECT_TRUE(m.world.on_new_parent_container(kPlayer));
}

}  // namespace
}  // namespace ostrel::client_model

#include <gtest/gtest.h>

#include <ostrel/client-model/inventory/wield.hpp>

#include "inventory/inventory_builder.hpp"

namespace ostrel::client_model {
namespace {

using namespace protocol;
using rules::SlotSide;

constexpr ServerTime kNow{10.0};

class InventoryWield : public ::testing::Test {
 protected:
  void SetUp() override { w.player(); }

  Weenie& item(std::uint32_t id, std::string name, std::uint32_t valid) {
    Weenie& x = w.add_in(id, std::move(name));
    x.pwd.valid_locations = valid;
    return x;
  }
  // Wields the item at the location: the slot table, the mask and the item's own fields.
  Weenie& wear(std::uint32_t id, std::string name, std::uint32_t location) {
    Weenie& x = w.add(id, std::move(name));
    x.pwd.valid_locations = location;
    x.pwd.location = location;
    x.pwd.wielder_id = oid(kPlayer);
    w.world.inventory_mask |= location;
    w.world.inv_slots.set_into_location(location, oid(id));
    return *w.world.objects.weenie_mut(oid(id));
  }
  WieldPlan plan(std::uint32_t id, SlotSide side = SlotSide::Null,
                 AllowSwap swap = AllowSwap::Yes) {
    return plan_auto_wield(w.world, oid(id), side, swap);
  }
  InventoryWorld w;
};

TEST_F(InventoryWield, SingleSlotRowsWieldWhenFreeAndBlockWithTheirMessage) {
  struct Row {
    std::uint32_t slot;
    const char* message;
  };
  const Row rows[] = {
      {0x8000, "You're already wearing jewelry on your neck."},
      {0x4000000, "You're already wearing a trinket."},
      {0x8000000, "You're already wearing a cloak."},
      {0x10000000, "You're already using aetheria of Lyr."},
      {0x20000000, "You're already using aetheria of Kor."},
      {0x40000000, "You're already using aetheria of Tem."},
      {0x1, "You're already wearing a helm."},
      {0x200, "You're already wearing chest armor."},
      {0x400, "You're already wearing abdomen armor."},
      {0x800, "You're already wearing upper arm armor."},
      {0x1000, "You're already wearing lower arm armor."},
      {0x20, "You're already wearing hand armor."},
      {0x2000, "You're already wearing upper leg armor."},
      {0x4000, "You're already wearing lower leg armor."},
      {0x100, "You're already wearing foot armor."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    w = InventoryWorld{};
    w.player();
    item(0x1001, "New", row.slot);
    EXPECT_EQ(plan(0x1001), WieldPlan(wield_plan::Wield{row.slot}));
    wear(0x2001, "Old", row.slot);
    EXPECT_EQ(plan(0x1001), WieldPlan(wield_plan::Blocked{{row.message}, oid(0x2001), row.slot}));
  }
}

TEST_F(InventoryWield, TrinketReplacesTheWornOneWhenTheWorldSaysSo) {
  item(0x1001, "Trinket", 0x4000000);
  wear(0x2001, "Old Trinket", 0x4000000);
  w.world.world_rules.trinket_replaces_worn = true;
  EXPECT_EQ(plan(0x1001), WieldPlan(wield_plan::Wield{0x4000000}));
}

TEST_F(InventoryWield, RingsAndBraceletsPreferTheAskedSide) {
  item(0x1001, "Ring", 0xC0000);
  EXPECT_EQ(plan(0x1001, SlotSide::Left), WieldPlan(wield_plan::Wield{0x40000}));
  EXPECT_EQ(plan(0x1001, SlotSide::Right), WieldPlan(wield_plan::Wield{0x80000}));
  wear(0x2001, "Left Ring", 0x40000);
  EXPECT_EQ(plan(0x1001, SlotSide::Left, AllowSwap::Yes), WieldPlan(wield_plan::Wield{0x80000}));
  EXPECT_EQ(plan(0x1001, SlotSide::Left, AllowSwap::No),
            WieldPlan(wield_plan::Blocked{
                {"You're already wearing jewelry on both hands."}, oid(0x2001), 0x40000}));
  item(0x1002, "Bracelet", 0x30000);
  wear(0x2002, "Left Bracelet", 0x10000);
  wear(0x2003, "Right Bracelet", 0x20000);
  EXPECT_EQ(plan(0x1002, SlotSide::Right),
            WieldPlan(wield_plan::Blocked{
                {"You're already wearing jewelry on both wrists."}, oid(0x2003), 0x20000}));
}

TEST_F(InventoryWield, WeaponPlans) {
  Weenie& sword = item(0x1001, "Sword", 0x100000);
  EXPECT_EQ(plan(0x1001), WieldPlan(wield_plan::Wield{0x100000}));
  // A weapon for the left hand is planned as a shield.
  EXPECT_EQ(plan(0x1001, SlotSide::Left), WieldPlan(wield_plan::Wield{0x200000}));

  Weenie& bow = item(0x1002, "Bow", 0x400000);
  bow.pwd.combat_use = 2;
  bow.pwd.ammo_type = 1;
  wear(0x2001, "Shield", 0x200000);
  EXPECT_EQ(plan(0x1002), WieldPlan(wield_plan::Blocked{{}, oid(0x2001), 0x200000}));
  w.world.world_rules.weapons_block_shields = false;
  EXPECT_EQ(plan(0x1002), WieldPlan(wield_plan::Wield{0x400000}));
  EXPECT_EQ(plan(0x1001, SlotSide::Left),
            WieldPlan(wield_plan::Blocked{{}, oid(0x2001), 0x200000}));

  wear(0x2002, "Axe", 0x100000);
  EXPECT_EQ(plan(0x1001), WieldPlan(wield_plan::Blocked{{}, oid(0x2002), 0x3500000}));
  (void)sword;
}

TEST_F(InventoryWield, LauncherBlockedByOtherAmmunition) {
  Weenie& bow = item(0x1002, "Bow", 0x400000);
  bow.pwd.combat_use = 2;
  bow.pwd.ammo_type = 1;
  wear(0x2004, "Bolt", 0x800000).pwd.ammo_type = 2;
  EXPECT_EQ(plan(0x1002), WieldPlan(wield_plan::Blocked{{}, oid(0x2004), 0x800000}));
  w.world.objects.weenie_mut(oid(0x2004))->pwd.ammo_type = 1;
  EXPECT_EQ(plan(0x1002), WieldPlan(wield_plan::Wield{0x400000}));
}

TEST_F(InventoryWield, AmmunitionOfTheSameClassIsLeftToMerge) {
  Weenie& arrows = item(0x1001, "Arrow", 0x800000);
  arrows.pwd.wcid = 300;
  EXPECT_EQ(plan(0x1001), WieldPlan(wield_plan::Wield{0x800000}));
  wear(0x2001, "Arrow", 0x800000).pwd.wcid = 300;
  EXPECT_EQ(plan(0x1001), WieldPlan(wield_plan::Impossible{}));
  w.world.objects.weenie_mut(oid(0x2001))->pwd.wcid = 301;
  EXPECT_EQ(plan(0x1001), WieldPlan(wield_plan::Blocked{{}, oid(0x2001), 0x800000}));
}

TEST_F(InventoryWield, UnderwearPlans) {
  item(0x1001, "Outfit", 0x42);
  item(0x1002, "Shirt", 0x2);
  item(0x1003, "Trousers", 0x40);
  EXPECT_EQ(plan(0x1001), WieldPlan(wield_plan::Wield{0x42}));
  EXPECT_EQ(plan(0x1002), WieldPlan(wield_plan::Wield{0x2}));
  EXPECT_EQ(plan(0x1003), WieldPlan(wield_plan::Wield{0x40}));
  wear(0x2001, "Old Shirt", 0x2);
  EXPECT_EQ(plan(0x1001),
            WieldPlan(wield_plan::Blocked{
                {"You must unwield your shirt and pants to wield that."}, oid(0x2001), 0x42}));
  EXPECT_EQ(plan(0x1002), WieldPlan(wield_plan::Impossible{}));
  item(0x1004, "Nothing", 0x80000000);
  EXPECT_EQ(plan(0x1004), WieldPlan(wield_plan::Impossible{}));
  EXPECT_EQ(plan(0x9999), WieldPlan(wield_plan::Impossible{}));
}

TEST_F(InventoryWield, WieldLegality) {
  Weenie& bow = wear(0x2001, "Bow", 0x400000);
  bow.pwd.combat_use = 2;
  bow.pwd.ammo_type = 1;
  Weenie& bolts = item(0x1001, "Bolt", 0x800000);
  bolts.pwd.ammo_type = 2;
  bolts.pwd.stack_size = 5;
  EXPECT_EQ(refusal_text(auto_wield_is_legal(w.world, oid(0x1001))), "Cannot be used with Bow");
  bolts.pwd.ammo_type = 1;
  EXPECT_EQ(refusal_text(auto_wield_is_legal(w.world, oid(0x1001))), std::nullopt);
  item(0x1002, "Buckler", 0x200000);
  EXPECT_EQ(refusal_text(auto_wield_is_legal(w.world, oid(0x1002))),
            "A shield may not be worn with the Bow");
  Weenie& orb = item(0x1003, "Orb", 0x1000000);
  w.world.combat.combat_mode = CombatMode::Melee;
  EXPECT_EQ(refusal_text(auto_wield_is_legal(w.world, oid(0x1003))),
            "Cannot hold Orb while in combat");
  orb.pwd.obj_type = 0x8000;
  EXPECT_EQ(refusal_text(auto_wield_is_legal(w.world, oid(0x1003))), std::nullopt);
  item(0x1004, "Rock", 0);
  EXPECT_EQ(refusal_text(auto_wield_is_legal(w.world, oid(0x1004))), std::string());
}

TEST_F(InventoryWield, WearLegalityByCoveragePriority) {
  Weenie& coat = item(0x1001, "Coat", 0x200);
  coat.pwd.priority = 0x10;
  EXPECT_EQ(auto_wear_is_legal(w.world, oid(0x1001)), std::nullopt);
  wear(0x2001, "Breastplate", 0x200).pwd.priority = 0x10;
  w.world.clothing_priority_mask = 0x10;
  ObjectInventory& inv = *w.world.objects.tables.inventories.get_mut(oid(kPlayer));
  inv.placements.push_back(InventoryPlacement{oid(0x2001), 0x200, 0x10});
  EXPECT_EQ(auto_wear_is_legal(w.world, oid(0x1001)),
            (WearRefusal{"You must remove your Breastplate to wear that", false}));
  EXPECT_EQ(auto_wear_is_legal(w.world, oid(0x2001)),
            (WearRefusal{"The Breastplate is already being worn", true}));
  // Overlapping priority without an exact match: a silent refusal.
  coat.pwd.priority = 0x30;
  EXPECT_EQ(auto_wear_is_legal(w.world, oid(0x1001)), (WearRefusal{"", false}));
}

TEST_F(InventoryWield, SecondNecklaceMovesTheFirstAwayThenWieldsAfterTheMove) {
  item(0x1001, "Amulet", 0x8000);
  wear(0x2001, "Locket", 0x8000);
  ASSERT_TRUE(auto_wield(w.world, oid(0x1001), SlotSide::Right, Quiet::No, AllowUnblock::Yes,
                         AllowSwap::Yes, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x2001), oid(kPlayer), 0}}));
  EXPECT_EQ(w.notices.take(), std::vector<Notice>({info_line("Moving Locket to your backpack")}));
  EXPECT_EQ(w.world.unblock.blocked_id, oid(0x1001));
  EXPECT_EQ(w.world.unblock.unblock_attempt_num, 1U);

  // The server moves the locket into the pack.
  release_request_lock(w.world);
  w.world.inventory_mask = 0;
  w.world.inv_slots.set_into_location(0x8000, ObjectId{});
  ASSERT_TRUE(unblock_on_item_moved(w.world, oid(0x2001), oid(kPlayer), 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryGetAndWieldItem{oid(0x1001), 0x8000}}));
  EXPECT_EQ(w.world.unblock.unblock_attempt_num, 0U);
}

TEST_F(InventoryWield, UnblockWithAFullPackSaysItCannotUnwield) {
  item(0x1001, "Amulet", 0x8000);
  wear(0x2001, "Locket", 0x8000);
  w.world.objects.weenie_mut(oid(kPlayer))->pwd.items_capacity = 1;
  EXPECT_FALSE(auto_wield(w.world, oid(0x1001), SlotSide::Right, Quiet::No, AllowUnblock::Yes,
                          AllowSwap::Yes, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.notices.take(),
            (std::vector<Notice>(
                {refusal_line("Backpack is completely full!"),
                 refusal_line("Moving Locket to your backpack - cannot unwield the Locket")})));
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(w.world.unblock.unblock_attempt_num, 0U);
}

TEST_F(InventoryWield, UnblockAbandonedWhenTheServerRefusesTheMove) {
  item(0x1001, "Amulet", 0x8000);
  wear(0x2001, "Locket", 0x8000);
  ASSERT_TRUE(auto_wield(w.world, oid(0x1001), SlotSide::Right, Quiet::No, AllowUnblock::Yes,
                         AllowSwap::Yes, 1, 1, w.sinks(), kNow));
  w.world.objects.weenie_mut(oid(0x1001))->waiting = true;
  EXPECT_FALSE(unblock_on_attempt_failed(w.world, oid(0x1001)));
  EXPECT_TRUE(unblock_on_attempt_failed(w.world, oid(0x2001)));
  EXPECT_FALSE(w.world.objects.weenie(oid(0x1001))->waiting);
  EXPECT_EQ(w.world.unblock.unblock_attempt_num, 0U);
}

TEST_F(InventoryWield, BlockedWithoutUnblockShowsTheMessagesEvenQuiet) {
  item(0x1001, "Amulet", 0x8000);
  wear(0x2001, "Locket", 0x8000);
  EXPECT_FALSE(auto_wield(w.world, oid(0x1001), SlotSide::Right, Quiet::Yes, AllowUnblock::No,
                          AllowSwap::Yes, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You're already wearing jewelry on your neck."}));
  EXPECT_FALSE(w.world.unblock.blocking_id);
}

TEST_F(InventoryWield, ArrowsMergeIntoTheWieldedStack) {
  Weenie& arrows = item(0x1001, "Arrow", 0x800000);
  arrows.pwd.wcid = 300;
  arrows.pwd.stack_size = 20;
  arrows.pwd.max_stack_size = 100;
  Weenie& worn = wear(0x2001, "Arrow", 0x800000);
  worn.pwd.wcid = 300;
  worn.pwd.stack_size = 50;
  worn.pwd.max_stack_size = 100;
  ASSERT_TRUE(auto_wield(w.world, oid(0x1001), SlotSide::Right, Quiet::No, AllowUnblock::Yes,
                         AllowSwap::Yes, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryStackableMerge{oid(0x1001), oid(0x2001), 20}}));
  release_request_lock(w.world);
  w.notices.take();
  w.world.objects.weenie_mut(oid(0x2001))->pwd.stack_size = 100;
  EXPECT_FALSE(auto_wield(w.world, oid(0x1001), SlotSide::Right, Quiet::No, AllowUnblock::Yes,
                          AllowSwap::Yes, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You cannot wield more Arrows"}));
}

TEST_F(InventoryWield, SomeoneElsesItemIsRefused) {
  Weenie& axe = item(0x1001, "Axe", 0x100000);
  axe.pwd.wielder_id = oid(0x50000009);
  EXPECT_FALSE(auto_wield(w.world, oid(0x1001), SlotSide::Right, Quiet::No, AllowUnblock::Yes,
                          AllowSwap::Yes, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"The Axe is being wielded by someone else"}));
}

TEST_F(InventoryWield, DropsOnTheDollAndOnSlots) {
  item(0x1001, "Helm", 0x1);
  EXPECT_EQ(drop_equipment_on_canvas(w.world, oid(0x1001), 1, 1, w.sinks(), kNow), 2U);
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryGetAndWieldItem{oid(0x1001), 0x1}}));
  release_request_lock(w.world);
  item(0x1002, "Gem", 0);
  EXPECT_EQ(drop_equipment_on_canvas(w.world, oid(0x1002), 1, 1, w.sinks(), kNow), 0U);
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You can't put that item there"}));

  item(0x1003, "Sword", 0x100000);
  EXPECT_EQ(drop_equipment_at_location(w.world, oid(0x1003), 0x200000, 0, 1, 1, w.sinks(), kNow),
            1U);
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryGetAndWieldItem{oid(0x1003), 0x200000}}));
  release_request_lock(w.world);
  w.world.era_features.dual_wield = false;
  EXPECT_EQ(drop_equipment_at_location(w.world, oid(0x1003), 0x200000, 0, 1, 1, w.sinks(), kNow),
            0U);
  EXPECT_EQ(drop_equipment_at_location(w.world, oid(0x1003), 0x100000, 2, 1, 1, w.sinks(), kNow),
            1U);
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryGetAndWieldItem{oid(0x1003), 0x100000}}));
}

TEST_F(InventoryWield, AutoSortShowsTheBlockThenPicksTheRingUp) {
  Weenie& ring = w.add(0x3001, "Ring");
  ring.pwd.valid_locations = 0xC0000;
  wear(0x2001, "Left Ring", 0x40000);
  wear(0x2002, "Right Ring", 0x80000);
  ASSERT_TRUE(auto_sort(w.world, oid(0x3001), AllowWield::Yes, Quiet::No, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.notices.take(),
            (std::vector<Notice>({refusal_line("You're already wearing jewelry on both hands."),
                                  notice::PlacementStarted{oid(0x3001)}})));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x3001), oid(kPlayer), 0}}));
}

}  // namespace
}  // namespace ostrel::client_model

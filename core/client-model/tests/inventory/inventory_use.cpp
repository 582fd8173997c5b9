#include <gtest/gtest.h>

#include <ostrel/client-model/inventory/ground_container.hpp>
#include <ostrel/client-model/inventory/targeted_use.hpp>
#include <ostrel/client-model/inventory/use.hpp>

#include "inventory/inventory_builder.hpp"

namespace ostrel::client_model {
namespace {

using namespace protocol;

class InventoryUse : public ::testing::Test {
 protected:
  void SetUp() override { w.player(); }
  UseOutcome use(std::uint32_t id, double at) {
    return use_object(w.world, oid(id), 1, 1, w.sinks(), ServerTime{at});
  }
  InventoryWorld w;
};

TEST_F(InventoryUse, RateLimitAllowsOneUseInAFifthOfASecond) {
  Weenie& lever = w.add(0x2001, "Lever");
  lever.pwd.bitfield = 0x4;
  lever.pwd.useability = 0x20;
  EXPECT_EQ(use(0x2001, 10.0), UseOutcome(use_outcome::UseSent{}));
  EXPECT_EQ(use(0x2001, 10.1), UseOutcome(use_outcome::TooSoon{}));
  EXPECT_EQ(w.world.last_used, ServerTime{10.0});
  EXPECT_EQ(use(0x2001, 10.25), UseOutcome(use_outcome::UseSent{}));
  EXPECT_EQ(
      w.sent(),
      (std::vector<Request>({InventoryUseEvent{oid(0x2001)}, InventoryUseEvent{oid(0x2001)}})));
  EXPECT_EQ(w.world.magic.busy_count, 2U);
  EXPECT_EQ(w.lines(), (std::vector<std::string>({"Using the Lever", "Using the Lever"})));
  EXPECT_EQ(use(0x9999, 20.0), UseOutcome(use_outcome::NoSuchObject{}));
}

TEST_F(InventoryUse, WhatAUseMeans) {
  w.add(0x2001, "Arrow");  // on the ground
  Weenie& sword = w.add_in(0x1001, "Sword");
  sword.pwd.combat_use = 1;
  Weenie& dagger = w.add_in(0x1002, "Dagger");
  dagger.pwd.combat_use = 1;
  dagger.pwd.bitfield = 0x40000000;
  Weenie& helm = w.add_in(0x1003, "Helm");
  helm.pwd.valid_locations = 0x1;
  Weenie& worn = w.add(0x1004, "Cap");
  worn.pwd.valid_locations = 0x1;
  worn.pwd.location = 0x1;
  worn.pwd.wielder_id = oid(kPlayer);
  Weenie& tool = w.add_in(0x1005, "Ust");
  tool.pwd.obj_type = 0x20000000;
  Weenie& board = w.add(0x2002, "Chess Board");
  board.pwd.obj_type = 0x80000000;
  board.pwd.bitfield = 0x4;
  Weenie& other = w.add(0x50000002, "Bram");
  other.pwd.bitfield = 0x8 | 0x4;
  other.pwd.useability = 0x1;
  struct Case {
    std::uint32_t id;
    UseResult result;
  };
  const Case cases[] = {
      {0x9999, UseResult::Nothing},    {0x2001, UseResult::PlaceInBackpack},
      {0x1001, UseResult::WieldRight}, {0x1002, UseResult::WieldLeft},
      {0x1003, UseResult::AutoSort},   {0x1004, UseResult::PlaceInBackpack},
      {0x1005, UseResult::Salvage},    {0x2002, UseResult::BeginGame},
      {0x50000002, UseResult::Trade},  {kPlayer, UseResult::Useable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(determine_use_result(w.world, oid(c.id)), c.result) << std::hex << c.id;
  }
  w.world.era_features.trade = false;
  EXPECT_EQ(determine_use_result(w.world, oid(0x50000002)), UseResult::Nothing);
}

TEST_F(InventoryUse, UsingGroundArrowsMergesIntoACarriedStack) {
  w.stack(0x1001, "Arrow", 300, 40, 100);
  w.put(kPlayer, 0x1001);
  w.stack(0x2001, "Arrow", 300, 10, 100);
  EXPECT_EQ(use(0x2001, 1.0),
            UseOutcome(use_outcome::Dispatched{UseResult::PlaceInBackpack, true}));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryStackableMerge{oid(0x2001), oid(0x1001), 10}}));
}

TEST_F(InventoryUse, ToolsStartTargetingOrNeedATarget) {
  Weenie& kit = w.add_in(0x1001, "Healing Kit");
  kit.pwd.useability = 0x80008;
  EXPECT_EQ(use(0x1001, 1.0), UseOutcome(use_outcome::ChoosingTarget{}));
  EXPECT_EQ(w.world.targeting_object, oid(0x1001));
  EXPECT_EQ(w.notices.take(),
            std::vector<Notice>({info_line("Choose a target for the Healing Kit")}));
  EXPECT_EQ(
      use_object_on(w.world, oid(0x1001), ObjectId{}, false, 1, 1, w.sinks(), ServerTime{2.0}),
      UseOutcome(use_outcome::Refused{UseRefusal::NeedsTarget}));
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"Select your target before using the Healing Kit"}));
}

TEST_F(InventoryUse, TradeNeedsPeace) {
  Weenie& other = w.add(0x50000002, "Bram");
  other.pwd.bitfield = 0x8 | 0x4;
  other.pwd.useability = 0x1;
  EXPECT_EQ(use(0x50000002, 1.0), UseOutcome(use_outcome::Dispatched{UseResult::Trade, true}));
  EXPECT_EQ(w.sent(), std::vector<Request>({TradeOpenTradeNegotiations{oid(0x50000002)}}));
  w.world.combat.combat_mode = CombatMode::Melee;
  EXPECT_EQ(use(0x50000002, 2.0), UseOutcome(use_outcome::Dispatched{UseResult::Trade, false}));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You need to be in peace mode to trade."}));
}

TEST_F(InventoryUse, UnusableObjectsAreRefusedWithTheirLines) {
  Weenie& door = w.add(0x2001, "Door");
  door.pwd.bitfield = 0x1000 | 0x4;
  door.pwd.useability = 0x1;
  Weenie& monster = w.add(0x2002, "Drudge");
  monster.pwd.bitfield = 0x10 | 0x4;
  monster.pwd.useability = 0x1;
  Weenie& rock = w.add(0x2003, "Boulder");
  rock.pwd.bitfield = 0x4;
  rock.pwd.useability = 0x1;
  EXPECT_EQ(use(0x2001, 1.0), UseOutcome(use_outcome::Refused{UseRefusal::DoorNotOperable}));
  EXPECT_EQ(use(0x2002, 2.0), UseOutcome(use_outcome::Refused{UseRefusal::AttackFromPeace}));
  EXPECT_EQ(use(0x2003, 3.0), UseOutcome(use_outcome::Refused{UseRefusal::CannotBeUsed}));
  w.world.combat.combat_mode = CombatMode::Melee;
  EXPECT_EQ(use(0x2002, 4.0), UseOutcome(use_outcome::Refused{UseRefusal::AttackInCombat}));
  EXPECT_EQ(w.lines(), (std::vector<std::string>({"You can't open or close this Door that way",
                                                  "To attack Drudge, click on the dove icon first",
                                                  "The Boulder cannot be used"})));
  EXPECT_TRUE(w.sent().empty());
}

TEST_F(InventoryUse, WieldedOnlyToolsAndTradedItems) {
  Weenie& wand = w.add_in(0x1001, "Wand");
  wand.pwd.useability = 0x4;
  wand.pwd.bitfield = 0x4;
  EXPECT_EQ(use(0x1001, 1.0), UseOutcome(use_outcome::Refused{UseRefusal::MustWield}));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You must wield the Wand to use it"}));
  wand.trade_state = 1;
  w.world.objects.weenie_mut(oid(0x1001))->trade_state = 1;
  EXPECT_EQ(use(0x1001, 2.0), UseOutcome(use_outcome::Refused{UseRefusal::BeingTraded}));
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"You cannot use the Wand because you are trading it"}));
}

TEST_F(InventoryUse, ConfirmationKindsAndTheAnswer) {
  Weenie& altar = w.add(0x2001, "Altar");
  altar.pwd.bitfield = 0x400 | 0x4;
  EXPECT_EQ(use(0x2001, 1.0), UseOutcome(use_outcome::AwaitingConfirmation{0}));
  EXPECT_EQ(w.notices.take(), std::vector<Notice>({notice::UseNotice{oid(0x2001), 0}}));
  EXPECT_TRUE(w.sent().empty());
  confirm_usage(w.world, oid(0x2001), 1, 1, w.sinks(), ServerTime{2.0});
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryUseEvent{oid(0x2001)}}));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Using the Altar"}));
  altar.pwd.bitfield = 0x800;
  w.world.objects.weenie_mut(oid(0x2001))->pwd.bitfield = 0x800;
  EXPECT_EQ(usage_confirmation(w.world, oid(0x2001)), 1);
  w.world.objects.weenie_mut(oid(0x2001))->pwd.bitfield = 0x10000000;
  EXPECT_EQ(usage_confirmation(w.world, oid(0x2001)), 2);
  w.world.player_system.options.options2 &= ~0x40000U;
  EXPECT_EQ(usage_confirmation(w.world, oid(0x2001)), std::nullopt);
}

TEST_F(InventoryUse, UsingAClosedChestOpensTheGroundView) {
  Weenie& chest = w.add(0x3001, "Chest");
  chest.pwd.bitfield = 0x1 | 0x4;
  chest.pwd.items_capacity = 20;
  chest.pwd.useability = 0x1;
  EXPECT_EQ(use(0x3001, 1.0), UseOutcome(use_outcome::Refused{UseRefusal::CannotBeUsed}));
  EXPECT_EQ(w.world.ground_object, oid(0x3001));
  EXPECT_EQ(w.world.requested_ground_object, oid(0x3001));
}

TEST_F(InventoryUse, TargetCompatibilityCodes) {
  Weenie& kit = w.add_in(0x1001, "Healing Kit");
  kit.pwd.useability = 0x8 | 0x20000 | 0x80000;
  kit.pwd.target_type = 0x10;
  w.world.objects.weenie_mut(oid(kPlayer))->pwd.obj_type = 0x10;
  Weenie& other = w.add(0x50000002, "Bram");
  other.pwd.obj_type = 0x10;
  other.pwd.bitfield = 0x8;
  EXPECT_EQ(target_compatibility(w.world, oid(kPlayer), oid(0x1001)),
            TargetCompatibility::Compatible);
  EXPECT_TRUE(report_target_compatibility(w.world, oid(kPlayer), oid(0x1001), w.notices));
  EXPECT_EQ(w.notices.take(), std::vector<Notice>({info_line("Using the Healing Kit on Ilsa")}));
  EXPECT_EQ(target_compatibility(w.world, oid(0x50000002), oid(0x1001)),
            TargetCompatibility::TargetNotOwned);
  w.world.objects.weenie_mut(oid(0x1001))->pwd.useability = 0x8 | 0x80000;
  EXPECT_EQ(target_compatibility(w.world, oid(kPlayer), oid(0x1001)),
            TargetCompatibility::TargetIsSelf);
  EXPECT_FALSE(report_target_compatibility(w.world, oid(kPlayer), oid(0x1001), w.notices));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Cannot use the Healing Kit on yourself"}));

  // A contained-use tool in an open chest is not owned; a viewed-use one passes.
  Weenie& key = w.add(0x2001, "Key");
  key.pwd.useability = 0x8 | 0x100000;
  key.pwd.target_type = 0x1;
  key.pwd.container_id = oid(0x3001);
  Weenie& door = w.add(0x2002, "Door");
  door.pwd.obj_type = 0x1;
  EXPECT_EQ(target_compatibility(w.world, oid(0x2002), oid(0x2001)),
            TargetCompatibility::ToolNotOwned);
  EXPECT_FALSE(report_target_compatibility(w.world, oid(0x2002), oid(0x2001), w.notices));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You must own the Key to use it"}));
  w.world.objects.weenie_mut(oid(0x2001))->pwd.useability = 0x10 | 0x100000;
  EXPECT_TRUE(target_compatible_with_object(w.world, oid(0x2002), oid(0x2001)));
  w.world.objects.weenie_mut(oid(0x2002))->pwd.obj_type = 0x2;
  EXPECT_EQ(target_compatibility(w.world, oid(0x2002), oid(0x2001)),
            TargetCompatibility::WrongTargetType);
  EXPECT_FALSE(report_target_compatibility(w.world, oid(0x2002), oid(0x2001), w.notices));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Cannot use the Key with the Door"}));
  w.world.objects.weenie_mut(oid(0x2002))->trade_state = 1;
  EXPECT_EQ(target_compatibility(w.world, oid(0x2002), oid(0x2001)),
            TargetCompatibility::TargetTraded);
  EXPECT_EQ(target_compatibility(w.world, ObjectId{}, oid(0x2001)), TargetCompatibility::NoAnswer);
}

TEST_F(InventoryUse, TargetAcquiredConfirmsDrainsAndCraftsOrSends) {
  Weenie& stone = w.add_in(0x1001, "Mana Stone");
  stone.pwd.obj_type = 0x80000;
  stone.pwd.useability = 0x8 | 0x80000;
  stone.pwd.target_type = 0x1;
  Weenie& sword = w.add_in(0x1002, "Sword");
  sword.pwd.obj_type = 0x1;
  sword.pwd.bitfield = 0x1000000;
  w.world.targeting_object = oid(0x1001);
  EXPECT_EQ(target_acquired(w.world, oid(0x1002), 1, 1, w.sinks(), ServerTime{1.0}), 3U);
  EXPECT_EQ(w.world.targeting_object, ObjectId{});
  const std::vector<Notice> notices = w.notices.take();
  ASSERT_EQ(notices.size(), 2U);
  EXPECT_EQ(notices[1], Notice(notice::FeedbackText{
                            "You cannot drain the mana of this item because it is \"Retained\".\n",
                            client_contract::Feedback{client_contract::feedback_kind::Local{},
                                                      client_contract::FeedbackSeverity::Warning},
                            0}));
  w.world.objects.weenie_mut(oid(0x1002))->pwd.bitfield = 0;
  w.world.targeting_object = oid(0x1001);
  EXPECT_EQ(target_acquired(w.world, oid(0x1002), 1, 1, w.sinks(), ServerTime{1.0}), 0U);
  EXPECT_EQ(w.notices.take().back(),
            Notice(notice::TargetedUseNotice{pack_pair(0x1001, 0x1002), 0}));
  EXPECT_TRUE(w.sent().empty());

  w.world.objects.weenie_mut(oid(0x1001))->pwd.obj_type = 0x40000000;
  w.world.targeting_object = oid(0x1001);
  EXPECT_EQ(target_acquired(w.world, oid(0x1002), 1, 1, w.sinks(), ServerTime{1.0}), 1U);
  EXPECT_EQ(w.notices.take().back(),
            Notice(notice::TargetedUseNotice{pack_pair(0x1001, 0x1002), 1}));
  w.world.player_system.options.options |= 0x80000000U;
  w.world.targeting_object = oid(0x1001);
  EXPECT_EQ(target_acquired(w.world, oid(0x1002), 1, 1, w.sinks(), ServerTime{1.0}), 5U);
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryUseWithTargetEvent{oid(0x1001), oid(0x1002)}}));
  w.world.targeting_object = oid(0x1001);
  EXPECT_EQ(target_acquired(w.world, oid(0x9999), 1, 1, w.sinks(), ServerTime{1.0}), 2U);
}

class InventoryGround : public ::testing::Test {
 protected:
  void SetUp() override {
    w.player();
    chest(0x3001, "Chest");
    chest(0x3002, "Coffer");
    w.add_in(0x4001, "Gem", 0x3001);
  }
  void chest(std::uint32_t id, std::string name) {
    Weenie& c = w.add(id, std::move(name));
    c.pwd.bitfield = 0x1 | 0x4;
    c.pwd.items_capacity = 20;
    c.pwd.use_radius = 2.5F;
  }
  InventorySinks s() { return w.sinks(); }
  InventoryWorld w;
};

TEST_F(InventoryGround, OpeningAnotherClosesTheFirst) {
  EXPECT_EQ(attempt_set_ground_object(w.world, oid(0x3001), s(), ServerTime{1.0}), 2U);
  EXPECT_TRUE(on_view_contents(w.world, oid(0x3001), s(), ServerTime{1.5}));
  ASSERT_EQ(w.world.object_range_checks.entries.size(), 1U);
  EXPECT_EQ(w.world.object_range_checks.entries[0].handler, RangeHandler::ExternalContainer);
  EXPECT_EQ(w.world.object_range_checks.entries[0].range, 2.5);
  EXPECT_EQ(w.world.object_range_checks.entries[0].next_update, 2.5);
  w.world.set_selected_object(oid(0x4001), SelectionForce::Unforced, w.notices);
  w.notices.take();

  EXPECT_EQ(attempt_set_ground_object(w.world, oid(0x3002), s(), ServerTime{3.0}), 2U);
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryNoLongerViewingContents{oid(0x3001)}}));
  EXPECT_EQ(w.notices.take(),
            (std::vector<Notice>({notice::GroundContainer{ObjectId{}},
                                  notice::SelectionChanged{oid(0x4001), std::nullopt}})));
  EXPECT_TRUE(w.world.object_range_checks.entries[0].queued_for_deletion);
  EXPECT_TRUE(w.world.objects.tables.doomed.contains(oid(0x4001)));
  EXPECT_EQ(w.world.ground_object, oid(0x3002));

  EXPECT_EQ(attempt_set_ground_object(w.world, oid(0x3002), s(), ServerTime{4.0}), 3U);
  EXPECT_TRUE(w.sent().empty());
}

TEST_F(InventoryGround, RefusalsAndCreatures) {
  Weenie& locked = w.add(0x3003, "Strongbox");
  locked.pwd.items_capacity = 5;
  EXPECT_EQ(attempt_set_ground_object(w.world, oid(0x3003), s(), ServerTime{1.0}), 0U);
  EXPECT_EQ(w.lines(), std::vector<std::string>({"The Strongbox is locked"}));
  w.add(0x3004, "Drudge").pwd.obj_type = 0x10;
  EXPECT_EQ(attempt_set_ground_object(w.world, oid(0x3004), s(), ServerTime{1.0}), 1U);
  EXPECT_EQ(attempt_set_ground_object(w.world, oid(0x9999), s(), ServerTime{1.0}), 5U);
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"The object has no representation on the client."}));
  w.world.request_lock.pending = InventoryRequest::Drop;
  EXPECT_EQ(attempt_set_ground_object(w.world, oid(0x3001), s(), ServerTime{1.0}), 4U);
}

TEST_F(InventoryGround, APackBeingPickedUpDoesNotOpenTheView) {
  ASSERT_TRUE(set_ground_object(w.world, GroundOpen::Open, oid(0x3001), SendClose::Yes, s(),
                                ServerTime{1.0}));
  w.world.request_lock = RequestLock{InventoryRequest::PickUp, oid(0x3001), ServerTime{1.0}, false};
  EXPECT_FALSE(on_view_contents(w.world, oid(0x3001), s(), ServerTime{1.2}));
  EXPECT_TRUE(w.world.request_lock.held());
  w.world.request_lock.pending = InventoryRequest::ViewAsGroundContainer;
  EXPECT_TRUE(on_view_contents(w.world, oid(0x3001), s(), ServerTime{1.2}));
  EXPECT_FALSE(w.world.request_lock.held());
}

TEST_F(InventoryGround, CorpsesAreRememberedOnceAndStopViewingSendsNothing) {
  w.world.objects.weenie_mut(oid(0x3001))->pwd.bitfield |= 0x2000;
  ASSERT_TRUE(set_ground_object(w.world, GroundOpen::Open, oid(0x3001), SendClose::Yes, s(),
                                ServerTime{1.0}));
  EXPECT_TRUE(handle_stop_viewing_object_contents(w.world, oid(0x3001), s(), ServerTime{2.0}));
  EXPECT_FALSE(w.world.ground_object);
  EXPECT_EQ(w.world.objects.inventory(oid(0x3001)), nullptr);
  EXPECT_TRUE(w.sent().empty());
  ASSERT_TRUE(set_ground_object(w.world, GroundOpen::Open, oid(0x3001), SendClose::Yes, s(),
                                ServerTime{3.0}));
  EXPECT_EQ(w.world.opened_corpses, std::set<ObjectId>{oid(0x3001)});
  EXPECT_FALSE(handle_stop_viewing_object_contents(w.world, oid(0x3002), s(), ServerTime{4.0}));
}

}  // namespace
}  // namespace ostrel::client_model

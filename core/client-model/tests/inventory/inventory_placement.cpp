#include <gtest/gtest.h>

#include <ostrel/client-model/inventory/drops.hpp>
#include <ostrel/client-model/inventory/placement.hpp>

#include "inventory/inventory_builder.hpp"

namespace ostrel::client_model {
namespace {

using namespace protocol;
using client_contract::drop_target::ItemListSlot;

constexpr ServerTime kNow{50.0};

class InventoryPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    w.player();
    w.add_in(0x1001, "Sword");
  }
  bool place(std::uint32_t item, std::uint32_t container, std::uint32_t split = 0,
             std::uint32_t max = 0) {
    return attempt_to_place_in_container(w.world, oid(item), oid(container), std::nullopt, 0,
                                         AutoMerge::On, split, max, w.sinks(), kNow);
  }
  InventoryWorld w;
};

TEST_F(InventoryPlacement, ItemLegalityRefusals) {
  Weenie& creature = w.add(0x2001, "Drudge");
  creature.pwd.obj_type = 0x10;
  Weenie& stuck = w.add(0x2002, "Statue");
  stuck.pwd.bitfield = 0x4;
  Weenie& held = w.add(0x2003, "Axe");
  held.pwd.wielder_id = oid(0x50000002);
  held.pwd.location = 0x100000;
  Weenie& chest = w.add(0x2004, "Chest");
  chest.pwd.containers_capacity = 2;
  chest.pwd.bitfield = 0x1;
  struct Case {
    std::uint32_t item;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {0x9999, "That item is not valid!"},
      {kPlayer, "You cannot place yourself within a container!"},
      {0x2001, "You cannot pick up creatures!"},
      {0x2002, "The Statue cannot be picked up!"},
      {0x2003, "The Axe is being wielded by someone else!"},
      {0x2004, "The Chest can't be picked up!"},
      {0x1001, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal_text(place_in_container_item_legal(w.world, oid(c.item))), c.text)
        << std::hex << c.item;
  }
}

TEST_F(InventoryPlacement, CapacitiesAreSignedBytes) {
  Weenie& sack = w.pack(0x3001, "Sack", 255);
  w.put(kPlayer, 0x3001);
  w.add(0x1002, "Gem");
  EXPECT_TRUE(will_item_fit_in_container(w.world, oid(0x1002), oid(0x3001), 1, 1));
  sack.pwd.items_capacity = 200;
  EXPECT_FALSE(will_item_fit_in_container(w.world, oid(0x1002), oid(0x3001), 1, 1));
  w.put(0x3001, 0x1002);
  // A whole stack moving within the container needs no new place; a part does.
  EXPECT_TRUE(will_item_fit_in_container(w.world, oid(0x1002), oid(0x3001), 1, 1));
  EXPECT_FALSE(will_item_fit_in_container(w.world, oid(0x1002), oid(0x3001), 1, 2));
  w.world.objects.weenie_mut(oid(0x3001))->pwd.items_capacity = 0;
  EXPECT_FALSE(will_item_fit_in_container(w.world, oid(0x1001), oid(0x3001), 1, 1));
  // A locked container accepts nothing; the player always counts as open.
  w.world.objects.weenie_mut(oid(0x3001))->pwd.items_capacity = 10;
  w.world.objects.weenie_mut(oid(0x3001))->pwd.bitfield = 0;
  EXPECT_FALSE(will_item_fit_in_container(w.world, oid(0x1001), oid(0x3001), 1, 1));
  EXPECT_TRUE(will_item_fit_in_container(w.world, oid(0x1002), oid(kPlayer), 1, 1));
}

TEST_F(InventoryPlacement, FullPackSpillsIntoTheFirstNestedPackThatFits) {
  w.pack(0x3001, "Sack", 1);
  w.put(kPlayer, 0x3001);
  w.add_in(0x1005, "Ring", 0x3001);
  w.pack(0x3002, "Pouch", 0);
  w.pack(0x3003, "Bag", 5);
  w.put(0x3001, 0x3002);
  w.put(0x3001, 0x3003);
  w.add_in(0x2001, "Gem");
  EXPECT_EQ(spill_target(w.world, oid(0x2001), oid(0x3001), std::nullopt, 1, 1), oid(0x3003));
  ASSERT_TRUE(place(0x2001, 0x3001));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x2001), oid(0x3003), 0}}));
}

TEST_F(InventoryPlacement, PartOfTheSelectedStackSplitsTheWholeStackMoves) {
  w.pack(0x3001, "Sack", 10);
  w.put(kPlayer, 0x3001);
  w.stack(0x1002, "Arrow", 300, 10, 100);
  w.put(kPlayer, 0x1002);
  w.world.selected = oid(0x1002);
  ASSERT_TRUE(place(0x1002, 0x3001, 3, 10));
  EXPECT_EQ(w.sent(), std::vector<Request>(
                          {InventoryStackableSplitToContainer{oid(0x1002), oid(0x3001), 0, 3}}));
  release_request_lock(w.world);
  ASSERT_TRUE(place(0x1002, 0x3001, 10, 10));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x1002), oid(0x3001), 0}}));
}

TEST_F(InventoryPlacement, PickingUpMergesIntoACarriedStackWithRoom) {
  w.stack(0x1002, "Arrow", 300, 95, 100);  // too little room
  w.put(kPlayer, 0x1002);
  w.stack(0x1003, "Arrow", 300, 40, 100);
  w.put(kPlayer, 0x1003);
  w.stack(0x2001, "Arrow", 300, 20, 100);  // on the ground
  ASSERT_TRUE(place(0x2001, kPlayer));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryStackableMerge{oid(0x2001), oid(0x1003), 20}}));
  EXPECT_EQ(w.world.selected, oid(0x1003));
  EXPECT_EQ(w.world.request_lock.pending, InventoryRequest::Merge);

  // No stack with room: the normal placement.
  release_request_lock(w.world);
  w.world.objects.weenie_mut(oid(0x1003))->pwd.stack_size = 90;
  ASSERT_TRUE(place(0x2001, kPlayer));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x2001), oid(kPlayer), 0}}));
  EXPECT_EQ(w.world.request_lock.pending, InventoryRequest::PickUp);
}

TEST_F(InventoryPlacement, ContainerRefusals) {
  Weenie& locked = w.add(0x3001, "Chest");
  locked.pwd.items_capacity = 10;
  Weenie& traded = w.pack(0x3002, "Sack", 10);
  traded.trade_state = 1;
  Weenie& hook = w.pack(0x3003, "Hook", 1);
  hook.pwd.hook_type = 1;
  hook.pwd.hook_item_types = 0x1;
  Weenie& owned_hook = w.pack(0x3004, "Hook", 1);
  owned_hook.pwd.hook_type = 1;
  owned_hook.pwd.hook_item_types = 0x1;
  owned_hook.pwd.house_owner_iid = oid(kPlayer);
  struct Case {
    std::uint32_t container;
    const char* text;
  };
  const Case cases[] = {
      {0x9999, "The destination container is not valid!"},
      {0x1001, "You cannot place an object within itself!"},
      {0x3001, "The Chest is locked"},
      {0x3002, "The Sack is being traded"},
      {0x3003,
       "That item cannot be placed on the hook. You must own the house to manipulate the hook."},
      {0x3004, "That item cannot be placed on the hook."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(place(0x1001, c.container));
    EXPECT_EQ(w.lines(), std::vector<std::string>({c.text}));
  }
  EXPECT_TRUE(w.sent().empty());
}

TEST_F(InventoryPlacement, FullTextsNameTheBackpackOrTheContainer) {
  w.world.objects.weenie_mut(oid(kPlayer))->pwd.items_capacity = 1;
  w.world.objects.weenie_mut(oid(kPlayer))->pwd.containers_capacity = 1;
  // A full pack that takes a pack slot, so nothing spills into it.
  w.pack(0x3001, "Sack", 0).pwd.bitfield |= 0x800000;
  w.put(kPlayer, 0x3001);
  w.add(0x2001, "Gem");
  EXPECT_FALSE(place(0x2001, kPlayer));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Backpack is completely full!"}));
  w.pack(0x3002, "Bag", 10);
  EXPECT_FALSE(place(0x3002, kPlayer));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Ilsa can carry no more containers!"}));
  Weenie& chest = w.pack(0x3005, "Chest", 0);
  chest.pwd.containers_capacity = 0;
  EXPECT_FALSE(place(0x2001, 0x3005));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"The Chest is completely full!"}));
  EXPECT_FALSE(place(0x3002, 0x3005));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"The Chest can fit no more containers!"}));
}

TEST_F(InventoryPlacement, MergeLegalityTexts) {
  w.stack(0x1002, "Arrow", 300, 10, 100);
  w.stack(0x1003, "Arrow", 300, 100, 100);
  w.stack(0x1004, "Bolt", 301, 10, 100);
  w.stack(0x1005, "Arrow", 300, 10, 100).trade_state = 1;
  using R = primitives::Permission;
  EXPECT_EQ(is_merge_attempt_legal(w.world, oid(0x1002), oid(0x1002)), R(std::unexpected("")));
  EXPECT_EQ(is_merge_attempt_legal(w.world, oid(0x1001), oid(0x1002)), R(std::unexpected("")));
  EXPECT_EQ(is_merge_attempt_legal(w.world, oid(0x1002), oid(0x1005)),
            R(std::unexpected("You cannot merge items while they are being traded.")));
  EXPECT_EQ(is_merge_attempt_legal(w.world, oid(0x1002), oid(0x1004)),
            R(std::unexpected("You cannot merge different types of items.")));
  EXPECT_EQ(is_merge_attempt_legal(w.world, oid(0x1002), oid(0x1003)),
            R(std::unexpected("The destination stack is already full.")));
  EXPECT_TRUE(is_merge_attempt_legal(w.world, oid(0x1003), oid(0x1002)));
  w.world.attack_in_progress = true;
  EXPECT_EQ(is_merge_attempt_legal(w.world, oid(0x1003), oid(0x1002)),
            R(std::unexpected(kNotWhileAttacking)));
}

TEST_F(InventoryPlacement, HolderMergeMovesNoMoreThanTheRoom) {
  w.stack(0x1002, "Arrow", 300, 50, 100);
  w.stack(0x1003, "Arrow", 300, 80, 100);
  ASSERT_TRUE(item_holder_attempt_merge(w.world, oid(0x1002), oid(0x1003), 0, w.sinks(), kNow));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryStackableMerge{oid(0x1002), oid(0x1003), 20}}));
  EXPECT_EQ(w.world.selected, oid(0x1003));
  // Locked: silently nothing.
  EXPECT_FALSE(item_holder_attempt_merge(w.world, oid(0x1002), oid(0x1003), 0, w.sinks(), kNow));
  EXPECT_TRUE(w.lines().empty());
}

TEST_F(InventoryPlacement, BackpackPlacementShowsAndWithdrawsThePendingRow) {
  w.add(0x2001, "Gem");
  ASSERT_TRUE(place_in_backpack(w.world, oid(0x2001), ForceMain::No, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.notices.take().front(), Notice(notice::PlacementStarted{oid(0x2001)}));
  release_request_lock(w.world);
  w.world.objects.weenie_mut(oid(kPlayer))->pwd.items_capacity = 0;
  EXPECT_FALSE(place_in_backpack(w.world, oid(0x2001), ForceMain::No, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.notices.take(), (std::vector<Notice>({notice::PlacementStarted{oid(0x2001)},
                                                    refusal_line("Backpack is completely full!"),
                                                    notice::PlacementAbandoned{}})));
  EXPECT_FALSE(w.world.objects.weenie(oid(0x2001))->waiting);
}

class InventoryDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    w.player();
    for (std::uint32_t i = 0; i < 6; ++i) {
      w.add_in(0x1000 + i, "Gem");
    }
  }
  bool drop(std::uint32_t item, std::uint32_t index, std::uint32_t split = 0, std::uint32_t max = 0,
            std::optional<std::uint32_t> under = std::nullopt, bool dragged_is_container = false,
            bool container_list = false) {
    ItemListSlot slot;
    slot.container = oid(kPlayer);
    if (under) {
      slot.under = oid(*under);
    }
    slot.index = index;
    slot.num_ui_items = 6;
    slot.dragged_is_container = dragged_is_container;
    slot.container_list = container_list;
    return item_list_accept_drag(w.world, oid(item), slot, split, max, w.sinks(), kNow);
  }
  InventoryWorld w;
};

TEST_F(InventoryDrops, RowMovesSendTheSlotTheListWillHave) {
  EXPECT_FALSE(drop(0x1002, 2));
  EXPECT_FALSE(drop(0x1002, 3));
  EXPECT_TRUE(w.sent().empty());

  ASSERT_TRUE(drop(0x1002, 5));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x1002), oid(kPlayer), 4}}));
  EXPECT_EQ(w.world.pending_row, (PendingRow{oid(0x1002), oid(kPlayer), false, 5}));

  EXPECT_FALSE(drop(0x1003, 1));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Already attempting to place Gem here"}));

  release_request_lock(w.world);
  w.world.pending_row.reset();
  ASSERT_TRUE(drop(0x1005, 2));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x1005), oid(kPlayer), 2}}));
}

TEST_F(InventoryDrops, PartOfAStackKeepsTheTargetSlot) {
  Weenie& arrows = w.stack(0x2001, "Arrow", 300, 10, 100);
  (void)arrows;
  ObjectInventory& inv = *w.world.objects.tables.inventories.get_mut(oid(kPlayer));
  inv.items[2] = oid(0x2001);
  w.world.objects.weenie_mut(oid(0x2001))->pwd.container_id = oid(kPlayer);
  w.world.selected = oid(0x2001);
  ASSERT_TRUE(drop(0x2001, 5, 3, 10));
  EXPECT_EQ(w.sent(), std::vector<Request>(
                          {InventoryStackableSplitToContainer{oid(0x2001), oid(kPlayer), 5, 3}}));
}

TEST_F(InventoryDrops, ListKindRefusals) {
  w.pack(0x3001, "Sack", 10);
  EXPECT_FALSE(drop(0x3001, 0, 0, 0, std::nullopt, true, false));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Cannot place container in item list"}));
  EXPECT_FALSE(drop(0x1001, 0, 0, 0, std::nullopt, false, true));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Cannot place item in container list"}));
  ItemListSlot self{oid(kPlayer), std::nullopt, 0, 6, false, false};
  EXPECT_FALSE(item_list_accept_drag(w.world, oid(kPlayer), self, 1, 1, w.sinks(), kNow));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You cannot place yourself in your inventory!"}));
  Weenie& pouch = w.add(0x3002, "Pouch");
  pouch.pwd.bitfield = 0x800000;
  w.put(kPlayer, 0x3002);
  EXPECT_FALSE(drop(0x1001, 0, 0, 0, 0x3002));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"The Pouch cannot accept items"}));
}

TEST_F(InventoryDrops, DropOnARowWithItemCapacityGoesIntoIt) {
  w.pack(0x3001, "Sack", 10);
  w.put(kPlayer, 0x3001);
  ASSERT_TRUE(drop(0x1001, 0, 0, 0, 0x3001));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x1001), oid(0x3001), 0}}));
  EXPECT_FALSE(w.world.pending_row);
}

class InventoryDrops3d : public ::testing::Test {
 protected:
  void SetUp() override { w.player_with_sword_and_arrows(); }
  bool drop(std::uint32_t item, std::optional<std::uint32_t> target, std::uint32_t split = 0,
            std::uint32_t max = 0, DropAllowed allowed = DropAllowed::Yes,
            OnGround ground = OnGround::Yes) {
    std::optional<ObjectId> t;
    if (target) {
      t = oid(*target);
    }
    return attempt_place_in_3d(w.world, oid(item), t, allowed, ground, split, max, w.sinks(), kNow);
  }
  InventoryWorld w;
};

TEST_F(InventoryDrops3d, WorldDrops) {
  ASSERT_TRUE(drop(0x1001, std::nullopt));
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryDropItem{oid(0x1001)}}));
  release_request_lock(w.world);
  w.world.selected = oid(0x1002);
  ASSERT_TRUE(drop(0x1002, std::nullopt, 4, 10));
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryStackableSplitTo3d{oid(0x1002), 4}}));
  release_request_lock(w.world);
  EXPECT_FALSE(drop(0x1001, std::nullopt, 0, 0, DropAllowed::No));
  EXPECT_TRUE(w.lines().empty());
  EXPECT_FALSE(drop(0x1001, std::nullopt, 0, 0, DropAllowed::Yes, OnGround::No));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You cannot do that in mid air"}));
  w.world.objects.weenie_mut(oid(0x1001))->current_state = PositionState::In3dView;
  EXPECT_FALSE(drop(0x1001, std::nullopt));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Move cancelled"}));
  w.add(0x2001, "Stone");
  EXPECT_FALSE(drop(0x2001, std::nullopt));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You must first pick up the Stone"}));
  w.world.objects.weenie_mut(oid(0x1001))->trade_state = 1;
  EXPECT_FALSE(drop(0x1001, std::nullopt));
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"You are trading the Sword, it cannot be dropped"}));
}

TEST_F(InventoryDrops3d, DropsOnObjects) {
  Weenie& vendor = w.add(0x4001, "Grocer");
  vendor.pwd.bitfield = 0x204;
  vendor.pwd.obj_type = 0x10;
  w.world.selected = oid(0x1002);
  EXPECT_FALSE(drop(0x1002, 0x4001, 4, 10));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You must split the stack before selling it."}));
  w.world.selected.reset();
  EXPECT_TRUE(drop(0x1002, 0x4001));
  EXPECT_EQ(w.world.shop.attempt_open_vendor, oid(0x4001));
  EXPECT_EQ(w.world.shop.attempt_sale_object, oid(0x1002));
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryUseEvent{oid(0x4001)}}));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Approaching Grocer"}));

  w.world.last_used.reset();
  Weenie& monster = w.add(0x4002, "Drudge");
  monster.pwd.obj_type = 0x10;
  EXPECT_TRUE(drop(0x1002, 0x4002));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryGiveObjectRequest{oid(0x4002), oid(0x1002), 10}}));
  release_request_lock(w.world);

  Weenie& chest = w.pack(0x4003, "Chest", 10);
  EXPECT_FALSE(drop(0x1001, 0x4003));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You must open the Chest first"}));
  chest.pwd.bitfield = 0;
  EXPECT_FALSE(drop(0x1001, 0x4003));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"The Chest is locked"}));
  chest.pwd.bitfield = 0x1;
  w.world.ground_object = oid(0x4003);
  EXPECT_TRUE(drop(0x1001, 0x4003));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x1001), oid(0x4003), 0}}));
  release_request_lock(w.world);

  w.add(0x4004, "Lamp");
  EXPECT_FALSE(drop(0x1001, 0x4004, 0, 0, DropAllowed::No));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Cannot give Sword to Lamp"}));
}

TEST_F(InventoryDrops3d, DragOntoAnotherPlayerOffersTrade) {
  Weenie& other = w.add(0x50000002, "Bram");
  other.pwd.bitfield = 0x8;
  w.world.player_system.options.options |= 0x04000000;
  w.world.trade.partner = oid(0x50000002);
  EXPECT_TRUE(drop(0x1001, 0x50000002));
  EXPECT_EQ(w.notices.take(), std::vector<Notice>({notice::TradeItemPending{oid(0x1001)}}));
  w.world.trade.partner = oid(0x50000003);
  EXPECT_FALSE(drop(0x1001, 0x50000002));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"You are already trading with someone else."}));
}

TEST_F(InventoryDrops3d, DragOntoAnotherPlayerWithNoTradeRecordsTheAttempt) {
  Weenie& other = w.add(0x50000002, "Bram");
  other.pwd.bitfield = 0x8;
  w.world.player_system.options.options |= 0x04000000;
  EXPECT_TRUE(drop(0x1001, 0x50000002));
  // The trade opens once the server registers it; the item is offered then.
  EXPECT_EQ(w.world.trade.attempt_to_player, oid(0x50000002));
  EXPECT_EQ(w.world.trade.attempt_object, oid(0x1001));
}

TEST_F(InventoryDrops3d, DropOnThePlayerPicksUp) {
  w.add(0x2001, "Stone");
  EXPECT_TRUE(drop(0x2001, kPlayer));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x2001), oid(kPlayer), 0}}));
}

}  // namespace
}  // namespace ostrel::client_model

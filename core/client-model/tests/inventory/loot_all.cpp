#include <gtest/gtest.h>

#include <ostrel/client-model/inventory/loot_all.hpp>

#include "commerce/commerce_builder.hpp"

namespace ostrel::client_model {
namespace {

constexpr ServerTime kNow{40.0};
constexpr std::uint32_t kChest = 0x9001;

class LootAllRun : public ::testing::Test {
 protected:
  void SetUp() override {
    w.player();
    open_chest(kChest);
  }
  void open_chest(std::uint32_t id) {
    if (w.world.objects.weenie(oid(id)) == nullptr) {
      w.pack(id, "Chest", 30);
    }
    w.world.ground_object = oid(id);
  }
  Weenie& item(std::uint32_t id, const char* name, std::uint32_t wcid,
               std::uint32_t chest = kChest) {
    w.add(id, name).pwd.wcid = wcid;
    return w.put(chest, id);
  }
  // The server moved the item into the main pack.
  void moved(std::uint32_t id, std::uint32_t chest = kChest) {
    std::erase(w.world.objects.tables.inventories.get_mut(oid(chest))->items, oid(id));
    w.put(kPlayer, id);
    release_request_lock(w.world);
  }
  std::uint8_t step() { return loot_all_step(w.world, w.out, w.notices, kNow); }
  // The item of each move sent so far.
  std::vector<ObjectId> moves() {
    std::vector<ObjectId> out;
    for (const Request& r : w.requests_sent()) {
      if (const auto* put = r.get<protocol::InventoryPutItemInContainer>()) {
        out.push_back(put->item);
      } else if (const auto* split = r.get<protocol::InventoryStackableSplitToContainer>()) {
        out.push_back(split->stack);
      }
    }
    return out;
  }
  void carry_appraised(std::uint32_t id, std::uint32_t wcid, std::int32_t limit) {
    w.add(id, "Carried").pwd.wcid = wcid;
    w.put(kPlayer, id);
    protocol::AppraisalProfile profile;
    profile.tables.ints = protocol::PackedHash<std::uint32_t, std::int32_t>{16, {{279, limit}}};
    w.world.appraisals.set(oid(id), profile);
  }
  CommerceWorld w;
};

TEST_F(LootAllRun, StartsOnlyOnTheOpenedGroundContainer) {
  EXPECT_FALSE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(0x9002)));
  EXPECT_FALSE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, ObjectId{}));
  std::optional<LootAll> run;
  const Objects no_player{};
  EXPECT_FALSE(start_loot_all(run, no_player, oid(kChest), oid(kChest)));
  EXPECT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  stop_loot_all(w.world.loot_all);
  EXPECT_FALSE(w.world.loot_all);
  EXPECT_EQ(step(), kLootRunning);
}

TEST_F(LootAllRun, AnEmptyContainerEndsAtOnceWithoutALine) {
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  EXPECT_EQ(step(), kLootFinished);
  EXPECT_FALSE(w.world.loot_all);
  EXPECT_TRUE(w.lines().empty());
}

TEST_F(LootAllRun, MovesOneItemAtATimeUntilTheContainerIsEmpty) {
  item(0x1001, "Apple", 1);
  item(0x1002, "Pear", 2);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  EXPECT_EQ(step(), kLootRunning);
  EXPECT_EQ(moves(), std::vector<ObjectId>({oid(0x1001)}));
  EXPECT_EQ(step(), kLootRunning);
  EXPECT_TRUE(moves().empty());
  moved(0x1001);
  EXPECT_EQ(step(), kLootRunning);
  EXPECT_EQ(moves(), std::vector<ObjectId>({oid(0x1002)}));
  moved(0x1002);
  EXPECT_EQ(step(), kLootFinished);
  EXPECT_TRUE(w.lines().empty());
}

TEST_F(LootAllRun, ItemsPassedOverAreCountedAndQuestItemsGetALineOfTheirOwn) {
  item(0x1001, "Apple", 1);
  item(0x1002, "Pear", 2);
  item(0x1003, "Plum", 3);
  item(0x1004, "Quest Gem", 4);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(step(), kLootRunning);
    if (i == 3) {
      note_loot_refusal(w.world.loot_all, kRefusalQuestDone, OwnAttempt::Yes);
    }
    release_request_lock(w.world);
  }
  EXPECT_EQ(moves(), std::vector<ObjectId>({oid(0x1001), oid(0x1002), oid(0x1003), oid(0x1004)}));
  w.notices.take();
  EXPECT_EQ(step(), kLootFinished);
  EXPECT_EQ(w.lines(),
            std::vector<std::string>(
                {"Left the Quest Gem behind because you have finished its quest as many times as "
                 "you can.",
                 "Loot All left 3 items behind."}));
}

TEST_F(LootAllRun, AFinishedQuestIsRememberedForTheContainerAndForItsClass) {
  item(0x1004, "Quest Gem", 4);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  ASSERT_EQ(step(), kLootRunning);
  w.world.server_says_attempt_failed(oid(0x1004), kRefusalQuestDone, w.notices);
  EXPECT_EQ(w.world.loot_all->refusal, kRefusalQuestDone);
  EXPECT_EQ(step(), kLootFinished);
  EXPECT_EQ(w.world.loot_memory.done_classes, std::set<std::uint32_t>({4}));
  moves();
  w.notices.take();

  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  EXPECT_EQ(step(), kLootFinished);
  EXPECT_TRUE(moves().empty());
  EXPECT_EQ(w.lines().size(), 1U);

  open_chest(0x9002);
  item(0x2004, "Quest Gem", 4, 0x9002);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(0x9002)));
  EXPECT_EQ(step(), kLootFinished);
  EXPECT_TRUE(moves().empty());
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Left the Quest Gem behind because you have "
                                                 "finished its quest as many times as you can."}));
}

TEST_F(LootAllRun, RefusalsNotedWhileWaitingTellTheReason) {
  struct Case {
    std::uint32_t code;
    const char* line;
  };
  const Case cases[] = {
      {1086, "Left the Relic behind because you finished its quest too recently."},
      {1093, "Left the Relic behind because it needs a quest you have not finished."},
      {1412, "Left the Relic behind because you can carry only one."},
  };
  std::uint32_t id = 0x1001;
  for (const Case& c : cases) {
    item(id, "Relic", 0);
    ASSERT_TRUE(
        start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
    ASSERT_EQ(step(), kLootRunning);
    note_loot_refusal(w.world.loot_all, c.code, OwnAttempt::No);
    // A later refusal without a telling code does not replace a telling one.
    note_loot_refusal(w.world.loot_all, 0x2A, OwnAttempt::Yes);
    release_request_lock(w.world);
    w.notices.take();
    EXPECT_EQ(step(), kLootFinished);
    EXPECT_EQ(w.lines(), std::vector<std::string>({c.line})) << c.code;
    std::erase(w.world.objects.tables.inventories.get_mut(oid(kChest))->items, oid(id));
    ++id;
  }
}

TEST_F(LootAllRun, ARefusalWithoutReasonIsACarryLimitOnlyWhenThePlayerHasThatKind) {
  item(0x1001, "Coin", 50);
  w.add(0x3002, "Coin").pwd.wcid = 50;
  w.put(kPlayer, 0x3002);
  item(0x1002, "Leaf", 60);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  ASSERT_EQ(step(), kLootRunning);
  note_loot_refusal(w.world.loot_all, 0, OwnAttempt::No);
  release_request_lock(w.world);
  w.notices.take();
  ASSERT_EQ(step(), kLootRunning);
  note_loot_refusal(w.world.loot_all, 0, OwnAttempt::No);
  release_request_lock(w.world);
  EXPECT_EQ(step(), kLootFinished);
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"Left the Coin behind because you can carry only one.",
                                      "Loot All left 1 item behind."}));
}

TEST_F(LootAllRun, ARememberedCarryLimitCountsOnlyWhileThePlayerCarriesThatKind) {
  item(0x1001, "Idol", 70);
  w.world.loot_memory.by_container[oid(kChest)][oid(0x1001)] =
      LeftBehindRecord{LeftBehind::CarryLimit, 1};
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  EXPECT_EQ(step(), kLootRunning);
  EXPECT_EQ(moves(), std::vector<ObjectId>({oid(0x1001)}));
  stop_loot_all(w.world.loot_all);
  release_request_lock(w.world);

  w.add(0x3001, "Idol").pwd.wcid = 70;
  w.put(kPlayer, 0x3001);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  w.notices.take();
  EXPECT_EQ(step(), kLootFinished);
  EXPECT_TRUE(moves().empty());
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"Left the Idol behind because you can carry only one."}));
}

TEST_F(LootAllRun, AnAppraisedCarryLimitLeavesWhatWouldGoOverIt) {
  carry_appraised(0x3001, 80, 2);
  w.stack(0x3002, "Shard", 80, 1, 10);
  w.put(kPlayer, 0x3002);
  w.stack(0x1001, "Shard", 80, 1, 10);
  w.put(kChest, 0x1001);
  EXPECT_EQ(unique_limit(w.world, oid(0x1001)), 2U);
  EXPECT_EQ(carried_of_class(w.world, 80), 2U);
  EXPECT_EQ(carried_of_class(w.world, 0), 0U);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  w.notices.take();
  EXPECT_EQ(step(), kLootFinished);
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"Left the Shard behind because you can carry only 2."}));
  EXPECT_EQ(w.world.loot_memory.by_container[oid(kChest)][oid(0x1001)],
            (LeftBehindRecord{LeftBehind::CarryLimit, 2}));
}

TEST_F(LootAllRun, ClosingTheContainerStopsTheRunWithoutALine) {
  item(0x1001, "Apple", 1);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  w.world.ground_object.reset();
  EXPECT_EQ(step(), kLootContainerClosed);
  EXPECT_FALSE(w.world.loot_all);
  EXPECT_TRUE(w.lines().empty());
}

TEST_F(LootAllRun, APartlyMovedStackCountsAsMovedAndTheRestIsTakenNext) {
  w.stack(0x1001, "Arrow", 300, 10, 100);
  w.put(kChest, 0x1001);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  ASSERT_EQ(step(), kLootRunning);
  EXPECT_EQ(moves(), std::vector<ObjectId>({oid(0x1001)}));
  w.world.objects.weenie_mut(oid(0x1001))->pwd.stack_size = 4;
  release_request_lock(w.world);
  ASSERT_EQ(step(), kLootRunning);
  EXPECT_EQ(moves(), std::vector<ObjectId>({oid(0x1001)}));
  ASSERT_TRUE(w.world.loot_all->waiting_on);
  EXPECT_EQ(w.world.loot_all->waiting_on->second, std::optional<std::uint16_t>(4));
}

TEST_F(LootAllRun, StopsWhenThePlayerWouldCarryTooMuch) {
  Qualities q;
  q.ints = std::map<std::uint32_t, std::int32_t>{{5, 2000000000}};
  w.world.objects.weenie_mut(oid(kPlayer))->qualities = q;
  item(0x1001, "Anvil", 1);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  EXPECT_EQ(step(), kLootTooHeavy);
  EXPECT_TRUE(moves().empty());
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"Loot All stopped because you are carrying too much."}));
}

TEST_F(LootAllRun, StopsWhenThePackHasNoRoom) {
  w.world.objects.weenie_mut(oid(kPlayer))->pwd.items_capacity = 0;
  item(0x1001, "Apple", 1);
  ASSERT_TRUE(
      start_loot_all(w.world.loot_all, w.world.objects, w.world.ground_object, oid(kChest)));
  w.notices.take();
  EXPECT_EQ(step(), kLootPackFull);
  EXPECT_FALSE(w.world.loot_all);
  const std::vector<std::string> lines = w.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Loot All stopped because your pack is full.");
}

TEST_F(LootAllRun, ADeletedObjectIsForgottenAsContainerAndAsItem) {
  w.world.loot_memory.by_container[oid(kChest)][oid(0x1001)] =
      LeftBehindRecord{LeftBehind::QuestNeeded, 0};
  w.world.loot_memory.by_container[oid(0x9002)][oid(0x1002)] =
      LeftBehindRecord{LeftBehind::QuestNeeded, 0};
  w.add(0x1002, "Relic");
  w.world.delete_object(oid(kChest), dispatch_to(w.notices), kNow);
  w.world.delete_object(oid(0x1002), dispatch_to(w.notices), kNow);
  EXPECT_FALSE(w.world.loot_memory.by_container.contains(oid(kChest)));
  EXPECT_TRUE(w.world.loot_memory.by_container.at(oid(0x9002)).empty());
}

}  // namespace
}  // namespace ostrel::client_model

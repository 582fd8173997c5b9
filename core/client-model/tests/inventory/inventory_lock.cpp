#include <gtest/gtest.h>

#include <ostrel/client-model/inventory/inventory_lock.hpp>

#include "inventory/inventory_builder.hpp"

namespace ostrel::client_model {
namespace {

using namespace protocol;

constexpr ServerTime kNow{100.0};

class InventoryLock : public ::testing::Test {
 protected:
  void SetUp() override {
    w.player_with_sword_and_arrows();
    w.add(0x2001, "Pebble");  // lies in the world
  }
  InventoryWorld w;
};

TEST_F(InventoryLock, EachPrimitiveSendsItsMessageAndTakesItsLock) {
  struct Case {
    const char* name;
    std::function<Attempt(InventoryWorld&)> run;
    Request request;
    InventoryRequest kind;
    std::uint32_t object;
  };
  const Case cases[] = {
      {"give",
       [](InventoryWorld& x) {
         return attempt_give(x.world, oid(0x1001), oid(0x3001), 4000000000U, x.sinks(), kNow,
                             Quiet::No);
       },
       InventoryGiveObjectRequest{oid(0x3001), oid(0x1001), 4000000000U}, InventoryRequest::Give,
       0x1001},
      {"merge clamps",
       [](InventoryWorld& x) {
         return attempt_merge(x.world, oid(0x1002), oid(0x1003), 4000000000U, x.sinks(), kNow,
                              Quiet::No);
       },
       InventoryStackableMerge{oid(0x1002), oid(0x1003), 2147483647}, InventoryRequest::Merge,
       0x1002},
      {"drop carried",
       [](InventoryWorld& x) {
         return attempt_put_in_3d(x.world, oid(0x1001), x.sinks(), kNow, Quiet::No);
       },
       InventoryDropItem{oid(0x1001)}, InventoryRequest::Drop, 0x1001},
      {"drop lying in the world",
       [](InventoryWorld& x) {
         return attempt_put_in_3d(x.world, oid(0x2001), x.sinks(), kNow, Quiet::No);
       },
       InventoryDropItem{oid(0x2001)}, InventoryRequest::Move, 0x2001},
      {"drop unknown",
       [](InventoryWorld& x) {
         return attempt_put_in_3d(x.world, oid(0x9999), x.sinks(), kNow, Quiet::No);
       },
       InventoryDropItem{oid(0x9999)}, InventoryRequest::Drop, 0x9999},
      {"put in container",
       [](InventoryWorld& x) {
         return attempt_put_in_container(x.world, oid(0x1001), oid(0x4001), 3, x.sinks(), kNow,
                                         Quiet::No);
       },
       InventoryPutItemInContainer{oid(0x1001), oid(0x4001), 3}, InventoryRequest::PutInContainer,
       0x1001},
      {"pick up",
       [](InventoryWorld& x) {
         return attempt_put_in_container(x.world, oid(0x2001), oid(kPlayer), 0, x.sinks(), kNow,
                                         Quiet::No);
       },
       InventoryPutItemInContainer{oid(0x2001), oid(kPlayer), 0}, InventoryRequest::PickUp, 0x2001},
      {"split to 3d",
       [](InventoryWorld& x) {
         return attempt_split_to_3d(x.world, oid(0x1002), 3, x.sinks(), kNow, Quiet::No);
       },
       InventoryStackableSplitTo3d{oid(0x1002), 3}, InventoryRequest::Split, 0x1002},
      {"split to container",
       [](InventoryWorld& x) {
         return attempt_split_to_container(x.world, oid(0x1002), oid(0x4001), 2, 3, x.sinks(), kNow,
                                           Quiet::No);
       },
       InventoryStackableSplitToContainer{oid(0x1002), oid(0x4001), 2, 3}, InventoryRequest::Split,
       0x1002},
      {"wield whole",
       [](InventoryWorld& x) {
         return attempt_wield(x.world, oid(0x1001), 0x100000, 1, 1, x.sinks(), kNow, Quiet::No);
       },
       InventoryGetAndWieldItem{oid(0x1001), 0x100000}, InventoryRequest::Wield, 0x1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InventoryWorld x;
    x.world = w.world;
    ASSERT_TRUE(c.run(x).has_value());
    EXPECT_EQ(x.sent(), std::vector<Request>({c.request}));
    EXPECT_EQ(x.world.request_lock.pending, c.kind);
    EXPECT_EQ(x.world.request_lock.object, oid(c.object));
    EXPECT_EQ(x.world.request_lock.at, kNow);
    if (const Weenie* item = x.world.objects.weenie(oid(c.object))) {
      EXPECT_TRUE(item->waiting);
    }
    EXPECT_TRUE(x.notices.notices().empty());
  }
}

TEST_F(InventoryLock, SplitsRecordThePendingSplit) {
  ASSERT_TRUE(attempt_split_to_3d(w.world, oid(0x1002), 3, w.sinks(), kNow, Quiet::No));
  EXPECT_EQ(w.world.pending_split, (PendingSplit{300, 3, kNow}));
  release_request_lock(w.world);
  ASSERT_TRUE(attempt_split_to_3d(w.world, oid(0x9999), 5, w.sinks(), kNow, Quiet::No));
  // An unknown stack sends its request but leaves the last pending split alone.
  EXPECT_EQ(w.world.pending_split, (PendingSplit{300, 3, kNow}));
}

TEST_F(InventoryLock, GateRefusesWithTheLockTextFirstAndSendsNothing) {
  w.world.attack_in_progress = true;
  EXPECT_EQ(attempt_give(w.world, oid(0x1001), oid(0x3001), 1, w.sinks(), kNow, Quiet::No),
            std::unexpected(std::string(kNotWhileAttacking)));
  w.world.request_lock = RequestLock{InventoryRequest::Drop, oid(0x1002), kNow, true};
  const RequestLock held = w.world.request_lock;
  for (Attempt a :
       {attempt_give(w.world, oid(0x1001), oid(0x3001), 1, w.sinks(), kNow, Quiet::No),
        attempt_merge(w.world, oid(0x1001), oid(0x1002), 1, w.sinks(), kNow, Quiet::No),
        attempt_wield(w.world, oid(0x1001), 1, 1, 1, w.sinks(), kNow, Quiet::No),
        attempt_put_in_3d(w.world, oid(0x1001), w.sinks(), kNow, Quiet::No),
        attempt_split_to_3d(w.world, oid(0x1002), 1, w.sinks(), kNow, Quiet::No),
        attempt_put_in_container(w.world, oid(0x1001), oid(kPlayer), 0, w.sinks(), kNow, Quiet::No),
        attempt_split_to_container(w.world, oid(0x1002), oid(kPlayer), 0, 1, w.sinks(), kNow,
                                   Quiet::No)}) {
    EXPECT_EQ(a, std::unexpected(std::string(kOneItemAtATime)));
  }
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(w.world.request_lock, held);
  const std::vector<Notice> notices = w.notices.take();
  ASSERT_EQ(notices.size(), 8U);
  EXPECT_EQ(notices[0], Notice(refusal_line(kNotWhileAttacking)));
  EXPECT_EQ(notices[1], Notice(refusal_line(kOneItemAtATime)));

  // Quiet refusals are only returned.
  EXPECT_FALSE(attempt_give(w.world, oid(0x1001), oid(0x3001), 1, w.sinks(), kNow, Quiet::Yes));
  EXPECT_TRUE(w.notices.notices().empty());
}

TEST_F(InventoryLock, WieldingPartOfTheSelectedStackSplitsWithoutTheLock) {
  w.world.selected = oid(0x1002);
  ASSERT_TRUE(attempt_wield(w.world, oid(0x1002), 0x800000, 5, 10, w.sinks(), kNow, Quiet::No));
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryStackableSplitToWield{oid(0x1002), 0x800000, 5}}));
  EXPECT_FALSE(w.world.request_lock.held());
  EXPECT_TRUE(w.world.objects.weenie(oid(0x1002))->waiting);

  ASSERT_TRUE(attempt_wield(w.world, oid(0x1002), 0x800000, 10, 10, w.sinks(), kNow, Quiet::No));
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryGetAndWieldItem{oid(0x1002), 0x800000}}));
  EXPECT_EQ(w.world.request_lock.pending, InventoryRequest::Wield);
}

TEST_F(InventoryLock, WieldingAnUnselectedStackTakesTheWholeStack) {
  ASSERT_TRUE(attempt_wield(w.world, oid(0x1002), 0x800000, 5, 10, w.sinks(), kNow, Quiet::No));
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryGetAndWieldItem{oid(0x1002), 0x800000}}));
}

TEST_F(InventoryLock, AppraiseAndInscriptionNeedNoLock) {
  w.world.request_lock.pending = InventoryRequest::Give;
  attempt_appraise(w.world, oid(0x1001), w.sinks());
  attempt_set_inscription(w.world, oid(0x1001), "Mine", w.sinks());
  EXPECT_EQ(w.sent(), (std::vector<Request>({ItemAppraise{oid(0x1001)},
                                             WritingSetInscription{oid(0x1001), "Mine"}})));
}

TEST_F(InventoryLock, AttemptFailedTextsJoinPrefixAndSuffix) {
  w.stack(0x1003, "Arrow", 300, 1, 100);
  struct Case {
    InventoryRequest kind;
    std::uint32_t object;
    std::uint32_t error;
    const char* text;
  };
  const Case cases[] = {
      {InventoryRequest::Merge, 0x9999, 29, "The  can't be merged - you're too busy"},
      {InventoryRequest::Merge, 0x1003, 0, "The Arrows can't be merged"},
      {InventoryRequest::Split, 0x1003, 32,
       "The Arrows can't be split - you must control both objects"},
      {InventoryRequest::Move, 0x1003, 40,
       "The Arrow can't be moved - the item is under someone else's control"},
      {InventoryRequest::PickUp, 0x1002, 42,
       "The Arrows can't be picked up - you are too encumbered"},
      {InventoryRequest::PutInContainer, 0x1001, 54,
       "The Sword can't be put in the container - action cancelled"},
      {InventoryRequest::Drop, 0x1001, 55, "The Sword can't be dropped - unable to move to object"},
      {InventoryRequest::Wield, 0x1001, 1006,
       "The Sword can't be wielded - the container is closed"},
      {InventoryRequest::Give, 0x1001, 7, "The Sword can't be given"},
      {InventoryRequest::ShopEvent, 0x1001, 29, " - you're too busy"},
      {InventoryRequest::ViewAsGroundContainer, 0x1001, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attempt_failed_text(c.kind, w.world, oid(c.object), c.error), c.text);
  }
}

TEST_F(InventoryLock, AttemptFailedReleasesTheLockAndClearsTheRow) {
  ASSERT_TRUE(
      attempt_put_in_container(w.world, oid(0x1001), oid(kPlayer), 2, w.sinks(), kNow, Quiet::No));
  w.world.pending_row = PendingRow{oid(0x1001), oid(kPlayer), false, 2};
  on_attempt_failed(w.world, oid(0x1001), 1006, w.notices);
  EXPECT_FALSE(w.world.request_lock.held());
  EXPECT_FALSE(w.world.pending_row);
  EXPECT_FALSE(w.world.objects.weenie(oid(0x1001))->waiting);
  EXPECT_EQ(
      w.notices.take(),
      (std::vector<Notice>(
          {notice::FeedbackText{
               "The Sword can't be put in the container - the container is closed",
               client_contract::Feedback{client_contract::feedback_kind::Local{}, std::nullopt},
               26},
           notice::AttemptFailed{oid(0x1001), 1006}})));
}

TEST_F(InventoryLock, ReleasedOnlyForItsOwnObject) {
  ASSERT_TRUE(attempt_put_in_3d(w.world, oid(0x1001), w.sinks(), kNow, Quiet::No));
  EXPECT_FALSE(release_request_lock_for(w.world, oid(0x1002)));
  EXPECT_TRUE(w.world.request_lock.held());
  EXPECT_TRUE(release_request_lock_for(w.world, oid(0x1001)));
  EXPECT_EQ(w.world.request_lock, RequestLock{});
}

TEST_F(InventoryLock, LostAnswerIsGivenUpAfterTheTimeOut) {
  ASSERT_TRUE(attempt_put_in_3d(w.world, oid(0x1001), w.sinks(), kNow, Quiet::No));
  EXPECT_FALSE(watch_request_lock(w.world, ServerTime{kNow.value + 14.9}));
  EXPECT_TRUE(w.world.request_lock.held());
  EXPECT_TRUE(watch_request_lock(w.world, ServerTime{kNow.value + 15.0}));
  EXPECT_FALSE(w.world.request_lock.held());
  EXPECT_FALSE(w.world.objects.weenie(oid(0x1001))->waiting);
  EXPECT_TRUE(attempt_put_in_3d(w.world, oid(0x1002), w.sinks(), kNow, Quiet::No));
}

TEST_F(InventoryLock, LockIsGivenUpWhenItsObjectIsDeletedOrLeavesThePlayer) {
  ASSERT_TRUE(attempt_give(w.world, oid(0x1001), oid(0x3001), 1, w.sinks(), kNow, Quiet::No));
  w.world.objects.weenie_mut(oid(0x1001))->pwd.container_id = oid(0x3001);
  EXPECT_TRUE(watch_request_lock(w.world, kNow));
  EXPECT_FALSE(w.world.request_lock.held());

  ASSERT_TRUE(attempt_give(w.world, oid(0x1002), oid(0x3001), 1, w.sinks(), kNow, Quiet::No));
  w.world.objects.tables.weenies.remove(oid(0x1002));
  EXPECT_TRUE(watch_request_lock(w.world, kNow));
  EXPECT_FALSE(w.world.request_lock.held());

  // A pick-up's object was never the player's, so staying outside does not release it.
  ASSERT_TRUE(
      attempt_put_in_container(w.world, oid(0x2001), oid(kPlayer), 0, w.sinks(), kNow, Quiet::No));
  EXPECT_FALSE(watch_request_lock(w.world, kNow));
  EXPECT_FALSE(request_lock_object_deleted(w.world, oid(0x1001)));
  EXPECT_TRUE(request_lock_object_deleted(w.world, oid(0x2001)));
  EXPECT_FALSE(w.world.request_lock.held());
}

TEST_F(InventoryLock, SplitSizesFollowTheSelection) {
  EXPECT_EQ(split_for(w.world, oid(0x1002), 3, 10),
            (std::pair<std::uint32_t, std::uint32_t>{10, 10}));
  EXPECT_EQ(split_for(w.world, oid(0x9999), 3, 10),
            (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  w.world.selected = oid(0x1002);
  EXPECT_EQ(split_for(w.world, oid(0x1002), 3, 10),
            (std::pair<std::uint32_t, std::uint32_t>{3, 10}));
  EXPECT_EQ(object_split_size(w.world, oid(0x1002), 3), 3U);
  EXPECT_EQ(object_split_size(w.world, oid(0x1001), 3), 1U);
}

TEST_F(InventoryLock, RefreshResetsTheSplitOnNewSelectionOrStackChange) {
  w.world.objects.weenie_mut(oid(0x1002))->pwd.stack_size = 20;
  w.world.selected = oid(0x1002);
  refresh_stack_split(w.world);
  EXPECT_EQ(w.world.split, (SplitState{20, 20}));
  w.world.split.split_size = 7;
  refresh_stack_split(w.world);
  EXPECT_EQ(w.world.split, (SplitState{7, 20}));
  w.world.objects.weenie_mut(oid(0x1002))->pwd.stack_size = 12;
  refresh_stack_split(w.world);
  EXPECT_EQ(w.world.split, (SplitState{12, 12}));

  // Food in an open vendor's stock starts at one.
  w.world.shop.vendor_id = oid(0x7001);
  Weenie& food = w.stack(0x7002, "Apple", 50, 30, 100);
  food.pwd.obj_type = 0x20;
  food.pwd.container_id = oid(0x7001);
  w.world.selected = oid(0x7002);
  refresh_stack_split(w.world);
  EXPECT_EQ(w.world.split, (SplitState{1, 30}));

  w.world.selected.reset();
  refresh_stack_split(w.world);
  EXPECT_FALSE(w.world.split_selection);
}

}  // namespace
}  // namespace ostrel::client_model

#include <ostrel/client-model/objects/world.hpp>

#include <ostrel/client-model/inventory/ground_container.hpp>
#include <ostrel/client-model/inventory/placement.hpp>

#include <map>

#include <gtest/gtest.h>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

constexpr ObjectId kChest{0x80000010};
constexpr ObjectId kBook{0x80000011};
constexpr ObjectId kTrader{0x50000002};
constexpr ObjectId kCoin{0x80000012};
constexpr float kSelectionRange = 20.0F;

// Distances from the player, set by the test.
class Distances final : public ObjectRangeGeometry {
 public:
  std::map<ObjectId, float> from_player;
  std::optional<float> distance(ObjectId from, ObjectId to, bool /*use_radii*/,
                                bool /*ignore_vertical*/) const override {
    const auto it = from_player.find(to == kMe ? from : to);
    return it == from_player.end() ? std::nullopt : std::optional<float>(it->second);
  }
};

struct FrameWorld {
  World world;
  Distances geometry;
  RecordingSink notices;
  RecordingRequests requests;

  FrameWorld() {
    add_weenie(world, kMe, "Me");
    world.set_player(kMe);
    add_weenie(world, kChest, "Chest");
    add_weenie(world, kBook, "Book");
    add_weenie(world, kTrader, "Trader");
    add_weenie(world, kCoin, "Coin").pwd.container_id = kTrader;
  }

  RangeCheckCounts frame(double now) {
    return world.calculate_object_range_checks(geometry, notices, requests, ServerTime{now},
                                               kSelectionRange);
  }
};

TEST(RangeChecksFrame, SelectionFarAwayIsDroppedUnlessInView) {
  FrameWorld f;
  f.world.selected = kChest;
  f.geometry.from_player[kChest] = 30.0F;
  EXPECT_EQ(f.frame(0.0).checked, 0U);
  EXPECT_EQ(f.world.selection_watch, kChest);
  ASSERT_EQ(f.world.object_range_checks.entries.size(), 1U);
  EXPECT_EQ(f.world.object_range_checks.entries[0].handler, RangeHandler::Selection);

  // In view: the check is renewed, the selection stays.
  f.world.selected_object_in_view = true;
  RangeCheckCounts counts = f.frame(1.5);
  EXPECT_EQ(counts.checked, 1U);
  EXPECT_EQ(counts.out_of_range, 1U);
  EXPECT_EQ(counts.selections_renewed, 1U);
  EXPECT_EQ(f.world.selected, kChest);

  // Out of view: the selection goes.
  f.world.selected_object_in_view = false;
  counts = f.frame(3.0);
  EXPECT_EQ(counts.selections_dropped, 1U);
  EXPECT_FALSE(f.world.selected);
  EXPECT_EQ(f.world.prev_selected, kChest);
  EXPECT_FALSE(f.world.selection_watch);
  EXPECT_TRUE(f.world.selection_broadcast_pending);
  EXPECT_EQ(f.notices.notices(),
            (std::vector<Notice>{notice::SelectionChanged{kChest, std::nullopt}}));
}

TEST(RangeChecksFrame, SelectionWithinRangeStays) {
  FrameWorld f;
  f.world.selected = kChest;
  f.geometry.from_player[kChest] = 20.0F;  // exactly the range counts as within
  f.frame(0.0);
  const RangeCheckCounts counts = f.frame(1.5);
  EXPECT_EQ(counts.checked, 1U);
  EXPECT_EQ(counts.out_of_range, 0U);
  EXPECT_EQ(f.world.selected, kChest);
  EXPECT_TRUE(f.notices.notices().empty());
  // An object without a physics presence is out of range.
  f.geometry.from_player.erase(kChest);
  EXPECT_EQ(f.frame(3.0).selections_dropped, 1U);
}

TEST(RangeChecksFrame, ClearedSelectionStopsItsCheck) {
  FrameWorld f;
  f.world.selected = kChest;
  f.frame(0.0);
  f.world.selected.reset();
  // The watch lets go and the check is removed in the same frame, before it is due.
  EXPECT_EQ(f.frame(0.5).checked, 0U);
  EXPECT_FALSE(f.world.selection_watch);
  EXPECT_TRUE(f.world.object_range_checks.entries.empty());
  EXPECT_EQ(f.frame(2.0).checked, 0U);
  EXPECT_TRUE(f.notices.notices().empty());
}

TEST(RangeChecksFrame, ItemsOfTheTradePartnerGetNoSelectionCheck) {
  FrameWorld f;
  f.world.trade.partner = kTrader;
  f.world.selected = kCoin;
  f.frame(0.0);
  EXPECT_TRUE(f.world.object_range_checks.entries.empty());
  EXPECT_EQ(f.world.viewcone_check_object_id, kCoin);
}

TEST(RangeChecksFrame, BookOutOfReachIsReported) {
  FrameWorld f;
  f.world.objects.tables.weenies.get_mut(kBook)->pwd.use_radius = 3.0F;
  OpenBook open;
  open.book_id = kBook;
  f.world.book.open = open;
  ASSERT_TRUE(f.world.register_book_range_check(kBook, ServerTime{0.0}));
  f.geometry.from_player[kBook] = 2.0F;
  EXPECT_EQ(f.frame(1.5).out_of_range, 0U);
  f.geometry.from_player[kBook] = 4.0F;
  EXPECT_EQ(f.frame(3.0).out_of_range, 1U);
  EXPECT_EQ(f.notices.notices(), (std::vector<Notice>{notice::BookOutOfRange{kBook}}));
  // The check is spent.
  EXPECT_EQ(f.frame(5.0).checked, 0U);
}

TEST(RangeChecksFrame, OutOfReachIsReportedOnlyForTheOpenBookAndTheCurrentSlumlord) {
  FrameWorld f;
  f.world.objects.tables.weenies.get_mut(kBook)->pwd.use_radius = 3.0F;
  ASSERT_TRUE(f.world.register_book_range_check(kBook, ServerTime{0.0}));
  f.world.register_slumlord_range_check(kBook, ServerTime{0.0});
  OpenBook open;
  open.book_id = kCoin;
  f.world.book.open = open;
  f.world.slumlord = std::pair{kCoin, HouseProfile{}};
  f.geometry.from_player[kBook] = 40.0F;
  EXPECT_EQ(f.frame(3.0).out_of_range, 2U);
  EXPECT_TRUE(f.notices.notices().empty());
}

TEST(RangeChecksFrame, AGroundContainerOpenedByTheInventoryClosesOutOfReach) {
  FrameWorld f;
  Weenie& chest = *f.world.objects.tables.weenies.get_mut(kChest);
  chest.pwd.bitfield = kBitOpenable;
  chest.pwd.use_radius = 2.0F;
  const InventorySinks sinks{f.notices, f.requests};
  ASSERT_EQ(attempt_set_ground_object(f.world, kChest, sinks, ServerTime{0.0}), 2U);
  ASSERT_TRUE(on_view_contents(f.world, kChest, sinks, ServerTime{0.0}));
  f.notices.take();
  f.geometry.from_player[kChest] = 1.0F;
  EXPECT_EQ(f.frame(1.5).out_of_range, 0U);
  f.geometry.from_player[kChest] = 10.0F;
  EXPECT_EQ(f.frame(3.0).out_of_range, 1U);
  const std::vector<Notice> notices = f.notices.take();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back(), Notice(notice::GroundContainer{ObjectId{0}}));
}

TEST(RangeChecksFrame, NoPlayerMeansOutOfRange) {
  World world;
  add_weenie(world, kBook, "Book");
  world.register_slumlord_range_check(kBook, ServerTime{0.0});
  world.slumlord = std::pair{kBook, HouseProfile{}};
  Distances geometry;
  geometry.from_player[kBook] = 1.0F;
  RecordingSink notices;
  RecordingRequests requests;
  const RangeCheckCounts counts = world.calculate_object_range_checks(
      geometry, notices, requests, ServerTime{2.0}, kSelectionRange);
  EXPECT_EQ(counts.checked, 1U);
  EXPECT_EQ(counts.out_of_range, 1U);
  EXPECT_EQ(notices.notices(), (std::vector<Notice>{notice::SlumlordOutOfRange{kBook}}));
}

}  // namespace
}  // namespace ostrel::client_model

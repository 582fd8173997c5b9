#include <gtest/gtest.h>

#include <ostrel/client-model/objects/world.hpp>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    add(0x80000001, std::nullopt);
    add(0x80000002, 25);
  }
  void add(std::uint32_t id, std::optional<std::uint16_t> stack) {
    Weenie w;
    w.id = oid(id);
    w.pwd.stack_size = stack;
    world.objects.tables.weenies.insert(w.id, w);
  }
  bool selected_flag(std::uint32_t id) const { return world.objects.weenie(oid(id))->selected; }

  World world;
  RecordingSink sink;
};

TEST_F(Selection, SelectingReportsTheChangeAndTakesSplitSizes) {
  world.selected_meters = SelectedMeters{0.5F, 0.25F};
  world.set_selected_object(oid(0x80000002), SelectionForce::Unforced, sink);
  EXPECT_EQ(sink.take(),
            (std::vector<Notice>{notice::SelectionChanged{std::nullopt, oid(0x80000002)}}));
  EXPECT_EQ(world.selected, oid(0x80000002));
  EXPECT_TRUE(selected_flag(0x80000002));
  EXPECT_EQ(world.split, (SplitState{25, 25}));
  EXPECT_EQ(world.split_selection, oid(0x80000002));
  EXPECT_EQ(world.selected_meters, SelectedMeters{});
  EXPECT_FALSE(world.prev_selected);
  EXPECT_TRUE(world.selection_broadcast_pending);

  world.set_selected_object(oid(0x80000001), SelectionForce::Unforced, sink);
  EXPECT_EQ(sink.take(),
            (std::vector<Notice>{notice::SelectionChanged{oid(0x80000002), oid(0x80000001)}}));
  EXPECT_FALSE(selected_flag(0x80000002));
  EXPECT_TRUE(selected_flag(0x80000001));
  EXPECT_EQ(world.split, (SplitState{1, 1}));
  EXPECT_EQ(world.prev_selected, oid(0x80000002));
  EXPECT_EQ(world.prev_selected_valid, oid(0x80000002));
}

TEST_F(Selection, SameObjectWithoutForceDoesNothingWithForceOnlyBroadcasts) {
  world.set_selected_object(oid(0x80000001), SelectionForce::Unforced, sink);
  sink.take();
  world.selection_broadcast_pending = false;
  world.selected_meters = SelectedMeters{0.5F, std::nullopt};

  world.set_selected_object(oid(0x80000001), SelectionForce::Unforced, sink);
  EXPECT_TRUE(sink.notices().empty());
  EXPECT_FALSE(world.selection_broadcast_pending);

  world.set_selected_object(oid(0x80000001), SelectionForce::Forced, sink);
  EXPECT_TRUE(sink.notices().empty());
  EXPECT_TRUE(world.selection_broadcast_pending);
  EXPECT_EQ(world.selected_meters.health, 0.5F);
  EXPECT_TRUE(selected_flag(0x80000001));
}

TEST_F(Selection, ForcedNothingOnNothingOnlyBroadcasts) {
  world.set_selected_object(std::nullopt, SelectionForce::Unforced, sink);
  EXPECT_FALSE(world.selection_broadcast_pending);
  world.set_selected_object(std::nullopt, SelectionForce::Forced, sink);
  EXPECT_TRUE(sink.notices().empty());
  EXPECT_TRUE(world.selection_broadcast_pending);
}

TEST_F(Selection, ClearingReportsTheOldObjectAsPrevious) {
  world.set_selected_object(oid(0x80000002), SelectionForce::Unforced, sink);
  sink.take();
  world.set_selected_object(std::nullopt, SelectionForce::Unforced, sink);
  EXPECT_EQ(sink.take(),
            (std::vector<Notice>{notice::SelectionChanged{oid(0x80000002), std::nullopt}}));
  EXPECT_FALSE(world.selected);
  EXPECT_FALSE(world.split_selection);
  EXPECT_FALSE(selected_flag(0x80000002));
  EXPECT_EQ(world.prev_selected, oid(0x80000002));
}

TEST_F(Selection, VendorGoodsOfSingleKindsSplitOne) {
  const ObjectId vendor = oid(0x70000001);
  world.shop.vendor_id = vendor;
  struct Case {
    std::uint32_t obj_type;
    std::optional<ObjectId> container;
    std::uint32_t split_size;
  };
  const Case cases[] = {
      {0x00000010, vendor, 1},            // a type in the one-at-a-time set
      {0x00000001, vendor, 10},           // a type outside it
      {0x00000010, oid(0x50000001), 10},  // not in the vendor's stock
  };
  std::uint32_t id = 0x80000100;
  for (const Case& c : cases) {
    Weenie w;
    w.id = oid(++id);
    w.pwd.stack_size = 10;
    w.pwd.obj_type = c.obj_type;
    w.pwd.container_id = c.container;
    world.objects.tables.weenies.insert(w.id, w);
    world.set_selected_object(w.id, SelectionForce::Unforced, sink);
    EXPECT_EQ(world.split, (SplitState{c.split_size, 10})) << std::hex << c.obj_type;
  }
}

}  // namespace
}  // namespace ostrel::client_model

#include <ostrel/client-model/objects/range_check_list.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

TEST(RangeCheckList, FirstTestedOneSecondAfterRegistering) {
  ObjectRangeCheckList list;
  list.add(RangeHandler::Slumlord, ObjectId{5}, kSlumlordRange, true, false, ServerTime{10.0});
  int tests = 0;
  const auto out = [&](const ObjectRangeInfo&) {
    ++tests;
    return false;
  };
  EXPECT_TRUE(list.step(out, ServerTime{10.5}).empty());
  EXPECT_TRUE(list.step(out, ServerTime{11.0}).empty());  // due strictly after next_update
  EXPECT_EQ(tests, 0);
  EXPECT_EQ(list.step(out, ServerTime{11.01}),
            (std::vector<RangeCheckResult>{{ObjectId{5}, RangeHandler::Slumlord, false}}));
  EXPECT_EQ(tests, 1);
  EXPECT_TRUE(list.entries.front().queued_for_deletion);
  EXPECT_TRUE(list.step(out, ServerTime{20.0}).empty());
  EXPECT_TRUE(list.entries.empty());
}

TEST(RangeCheckList, SecondRegistrationQueuesTheFirst) {
  ObjectRangeCheckList list;
  list.add(RangeHandler::Book, ObjectId{5}, 2.0, true, false, ServerTime{1.0});
  list.add(RangeHandler::Book, ObjectId{6}, 2.0, true, false, ServerTime{1.0});
  list.add(RangeHandler::Book, ObjectId{5}, 3.0, true, false, ServerTime{2.0});
  ASSERT_EQ(list.entries.size(), 3U);
  EXPECT_EQ(list.entries[0].range, 3.0);
  EXPECT_FALSE(list.entries[0].queued_for_deletion);
  EXPECT_FALSE(list.entries[1].queued_for_deletion);
  EXPECT_TRUE(list.entries[2].queued_for_deletion);
  const auto in = [](const ObjectRangeInfo&) { return true; };
  EXPECT_TRUE(list.step(in, ServerTime{2.5}).empty());
  ASSERT_EQ(list.entries.size(), 2U);
  EXPECT_EQ(list.entries[1].object, ObjectId{6});
}

TEST(RangeCheckList, InRangeFiresOnlyWithTimeOut) {
  ObjectRangeCheckList list;
  list.add(RangeHandler::Vendor, ObjectId{1}, 4.0, true, false, ServerTime{0.0});
  list.add(RangeHandler::Selection, ObjectId{2}, 4.0, true, true, ServerTime{0.0});
  list.entries[1].time_out = 5.0;  // the Vendor check
  const auto in = [](const ObjectRangeInfo&) { return true; };
  EXPECT_EQ(list.step(in, ServerTime{2.0}),
            (std::vector<RangeCheckResult>{{ObjectId{1}, RangeHandler::Vendor, true}}));
  EXPECT_EQ(list.entries[0].next_update, 3.0);
  EXPECT_FALSE(list.entries[0].queued_for_deletion);
  list.queue(RangeHandler::Selection);
  EXPECT_TRUE(list.entries[0].queued_for_deletion);
}

TEST(RangeCheckSelectionPhysics, Score) {
  SelectionPhysics p;
  p.height = -1.2F;
  EXPECT_NEAR(p.score(), 1.44, 1e-6);
  p.offset[0] = 3.0F;
  p.offset[1] = 4.0F;
  p.height = 0.0F;
  EXPECT_DOUBLE_EQ(p.score(), 5.0);
}

}  // namespace
}  // namespace ostrel::client_model

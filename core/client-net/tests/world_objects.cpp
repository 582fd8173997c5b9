#include <gtest/gtest.h>

#include <ostrel/client-net/phases.hpp>
#include <ostrel/client-net/world_objects.hpp>

#include "session_fixture.hpp"

namespace ostrel::client_net {
namespace {

using testing::creation_body;
using testing::TestSession;
using testing::words;

const ObjectId kThing{0x80000010};
const ObjectId kPack{0x80000020};

IncomingMessage world(std::uint32_t opcode, Bytes body) {
  return testing::incoming(opcode, std::move(body), NetQueue::WorldObjects);
}

// Item_DeleteObject: the object, then its instance stamp.
Bytes delete_body(std::uint32_t object, std::uint16_t instance) {
  Bytes b = words({object});
  testing::le16(b, instance);
  testing::le16(b, 0);
  return b;
}

std::optional<SessionEvent> run(InstanceTable& table, ParkedBlobs& parked,
                                const IncomingMessage& message, bool player = false) {
  return world_objects::dispatch(table, parked, player, message);
}

TEST(WorldObjects, InstanceStampsCompareInWrappingOrder) {
  EXPECT_TRUE(instance_older(1, 2));
  EXPECT_FALSE(instance_older(2, 1));
  EXPECT_TRUE(instance_older(0xFFFF, 0));
  EXPECT_FALSE(instance_older(0, 0xFFFF));
  EXPECT_TRUE(instance_older(0, 0x7FFF));
  EXPECT_FALSE(instance_older(0, 0x8000));
  EXPECT_FALSE(instance_older(5, 5));
}

TEST(WorldObjects, DeletionIsDeliveredStaleOrParkedByItsInstance) {
  InstanceTable table;
  table.set(kThing, 5);
  ParkedBlobs parked;
  auto same = run(table, parked, world(0xF747, delete_body(kThing.value, 5)));
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, SessionEvent(event::WorldObjectMessage{0xF747, delete_body(kThing.value, 5)}));
  EXPECT_FALSE(run(table, parked, world(0xF747, delete_body(kThing.value, 4))));
  EXPECT_TRUE(parked.objects().empty());
  EXPECT_FALSE(run(table, parked, world(0xF747, delete_body(kThing.value, 6))));
  ASSERT_EQ(parked.objects().count(kThing), 1u);
}

TEST(WorldObjects, CreationOfAnOlderInstanceVanishesButUpdatesNeverDo) {
  InstanceTable table;
  table.set(kThing, 5);
  ParkedBlobs parked;
  EXPECT_TRUE(run(table, parked, world(0xF745, creation_body(kThing.value, 5))));
  EXPECT_TRUE(run(table, parked, world(0xF745, creation_body(kThing.value, 6))));
  EXPECT_FALSE(run(table, parked, world(0xF745, creation_body(kThing.value, 4))));
  EXPECT_TRUE(run(table, parked, world(0xF7DB, creation_body(kThing.value, 4))));
  EXPECT_TRUE(parked.objects().empty());
}

TEST(WorldObjects, ShortAndForeignMessagesAreRefusedWithReasons) {
  InstanceTable table;
  ParkedBlobs parked;
  struct Case {
    IncomingMessage message;
    std::string form;
  };
  const std::vector<Case> cases = {
      {world(0xF747, words({})),
       "Dropped { reason: ShortBuffer, opcode: 0xF747, queue: WorldObjects }"},
      {world(0xF745, words({kThing.value})),
       "Dropped { reason: ShortBuffer, opcode: 0xF745, queue: WorldObjects }"},
      {world(0xF746, Bytes{1, 2}),
       "Dropped { reason: ShortBuffer, opcode: 0xF746, queue: WorldObjects }"},
      // Login_WorldInfo is routed to the UI queue by the table.
      {world(0xF7E1, words({1})),
       "Dropped { reason: NoHandler, opcode: 0xF7E1, queue: WorldObjects }"},
      {world(0x12345678, words({1})),
       "Dropped { reason: NoHandler, opcode: 0x12345678, queue: WorldObjects }"},
  };
  for (const auto& c : cases) {
    auto result = run(table, parked, c.message);
    ASSERT_TRUE(result) << c.form;
    EXPECT_EQ(primitives::to_form(*result), c.form);
  }
}

TEST(WorldObjects, OnlyTheFirstPlayerCreationIsTaken) {
  InstanceTable table;
  ParkedBlobs parked;
  EXPECT_EQ(run(table, parked, world(0xF746, words({0x50000001}))),
            SessionEvent(event::PlayerCreated{ObjectId{0x50000001}}));
  EXPECT_EQ(run(table, parked, world(0xF746, words({0x50000001})), true),
            dropped(SessionError::Kind::PlayerAlreadyCreated, 0xF746, NetQueue::WorldObjects));
}

TEST(WorldObjects, MessagesWithoutAStampWaitForTheirObject) {
  InstanceTable table;
  ParkedBlobs parked;
  const Bytes sound = words({kThing.value, 7, 0x3F800000});
  EXPECT_FALSE(run(table, parked, world(0xF750, sound)));
  EXPECT_EQ(parked.objects().at(kThing).blobs.size(), 1u);
  table.set(kThing, 1);
  EXPECT_TRUE(run(table, parked, world(0xF750, sound)));
  // A teleport is delivered whatever it holds.
  EXPECT_TRUE(run(table, parked, world(0xF751, Bytes{})));
}

TEST(WorldObjects, ParentEventWaitsForItsParent) {
  InstanceTable table;
  table.set(kThing, 2);
  ParkedBlobs parked;
  Bytes body = words({kThing.value, kPack.value, 1, 0});
  testing::le16(body, 2);
  testing::le16(body, 1);
  EXPECT_FALSE(run(table, parked, world(0xF749, body)));
  EXPECT_EQ(parked.objects().count(kPack), 1u);
  table.set(kPack, 1);
  EXPECT_TRUE(run(table, parked, world(0xF749, body)));
  EXPECT_EQ(parent_event_item(body), kPack);
  EXPECT_EQ(parent_event_item(words({1})), std::nullopt);
}

TEST(WorldObjects, ParkedEntriesExpireAndAskForDescriptionsOnSchedule) {
  ParkedBlobs parked;
  for (double t : {0.0, 10.0, 30.0}) {
    parked.now = ServerTime{t};
    parked.park(kThing, words({0xF750, kThing.value}));
  }
  EXPECT_TRUE(parked.take_force_objdesc_asks(ServerTime{20.0}).empty());
  EXPECT_EQ(parked.take_force_objdesc_asks(ServerTime{20.5}), (std::vector<ObjectId>{kThing}));
  EXPECT_TRUE(parked.take_force_objdesc_asks(ServerTime{40.5}).empty());
  EXPECT_EQ(parked.take_force_objdesc_asks(ServerTime{41.0}), (std::vector<ObjectId>{kThing}));
  EXPECT_EQ(parked.destroy_expired(ServerTime{54.9}), 0u);
  EXPECT_EQ(parked.destroy_expired(ServerTime{55.0}), 1u);
  EXPECT_EQ(parked.expired_total(), 1u);
  EXPECT_EQ(parked.parked_total(), 0u);
}

TEST(WorldObjects, ParkingIsBoundedAndEveryEvictionReported) {
  ParkedBlobs parked(ParkLimits{3, 4});
  for (std::uint32_t i = 0; i < 5; ++i) {
    parked.park(kThing, words({0xF750, kThing.value, i}));
  }
  auto evicted = parked.take_evicted();
  ASSERT_EQ(evicted.size(), 2u);
  EXPECT_EQ(evicted[0],
            dropped(SessionError::Kind::ParkedMessageEvicted, 0xF750, NetQueue::WorldObjects));
  auto kept = parked.release(kThing);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.front(), words({0xF750, kThing.value, 2}));

  // Across objects the message parked first goes first.
  parked.park(kThing, words({0xF754, 1}));
  parked.park(kPack, words({0xF755, 2}));
  parked.park(kPack, words({0xF755, 3}));
  parked.park(ObjectId{0x80000030}, words({0xF750, 4}));
  parked.park(ObjectId{0x80000030}, words({0xF750, 5}));
  evicted = parked.take_evicted();
  ASSERT_EQ(evicted.size(), 1u);
  EXPECT_EQ(std::get<event::Dropped>(evicted[0]).opcode, 0xF754u);
  EXPECT_EQ(parked.objects().count(kThing), 0u);
  EXPECT_EQ(parked.parked_total(), 4u);
}

TEST(WorldObjectsSession, EvictionsReachTheRuntimeAsDropEvents) {
  TestSession session(testing::FakeTransport{}, SessionLimits{UiHoldLimits{}, ParkLimits{1, 10}});
  testing::feed(session, world(0xF750, words({kThing.value, 1})));
  testing::feed(session, world(0xF750, words({kThing.value, 2})));
  while (session.process_next_world_object(ServerTime{0})) {
  }
  EXPECT_EQ(session.take_events(),
            (std::vector<SessionEvent>{dropped(SessionError::Kind::ParkedMessageEvicted, 0xF750,
                                               NetQueue::WorldObjects)}));
}

TEST(WorldObjectsSession, ACreationNamingAMissingParentComesBackWhenTheParentIsCreated) {
  TestSession session(testing::FakeTransport{});
  RecordingRuntime runtime;
  testing::feed(session, world(0xF745, creation_body(kThing.value, 1, kPack.value)));
  testing::feed(session, world(0xF750, words({kThing.value, 9})));
  testing::feed(session, world(0xF745, creation_body(kPack.value, 3)));
  run_world_phase(session, runtime, ServerTime{1.0});
  std::vector<std::uint32_t> order;
  for (const auto& e : runtime.applied) {
    const auto& m = std::get<event::WorldObjectMessage>(e);
    order.push_back(m.opcode);
    order.push_back(testing::u32_at(m.body, 0));
  }
  // The parent, then the child parked under it, then the sound parked under the child.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0xF745, kPack.value, 0xF745, kThing.value, 0xF750,
                                               kThing.value}));
  EXPECT_EQ(session.instances().get(kPack), 3u);
  EXPECT_EQ(session.instances().get(kThing), 1u);
  EXPECT_TRUE(session.parked().objects().empty());
}

TEST(WorldObjectsSession, ShortBlobFedBackIsAShortBuffer) {
  TestSession session(testing::FakeTransport{});
  session.deliver_world_object_blob(Bytes{1, 2});
  EXPECT_EQ(session.take_events(),
            (std::vector<SessionEvent>{
                dropped(SessionError::Kind::ShortBuffer, 0, NetQueue::WorldObjects)}));
}

TEST(WorldObjectsSession, TheWorldPhaseAsksForDescriptionsOfWaitingObjects) {
  TestSession session(testing::FakeTransport{});
  RecordingRuntime runtime;
  testing::feed(session, world(0xF750, words({kThing.value, 9})));
  run_world_phase(session, runtime, ServerTime{0.0});
  run_world_phase(session, runtime, ServerTime{20.0});
  EXPECT_TRUE(session.transport().sent.empty());
  run_world_phase(session, runtime, ServerTime{20.5});
  ASSERT_EQ(session.transport().sent.size(), 1u);
  EXPECT_EQ(session.transport().sent[0].bytes, words({0xF6EA, kThing.value}));
  run_world_phase(session, runtime, ServerTime{25.0});
  EXPECT_TRUE(session.parked().objects().empty());
}

}  // namespace
}  // namespace ostrel::client_net

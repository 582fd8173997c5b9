#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ostrel/client-net/phases.hpp>
#include <ostrel/client-net/runtime.hpp>
#include <ostrel/client-net/session.hpp>

#include "session_fixture.hpp"

// The session's own books: what the runtime tells it about the objects it created and
// retired, the parked messages it expires, the requests it passes to the packet layer, and
// the one settle path that feeds waiting messages back.

namespace ostrel::client_net {
namespace {

using testing::creation_body;
using testing::feed;
using testing::game_event;
using testing::TestSession;
using testing::words;

const ObjectId kThing{0x80000010};
const ObjectId kPack{0x80000020};
const ObjectId kChest{0x80000030};
constexpr std::uint32_t kUiType = 0x02BB;

IncomingMessage world(std::uint32_t opcode, Bytes body) {
  return testing::incoming(opcode, std::move(body), NetQueue::WorldObjects);
}

// Effects_SoundEvent: an object message without an instance stamp, parked until its
// object exists.
IncomingMessage sound(ObjectId object, std::uint32_t sound_id) {
  return world(0xF750, words({object.value, sound_id}));
}

IncomingMessage ui_event(ObjectId object, std::uint32_t stamp) {
  return testing::from_blob(game_event(object.value, stamp, kUiType, words({stamp})),
                            NetQueue::UiQueue);
}

// Item_DeleteObject: the object, then its instance stamp.
IncomingMessage deletion(ObjectId object, std::uint16_t instance) {
  Bytes body = words({object.value});
  testing::le16(body, instance);
  testing::le16(body, 0);
  return world(0xF747, std::move(body));
}

// The world-object and UI messages the runtime was given, each as "opcode object", with
// the UI stamp standing in for the object of a UI message.
std::vector<std::string> trace(const std::vector<SessionEvent>& applied) {
  std::vector<std::string> out;
  for (const auto& e : applied) {
    if (const auto* m = std::get_if<event::WorldObjectMessage>(&e)) {
      out.push_back(fmt::format("{:04X} {:08X}", m->opcode, testing::u32_at(m->body, 0)));
    } else if (const auto* u = std::get_if<event::UiMessage>(&e)) {
      out.push_back(fmt::format("{:04X} stamp {}", u->opcode, testing::u32_at(u->body, 0)));
    }
  }
  return out;
}

std::string line(std::uint32_t opcode, ObjectId object) {
  return fmt::format("{:04X} {:08X}", opcode, object.value);
}

TEST(SessionObjects, ACreatedObjectWithPhysicsIsKnownStampedAndLetsItsMessagesThrough) {
  TestSession session(testing::FakeTransport{});
  feed(session, sound(kThing, 1));
  ASSERT_TRUE(session.process_next_world_object(ServerTime{0}));
  EXPECT_TRUE(session.take_events().empty());
  ASSERT_EQ(session.parked().objects().count(kThing), 1u);

  EXPECT_TRUE(session.object_created(CreatedObject{kThing, 7, true, true}));
  EXPECT_EQ(session.instances().get(kThing), std::optional<std::uint16_t>{7});
  EXPECT_TRUE(session.known_objects().contains(kThing));
  EXPECT_EQ(session.release_parked(kThing), (std::vector<Bytes>{words({0xF750, kThing.value, 1})}));
  EXPECT_TRUE(session.parked().objects().empty());
  EXPECT_TRUE(session.release_parked(kThing).empty());

  // The next message for it passes the gate at once.
  feed(session, sound(kThing, 2));
  ASSERT_TRUE(session.process_next_world_object(ServerTime{1}));
  EXPECT_EQ(
      session.take_events(),
      (std::vector<SessionEvent>{event::WorldObjectMessage{0xF750, words({kThing.value, 2})}}));
}

TEST(SessionObjects, WithoutPhysicsAnObjectIsOnlyKnownAndNothingIsReleased) {
  struct Case {
    bool weenie;
    bool physics;
    bool known;
    bool released;
  };
  for (const Case c : {Case{true, false, true, false}, Case{false, false, false, false},
                       Case{false, true, true, true}, Case{true, true, true, true}}) {
    TestSession session(testing::FakeTransport{});
    EXPECT_EQ(session.object_created(CreatedObject{kThing, 3, c.weenie, c.physics}), c.released);
    EXPECT_EQ(session.known_objects().contains(kThing), c.known);
    EXPECT_EQ(session.instances().contains(kThing), c.physics);
  }
}

TEST(SessionObjects, UiEventsForAKnownObjectAreOrderedInItsOwnWindow) {
  TestSession session(testing::FakeTransport{});
  feed(session, ui_event(kThing, 2));
  feed(session, ui_event(kThing, 1));
  while (session.process_next_ui(ServerTime{5})) {
  }
  EXPECT_TRUE(session.take_events().empty());
  EXPECT_EQ(session.ui_ordering().held_total(), 2u);

  session.object_created(CreatedObject{kThing, 0, true, false});
  EXPECT_EQ(session.order_clock(), ServerTime{5});
  std::vector<std::uint32_t> stamps;
  while (std::optional<Bytes> blob = session.next_ui_for(kThing)) {
    stamps.push_back(testing::u32_at(*blob, 4));
  }
  EXPECT_EQ(stamps, (std::vector<std::uint32_t>{1, 2}));

  // From now on its next event is in order and ready at once.
  feed(session, ui_event(kThing, 3));
  ASSERT_TRUE(session.process_next_ui(ServerTime{6}));
  EXPECT_EQ(session.take_events(),
            (std::vector<SessionEvent>{event::UiMessage{kUiType, words({3})}}));
}

TEST(SessionObjects, TheOrderClockIsTheLastProcessTimeUntilTheRuntimeSetsIt) {
  TestSession session(testing::FakeTransport{});
  EXPECT_FALSE(session.process_next_ui(ServerTime{3}));
  EXPECT_EQ(session.order_clock(), ServerTime{3});
  EXPECT_FALSE(session.process_next_world_object(ServerTime{4}));
  EXPECT_EQ(session.order_clock(), ServerTime{4});
  session.set_order_clock(ServerTime{9});
  EXPECT_EQ(session.order_clock(), ServerTime{9});

  // A blob fed back parks by the order clock: it lives 25 seconds from 9.
  session.deliver_world_object_blob(words({0xF750, kThing.value, 1}));
  EXPECT_EQ(session.expire_parked(ServerTime{33.9}), 0u);
  EXPECT_EQ(session.expire_parked(ServerTime{34}), 1u);
}

TEST(SessionObjects, AnObjectThatLostItsBodyForgetsItsStampAndDropsWhatWaitedForIt) {
  TestSession session(testing::FakeTransport{});
  session.object_created(CreatedObject{kThing, 4, true, true});
  // A message for an object not created yet waits for it.
  feed(session, sound(kPack, 1));
  ASSERT_TRUE(session.process_next_world_object(ServerTime{0}));
  ASSERT_EQ(session.parked().parked_total(), 1u);

  session.object_lost_body(kPack);
  EXPECT_EQ(session.parked().parked_total(), 0u);
  session.object_lost_body(kThing);
  EXPECT_FALSE(session.instances().contains(kThing));
  EXPECT_TRUE(session.known_objects().contains(kThing));
  // Without its stamp its messages wait again.
  feed(session, sound(kThing, 2));
  ASSERT_TRUE(session.process_next_world_object(ServerTime{1}));
  EXPECT_TRUE(session.take_events().empty());
  EXPECT_EQ(session.parked().objects().count(kThing), 1u);
}

TEST(SessionObjects, ParkedMessagesExpireAndCallForDescriptionsThroughTheSession) {
  TestSession session(testing::FakeTransport{});
  for (const auto& [object, at] : {std::pair{kThing, 0.0}, std::pair{kChest, 10.0}}) {
    feed(session, sound(object, 1));
    ASSERT_TRUE(session.process_next_world_object(ServerTime{at}));
  }
  EXPECT_TRUE(session.take_force_objdesc_asks(ServerTime{20}).empty());
  EXPECT_EQ(session.take_force_objdesc_asks(ServerTime{20.5}), (std::vector<ObjectId>{kThing}));
  EXPECT_EQ(session.take_force_objdesc_asks(ServerTime{30.5}), (std::vector<ObjectId>{kChest}));
  EXPECT_EQ(session.expire_parked(ServerTime{24.9}), 0u);
  EXPECT_EQ(session.expire_parked(ServerTime{25}), 1u);
  EXPECT_EQ(session.parked().objects().count(kChest), 1u);
  EXPECT_EQ(session.expire_parked(ServerTime{35}), 1u);
  EXPECT_EQ(session.parked().expired_total(), 2u);
}

TEST(SessionObjects, WorldRequestsAreHandedOverOnceAndStartAgainAtZero) {
  TestSession session(testing::FakeTransport{});
  EXPECT_EQ(session.take_world_requests(), WorldRequests{});
  session.enter_world(ObjectId{0x50000001});
  const WorldRequests after_enter = session.world_requests();
  EXPECT_EQ(after_enter.exits, 1u);
  EXPECT_EQ(after_enter.entries, 0u);
  session.deliver_ui_blob(words({0xF7DF}));
  const WorldRequests counted = session.world_requests();
  EXPECT_EQ(counted.exits, after_enter.exits + 1);
  EXPECT_EQ(counted.entries, 1u);
  EXPECT_EQ(session.take_world_requests(), counted);
  EXPECT_EQ(session.world_requests(), WorldRequests{});
  EXPECT_EQ(session.take_world_requests(), WorldRequests{});
}

TEST(SessionObjects, ACaptureKeepsEverySentBlobUntilTakenAndStopsWhenAskedTo) {
  TestSession session(testing::FakeTransport{});
  session.transmit(NetQueue::Logon, false, words({1}));
  EXPECT_TRUE(session.take_captured().empty());
  session.start_capture();
  session.transmit(NetQueue::Logon, false, words({2}));
  session.transmit(NetQueue::Weenie, true, words({3}));
  EXPECT_EQ(session.take_captured(), (std::vector<Bytes>{words({2}), words({3})}));
  ASSERT_TRUE(session.captured().has_value());
  EXPECT_TRUE(session.captured()->empty());
  session.stop_capture();
  session.transmit(NetQueue::Logon, false, words({4}));
  EXPECT_FALSE(session.captured().has_value());
  EXPECT_TRUE(session.take_captured().empty());
  EXPECT_EQ(session.transport().sent.size(), 4u);
}

TEST(SessionObjects, TheAccountAndTheExtensionSwitchAreTheRuntimesToSet) {
  TestSession session(testing::FakeTransport{});
  session.set_account("tester");
  EXPECT_EQ(session.account(), "tester");
  EXPECT_FALSE(session.extensions_enabled());
  session.deliver_ui_blob(testing::blob_of_record(protocol::LoginCharacterSet{}));
  EXPECT_FALSE(session.extensions_offered());
  session.enable_extensions();
  session.deliver_ui_blob(testing::blob_of_record(protocol::LoginCharacterSet{}));
  EXPECT_TRUE(session.extensions_offered());
}

TEST(SettleObjects, WhatAReleasedMessageCreatesSettlesBeforeTheRestOfWhatReleasedIt) {
  TestSession session(testing::FakeTransport{});
  RecordingRuntime runtime;
  // A UI event waits for the child; the child's creation and the parent's own sound wait
  // for the parent, the child's sound for the child.
  feed(session, ui_event(kThing, 1));
  run_ui_phase(session, runtime, ServerTime{0});
  feed(session, world(0xF745, creation_body(kThing.value, 1, kPack.value)));
  feed(session, sound(kThing, 9));
  feed(session, sound(kPack, 8));
  feed(session, world(0xF745, creation_body(kPack.value, 2)));
  run_world_phase(session, runtime, ServerTime{1});
  EXPECT_EQ(trace(runtime.applied),
            (std::vector<std::string>{line(0xF745, kPack), line(0xF745, kThing),
                                      fmt::format("{:04X} stamp 1", kUiType), line(0xF750, kThing),
                                      line(0xF750, kPack)}));
  EXPECT_TRUE(session.parked().objects().empty());
  EXPECT_EQ(session.ui_ordering().held_total(), 0u);
}

TEST(SettleObjects, ARetiredObjectIsForgottenAndItsLaterMessagesWaitAgain) {
  TestSession session(testing::FakeTransport{});
  RecordingRuntime runtime;
  feed(session, world(0xF745, creation_body(kThing.value, 5)));
  run_world_phase(session, runtime, ServerTime{0});
  ASSERT_EQ(session.instances().get(kThing), std::optional<std::uint16_t>{5});
  feed(session, deletion(kThing, 5));
  run_world_phase(session, runtime, ServerTime{1});
  EXPECT_FALSE(session.instances().contains(kThing));
  EXPECT_FALSE(session.known_objects().contains(kThing));
  feed(session, sound(kThing, 1));
  run_world_phase(session, runtime, ServerTime{2});
  EXPECT_EQ(session.parked().objects().count(kThing), 1u);
}

TEST(SettleObjects, ALongChainOfParkedChildrenSettlesParentFirst) {
  // Each object is created inside the one before it; every creation arrives before its
  // parent's, so the whole chain waits until the first object comes.
  constexpr std::uint32_t kChain = 1500;
  constexpr std::uint32_t kFirst = 0x80001000;
  TestSession session(testing::FakeTransport{});
  RecordingRuntime runtime;
  for (std::uint32_t i = kChain - 1; i >= 1; --i) {
    feed(session, world(0xF745, creation_body(kFirst + i, 1, kFirst + i - 1)));
  }
  run_world_phase(session, runtime, ServerTime{0});
  ASSERT_EQ(session.parked().parked_total(), kChain - 1);
  feed(session, world(0xF745, creation_body(kFirst, 1)));
  run_world_phase(session, runtime, ServerTime{1});
  std::vector<std::string> expected;
  for (std::uint32_t i = 0; i < kChain; ++i) {
    expected.push_back(line(0xF745, ObjectId{kFirst + i}));
  }
  EXPECT_EQ(trace(runtime.applied), expected);
  EXPECT_EQ(session.instances().size(), kChain);
  EXPECT_TRUE(session.parked().objects().empty());
}

}  // namespace
}  // namespace ostrel::client_net

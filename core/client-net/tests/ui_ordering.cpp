#include <gtest/gtest.h>

#include <ostrel/client-net/ui_ordering.hpp>

#include "session_fixture.hpp"

namespace ostrel::client_net {
namespace {

using testing::game_event;
using testing::TestSession;
using testing::words;

constexpr std::uint32_t kType = 0x02BB;
const ObjectId kThing{0x50000001};

// The event as the runtime receives it: its type, and the stamp carried as its payload so
// that the order is visible.
std::uint32_t stamp_of(const SessionEvent& e) {
  const auto* message = std::get_if<event::UiMessage>(&e);
  if (message == nullptr || message->body.size() < 4) {
    return 0xFFFFFFFF;
  }
  return testing::u32_at(message->body, 0);
}

void push(TestSession& session, std::uint32_t object, std::uint32_t stamp) {
  testing::feed(session, testing::from_blob(game_event(object, stamp, kType, words({stamp})),
                                            NetQueue::UiQueue));
}

// Runs the UI phase to the end; the stamps delivered, in order.
std::vector<std::uint32_t> drain(TestSession& session, ServerTime now) {
  std::vector<std::uint32_t> out;
  while (session.process_next_ui(now)) {
  }
  for (const auto& e : session.take_events()) {
    if (std::holds_alternative<event::UiMessage>(e)) {
      out.push_back(stamp_of(e));
    }
  }
  return out;
}

TEST(UiOrdering, GlobalWindowHoldsALateStampUntilItsPredecessorComes) {
  TestSession session(testing::FakeTransport{});
  push(session, 0, 1);
  push(session, 0, 3);
  EXPECT_TRUE(session.process_next_ui(ServerTime{0}));
  EXPECT_TRUE(session.process_next_ui(ServerTime{0}));
  EXPECT_EQ(session.ui_ordering().global().pending.size(), 1u);
  push(session, 0, 2);
  // 2 releases itself at once, and 3 follows on the next call through the hint.
  EXPECT_TRUE(session.process_next_ui(ServerTime{0}));
  EXPECT_EQ(session.ui_ready_hint(), ObjectId{0});
  EXPECT_TRUE(session.process_next_ui(ServerTime{0}));
  EXPECT_FALSE(session.process_next_ui(ServerTime{0}));
  std::vector<std::uint32_t> stamps;
  for (const auto& e : session.take_events()) {
    stamps.push_back(stamp_of(e));
  }
  EXPECT_EQ(stamps, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(UiOrdering, RepeatedAndOlderStampsAreDroppedAsStaleWithTheEventType) {
  TestSession session(testing::FakeTransport{});
  for (std::uint32_t s = 1; s <= 5; ++s) {
    push(session, 0, s);
  }
  EXPECT_EQ(drain(session, ServerTime{0}).size(), 5u);
  push(session, 0, 5);
  push(session, 0, 4);
  while (session.process_next_ui(ServerTime{0})) {
  }
  const auto drops = testing::events_of<event::Dropped>(session.take_events());
  ASSERT_EQ(drops.size(), 2u);
  for (const auto& d : drops) {
    EXPECT_EQ(d.reason, SessionError::of(SessionError::Kind::StaleOrderedStamp));
    EXPECT_EQ(d.opcode, kType);
    EXPECT_EQ(d.queue, NetQueue::UiQueue);
  }
}

TEST(UiOrdering, EventsForAnObjectNotYetCreatedWaitAndComeOutFromStampOne) {
  TestSession session(testing::FakeTransport{});
  push(session, kThing.value, 2);
  push(session, kThing.value, 1);
  push(session, kThing.value, 3);
  EXPECT_TRUE(drain(session, ServerTime{0}).empty());
  EXPECT_EQ(session.ui_ordering().held_total(), 3u);
  // The runtime creates the object and drains its window.
  session.object_created(CreatedObject{kThing, 0, true, false});
  session.set_order_clock(ServerTime{1});
  std::vector<std::uint32_t> stamps;
  while (auto blob = session.next_ui_for(kThing)) {
    session.deliver_ui_blob(*blob);
  }
  for (const auto& e : session.take_events()) {
    stamps.push_back(stamp_of(e));
  }
  EXPECT_EQ(stamps, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(session.ui_ordering().held_total(), 0u);
}

TEST(UiOrdering, AWrapperWithoutAnEventTypeIsAShortBuffer) {
  TestSession session(testing::FakeTransport{});
  testing::feed(session, testing::incoming(0xF7B0, words({kThing.value, 1}), NetQueue::UiQueue));
  EXPECT_TRUE(session.process_next_ui(ServerTime{0}));
  const auto events = session.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(primitives::to_form(events[0]),
            "Dropped { reason: ShortBuffer, opcode: 0xF7B0, queue: UiQueue }");
  EXPECT_TRUE(session.ui_ordering().windows().empty());
}

TEST(UiOrdering, StripTakesOffExactlyTheWrapper) {
  EXPECT_EQ(strip(words({0xF7B0, 1, 2})), Bytes{});
  EXPECT_EQ(strip(words({0xF7B0, 1, 2, kType})), words({kType}));
  EXPECT_EQ(strip(words({0xF7B0, 1})), words({0xF7B0, 1}));
  EXPECT_EQ(strip(words({0xF658, 1, 2})), words({0xF658, 1, 2}));
  TestSession session(testing::FakeTransport{});
  session.deliver_ui_blob(strip(words({0xF7B0, 1, 2})));
  EXPECT_EQ(primitives::to_form(session.take_events().at(0)),
            "Dropped { reason: ShortBuffer, opcode: 0x0000, queue: UiQueue }");
}

TEST(UiOrdering, BareUiMessagesAreReadyAtOnceAndOthersPassAsUiMessages) {
  TestSession session(testing::FakeTransport{});
  testing::feed(session, testing::incoming(0xF7E0, words({9}), NetQueue::UiQueue));
  EXPECT_TRUE(session.process_next_ui(ServerTime{0}));
  EXPECT_EQ(session.take_events(),
            (std::vector<SessionEvent>{event::UiMessage{0xF7E0, words({9})}}));
  EXPECT_FALSE(session.ui_ready_hint().has_value());
}

// A gap that never fills: with 20 entries waiting for more than 300 seconds the window
// skips straight to the oldest waiting stamp, however wide the gap.
TEST(UiOrdering, AWideGapIsSkippedInOneGoOnceTwentyWaitLongEnough) {
  TestSession session(testing::FakeTransport{});
  push(session, 0, 1);
  EXPECT_EQ(drain(session, ServerTime{0}), (std::vector<std::uint32_t>{1}));
  // Stamps 2 to 9 never come; 10 to 33 do, over time.
  for (std::uint32_t s = 10; s < 34; ++s) {
    push(session, 0, s);
    EXPECT_TRUE(drain(session, ServerTime{100}).empty()) << "stamp " << s;
  }
  push(session, 0, 34);
  EXPECT_TRUE(drain(session, ServerTime{400.0}).empty()) << "300 seconds have not passed yet";
  push(session, 0, 35);
  std::vector<std::uint32_t> expected;
  for (std::uint32_t s = 10; s <= 35; ++s) {
    expected.push_back(s);
  }
  EXPECT_EQ(drain(session, ServerTime{400.5}), expected);
  EXPECT_EQ(session.ui_ordering().global().last, 35u);
  EXPECT_TRUE(session.ui_ordering().global().pending.empty());
}

TEST(UiOrdering, FewerThanTwentyWaitingNeverSkip) {
  StampWindow window;
  EXPECT_EQ(window.add_inner(1, words({1}), ServerTime{0}).outcome, StampWindow::Outcome::Ready);
  for (std::uint32_t s = 5; s < 23; ++s) {
    EXPECT_EQ(window.add_inner(s, words({s}), ServerTime{1000.0 * s}).outcome,
              StampWindow::Outcome::Pending);
  }
  EXPECT_EQ(window.pending.size(), 18u);
  EXPECT_EQ(window.last, 1u);
}

TEST(UiOrdering, InsertSortedFollowsWrappingOrderAndPutsEqualStampsFirst) {
  StampWindow window;
  window.insert_sorted(0xFFFFFFFE, words({1}));
  window.insert_sorted(2, words({2}));
  window.insert_sorted(0xFFFFFFFF, words({3}));
  window.insert_sorted(2, words({4}));
  std::vector<std::uint32_t> order;
  for (const auto& e : window.pending) {
    order.push_back(testing::u32_at(*e.blob, 0));
  }
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 4, 2}));
}

TEST(UiOrdering, HeldEventsAreBoundedPerWindowAndEachEvictionReported) {
  UiOrdering ordering(UiHoldLimits{4, 6});
  const auto nobody = [](ObjectId) { return false; };
  std::vector<SessionEvent> drops;
  for (std::uint32_t s = 1; s <= 6; ++s) {
    auto routed = ordering.route_one(
        testing::from_blob(game_event(kThing.value, s, kType), NetQueue::UiQueue), nobody,
        ServerTime{0});
    drops.insert(drops.end(), routed.events.begin(), routed.events.end());
  }
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0], dropped(SessionError::Kind::HeldEventEvicted, kType, NetQueue::UiQueue));
  ASSERT_EQ(ordering.windows().at(kThing).pending.size(), 4u);
  // The first two to arrive were pushed out.
  EXPECT_EQ(ordering.windows().at(kThing).pending.front().stamp, 3u);
  EXPECT_EQ(ordering.held_total(), 4u);
}

TEST(UiOrdering, HeldEventsAreBoundedInTotalAcrossWindows) {
  UiOrdering ordering(UiHoldLimits{4, 6});
  const auto nobody = [](ObjectId) { return false; };
  std::size_t drops = 0;
  for (std::uint32_t object = 1; object <= 4; ++object) {
    for (std::uint32_t s = 1; s <= 2; ++s) {
      drops += ordering
                   .route_one(testing::from_blob(game_event(0x50000000 + object, s, kType),
                                                 NetQueue::UiQueue),
                              nobody, ServerTime{0})
                   .events.size();
    }
  }
  EXPECT_EQ(drops, 2u);
  EXPECT_EQ(ordering.held_total(), 6u);
  // The oldest arrivals, both of the first object, went first.
  EXPECT_TRUE(ordering.windows().at(ObjectId{0x50000001}).pending.empty());
  EXPECT_EQ(ordering.windows().at(ObjectId{0x50000004}).pending.size(), 2u);
}

TEST(UiOrdering, ForgettingAnObjectClearsTheHintOnlyWhenItNamesIt) {
  TestSession session(testing::FakeTransport{});
  testing::Access::ui_ready_hint(session) = kThing;
  session.object_deleted(ObjectId{0x50000002});
  EXPECT_EQ(session.ui_ready_hint(), kThing);
  session.object_deleted(kThing);
  EXPECT_FALSE(session.ui_ready_hint().has_value());
}

}  // namespace
}  // namespace ostrel::client_net

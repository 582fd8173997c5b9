#include <gtest/gtest.h>

#include <ostrel/client-net/dispatch.hpp>
#include <ostrel/protocol/data_messages.hpp>

#include "session_fixture.hpp"

namespace ostrel::client_net {
namespace {

using testing::incoming;
using testing::TestSession;
using testing::words;

TEST(SessionQueues, MessagesOnQueuesWithoutAHandlerAreDroppedOnceDuringReceive) {
  TestSession session(testing::FakeTransport{});
  for (NetQueue queue : {NetQueue::Weenie, NetQueue::Control, NetQueue::other(7)}) {
    session.transport().incoming.push_back(incoming(0xF7B1, words({1}), queue));
  }
  session.transport().incoming.push_back(incoming(0xF7DE, words({2}), NetQueue::Logon));
  session.receive(ServerTime{2.5});
  EXPECT_EQ(session.received_at(), ServerTime{2.5});
  const auto events = session.take_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(primitives::to_form(events[2]),
            "Dropped { reason: NoHandler, opcode: 0xF7B1, queue: Other(7) }");
  EXPECT_EQ(session.queues().logon.size(), 1u);
  EXPECT_FALSE(session.process_next_ui(ServerTime{3}));
  EXPECT_FALSE(session.process_next_cache());
  EXPECT_FALSE(session.process_next_world_object(ServerTime{3}));
  EXPECT_TRUE(session.process_next_logon());
  EXPECT_FALSE(session.process_next_logon());
  EXPECT_EQ(session.take_events(), (std::vector<SessionEvent>{event::QuentarChat{words({2})}}));
}

TEST(SessionQueues, LogonQueueTakesOnlyTheChatRoomStream) {
  EXPECT_EQ(logon::dispatch(incoming(0xF653, {}, NetQueue::Logon)),
            dropped(SessionError::Kind::LoginQueueIgnoresEverythingButQuentarChat, 0xF653,
                    NetQueue::Logon));
}

TEST(SessionQueues, AShortUiBlobIsAShortBuffer) {
  TestSession session(testing::FakeTransport{});
  session.deliver_ui_blob(Bytes{1, 2, 3});
  EXPECT_EQ(
      session.take_events(),
      (std::vector<SessionEvent>{dropped(SessionError::Kind::ShortBuffer, 0, NetQueue::UiQueue)}));
}

TEST(SessionQueues, WorldInfoIsKeptAndAMalformedOneChangesNothing) {
  TestSession session(testing::FakeTransport{});
  session.deliver_ui_blob(testing::blob_of_record(protocol::LoginWorldInfo{3, 100, "Morningthaw"}));
  EXPECT_EQ(session.world_name(), "Morningthaw");
  session.deliver_ui_blob(words({0xF7E1, 3}));
  EXPECT_EQ(session.world_name(), "Morningthaw");
  const auto events = session.take_events();
  ASSERT_EQ(events.size(), 2u);
  const auto& drop = std::get<event::Dropped>(events[1]);
  EXPECT_EQ(drop.reason.kind, SessionError::Kind::Malformed);
}

// --- Data download -------------------------------------------------------------------

IncomingMessage cache(std::uint32_t opcode, Bytes body = {}) {
  return incoming(opcode, std::move(body), NetQueue::ClientCache);
}

TEST(DataDownload, TheEndIsAnsweredOnlyStraightAfterAnInterrogation) {
  struct Case {
    std::vector<std::uint32_t> opcodes;
    std::vector<bool> answers;
  };
  const std::vector<Case> cases = {
      {{0xF7E5, 0xF7EA}, {false, true}},
      {{0xF7E5, 0xF7E7, 0xF7EA}, {false, false, false}},
      {{0xF7EA}, {false}},
      {{0xF7E5, 0xF7EA, 0xF7EA}, {false, true, false}},
  };
  for (const auto& c : cases) {
    std::uint8_t phase = 0;
    std::vector<bool> answers;
    for (std::uint32_t op : c.opcodes) {
      // Bodies that do not decode still move the phase.
      answers.push_back(database::dispatch(phase, cache(op)).answer);
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(phase, ddd_phase::Ended);
  }
}

TEST(DataDownload, OtherCodesAndPendingPatchTimes) {
  std::uint8_t phase = 0;
  EXPECT_EQ(database::dispatch(phase, cache(0xF7EB, words({1, 2, 3}))).event,
            SessionEvent(event::Ddd{ddd::PatchtimePending{}}));
  EXPECT_EQ(database::dispatch(phase, cache(0xF7E3, words({1}))).event,
            dropped(SessionError::Kind::NoHandler, 0xF7E3, NetQueue::ClientCache));
  const auto malformed = database::dispatch(phase, cache(0xF7E4, Bytes{1}));
  EXPECT_EQ(std::get<event::Dropped>(malformed.event).reason.kind, SessionError::Kind::Malformed);
  EXPECT_EQ(phase, 0u);
}

TEST(DataDownload, SessionAnswersTheEndAndMovesTheFlowThroughPatching) {
  TestSession session(testing::FakeTransport{});
  testing::feed(session, testing::from_blob(testing::blob_of_record(protocol::DddBeginDdd{}),
                                            NetQueue::ClientCache));
  testing::feed(session, cache(0xF7EA));
  EXPECT_TRUE(session.process_next_cache());
  EXPECT_TRUE(session.process_next_cache());
  EXPECT_TRUE(session.transport().sent.empty());
  EXPECT_EQ(testing::kinds(session.take_events()),
            (std::vector<std::string>{"StateChanged", "Ddd", "StateChanged", "Ddd"}));
  EXPECT_EQ(session.flow().state, SessionState::of(SessionState::Kind::Connected));

  testing::Access::ddd_phase(session) = ddd_phase::Interrogated;
  testing::feed(session, cache(0xF7EA));
  EXPECT_TRUE(session.process_next_cache());
  ASSERT_EQ(session.transport().sent.size(), 1u);
  EXPECT_EQ(session.transport().sent[0].bytes, words({0xF7EA}));
  EXPECT_EQ(session.transport().sent[0].queue, NetQueue::ClientCache);
}

TEST(DataDownload, BulkDeclineTravelsBareOnTheCacheQueue) {
  TestSession session(testing::FakeTransport{});
  testing::Access::action_sequence(session) = 6;
  EXPECT_TRUE(session.send_bulk_decline(protocol::DddBulkDecline{}));
  ASSERT_EQ(session.transport().sent.size(), 1u);
  EXPECT_EQ(session.transport().sent[0].queue, NetQueue::ClientCache);
  EXPECT_EQ(session.transport().sent[0].kind, SendAs::Message);
  EXPECT_EQ(testing::u32_at(session.transport().sent[0].bytes, 0), 0xF7EEu);
  EXPECT_EQ(session.action_sequence(), 6u);
}

}  // namespace
}  // namespace ostrel::client_net

#include <gtest/gtest.h>

#include <ostrel/client-net/flow.hpp>
#include <ostrel/protocol/login_messages.hpp>

#include "session_fixture.hpp"

namespace ostrel::client_net {
namespace {

using testing::TestSession;
using Kind = FlowAction::Kind;
using State = SessionState::Kind;

const ObjectId kHero{0x50000001};

TEST(LoginFlow, EnterWorldTwiceBeforeTheServerIsReadySendsOneRequest) {
  Flow flow;
  FlowActions first;
  flow.enter_world(kHero, first);
  EXPECT_EQ(first, (FlowActions{FlowAction::of(Kind::ResetActionSequence),
                                FlowAction::of(Kind::SendEnterWorldRequest),
                                FlowAction::state_change(SessionState::of(State::EnteringWorld))}));
  FlowActions second;
  flow.enter_world(kHero, second);
  EXPECT_TRUE(second.empty());
}

TEST(LoginFlow, ServerReadyWithoutEnterWorldIsIgnored) {
  Flow flow;
  FlowActions actions;
  flow.server_ready_received(actions);
  EXPECT_TRUE(actions.empty());
  EXPECT_FALSE(flow.server_ready);
}

TEST(LoginFlow, ServerReadyAfterEnterWorldRunsPhaseTwoInOrder) {
  Flow flow;
  FlowActions ignored;
  flow.enter_world(kHero, ignored);
  FlowActions actions;
  flow.server_ready_received(actions);
  EXPECT_EQ(actions, (FlowActions{FlowAction::of(Kind::ResetActionSequence),
                                  FlowAction::of(Kind::ResetOrdering),
                                  FlowAction::with_character(Kind::SendEnterWorld, kHero),
                                  FlowAction::of(Kind::BeginWorldEntry)}));
}

TEST(LoginFlow, EnterTimeoutFiresOnceAtOneHundredTenSeconds) {
  Flow flow;
  flow.enter_sent_at = ServerTime{10.0};
  flow.state = SessionState::of(State::EnteringWorld);
  FlowActions at_119;
  flow.tick(ServerTime{119.9}, at_119);
  EXPECT_TRUE(at_119.empty());
  FlowActions at_120;
  flow.tick(ServerTime{120.0}, at_120);
  const auto died =
      SessionState::disconnected(DisconnectReason::of(DisconnectReason::Kind::ServerDied));
  EXPECT_EQ(at_120, (FlowActions{FlowAction::state_change(died)}));
  FlowActions later;
  flow.tick(ServerTime{500.0}, later);
  EXPECT_TRUE(later.empty());
}

TEST(LoginFlow, CharacterErrorsReportOnlyANewCode) {
  Flow flow;
  FlowActions actions;
  flow.character_error(5, actions);
  flow.character_error(5, actions);
  flow.character_error(6, actions);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(primitives::to_form(actions[0]), "State(Disconnected(CharacterError(5)))");
  EXPECT_EQ(primitives::to_form(actions[1]), "State(Disconnected(CharacterError(6)))");
}

TEST(LoginFlow, StateMovesOnlyFromTheStatesThatAllowIt) {
  Flow flow;
  flow.state = SessionState::of(State::Playable);
  FlowActions actions;
  flow.character_set_received(actions);
  flow.patching_started(actions);
  flow.patching_finished(actions);
  EXPECT_TRUE(actions.empty());
  EXPECT_EQ(flow.state, SessionState::of(State::Playable));

  Flow fresh;
  fresh.patching_started(actions);
  fresh.character_set_received(actions);
  EXPECT_EQ(actions,
            (FlowActions{FlowAction::state_change(SessionState::of(State::Patching)),
                         FlowAction::state_change(SessionState::of(State::CharacterSelect))}));
}

TEST(LoginFlow, LogOffWithoutACharacterAppendsNothing) {
  Flow flow;
  FlowActions actions;
  flow.log_off(actions);
  EXPECT_TRUE(actions.empty());
  flow.character = kHero;
  flow.log_off(actions);
  EXPECT_EQ(actions, (FlowActions{FlowAction::with_character(Kind::SendLogOff, kHero)}));
}

TEST(LoginFlow, LogOffConfirmationAfterABootReturnsToCharacterSelect) {
  Flow flow;
  FlowActions actions;
  flow.disconnect(DisconnectReason::of(DisconnectReason::Kind::AccountBooted), actions);
  flow.log_off_received(actions);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[1], FlowAction::of(Kind::ResetActionSequence));
  EXPECT_EQ(actions[2], FlowAction::state_change(SessionState::of(State::CharacterSelect)));
}

// --- Through the session --------------------------------------------------------------

TEST(LoginFlowSession, EntryPutsRequestThenEnterOnTheWireWithResetSequences) {
  TestSession session(testing::FakeTransport{});
  session.set_account("tester");
  testing::Access::action_sequence(session) = 41;
  session.receive(ServerTime{3.0});
  session.enter_world(kHero);
  ASSERT_EQ(session.transport().sent.size(), 1u);
  EXPECT_EQ(session.transport().sent[0].bytes, testing::words({0xF7C8}));
  EXPECT_EQ(session.transport().sent[0].queue, NetQueue::Logon);
  EXPECT_EQ(session.action_sequence(), 0u);

  session.object_created(CreatedObject{ObjectId{7}, 0, true, false});
  testing::Access::action_sequence(session) = 9;
  session.receive(ServerTime{4.5});
  session.deliver_ui_blob(testing::words({0xF7DF}));
  ASSERT_EQ(session.transport().sent.size(), 2u);
  Bytes enter = testing::words({0xF657, kHero.value});
  enter.insert(enter.end(), {6, 0, 't', 'e', 's', 't', 'e', 'r'});  // pstring, align4
  EXPECT_EQ(session.transport().sent[1].bytes, enter);
  EXPECT_EQ(session.action_sequence(), 0u);
  EXPECT_EQ(session.world_requests().exits, 2u);
  EXPECT_EQ(session.world_requests().entries, 1u);
  EXPECT_TRUE(session.known_objects().empty());
  EXPECT_EQ(session.flow().enter_sent_at, ServerTime{4.5});
  EXPECT_EQ(testing::kinds(session.take_events()),
            (std::vector<std::string>{"StateChanged", "ServerReady", "OrderingReset"}));
}

TEST(LoginFlowSession, AnEnterMessageTheLinkRefusedIsReportedAndStartsNoTimer) {
  TestSession session(testing::FakeTransport{});
  session.enter_world(kHero);
  session.take_events();
  session.transport().refuse = true;
  session.receive(ServerTime{10.0});
  session.deliver_ui_blob(testing::words({0xF7DF}));
  EXPECT_FALSE(session.flow().enter_sent_at.has_value());
  auto not_sent = testing::events_of<event::NotSent>(session.take_events());
  ASSERT_EQ(not_sent.size(), 1u);
  EXPECT_EQ(not_sent[0].opcode, 0xF657u);
  EXPECT_EQ(not_sent[0].error.message(), "not sent");
  session.tick(ServerTime{500.0});
  EXPECT_TRUE(session.take_events().empty());
}

TEST(LoginFlowSession, PlayerDescriptionMakesThePlayerPlayableAfterItsEvent) {
  TestSession session(testing::FakeTransport{});
  session.enter_world(kHero);
  session.take_events();
  session.deliver_ui_blob(testing::blob_of_record(protocol::LoginPlayerDescription{}));
  const auto events = session.take_events();
  EXPECT_EQ(testing::kinds(events),
            (std::vector<std::string>{"PlayerDescription", "StateChanged"}));
  EXPECT_EQ(events[1], testing::state_event(State::Playable));
}

TEST(LoginFlowSession, LogOffWithAnEmptyBodyLogsOffAndWithBytesIsMalformed) {
  TestSession session(testing::FakeTransport{});
  testing::Access::flow(session).state = SessionState::of(State::Playable);
  testing::Access::player_created(session) = kHero;
  session.deliver_ui_blob(testing::words({0xF653, 0}));
  auto events = session.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(
      primitives::to_form(events[0]),
      "Dropped { reason: Malformed(TrailingBytes { left: 4 }), opcode: 0xF653, queue: UiQueue }");
  EXPECT_EQ(session.player_created(), kHero);

  session.deliver_ui_blob(testing::words({0xF653}));
  events = session.take_events();
  EXPECT_EQ(testing::kinds(events), (std::vector<std::string>{"LoggedOff", "StateChanged"}));
  EXPECT_FALSE(session.player_created().has_value());
}

TEST(LoginFlowSession, BootAndBanDisconnectWithTheirReasons) {
  TestSession session(testing::FakeTransport{});
  session.deliver_ui_blob(testing::blob_of_record(protocol::LoginAccountBooted{"cheating"}));
  session.deliver_ui_blob(testing::blob_of_record(protocol::LoginAccountBanned{77, "ban"}));
  const auto events = session.take_events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], SessionEvent(event::AccountBooted{"cheating"}));
  EXPECT_EQ(primitives::to_form(events[1]), "StateChanged(Disconnected(AccountBooted))");
  EXPECT_EQ(primitives::to_form(events[3]), "StateChanged(Disconnected(AccountBanned))");
}

}  // namespace
}  // namespace ostrel::client_net

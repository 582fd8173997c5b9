#include <gtest/gtest.h>

#include <ostrel/client-net/outbound.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/chat_room.hpp>
#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/extension_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>

#include "session_fixture.hpp"

namespace ostrel::client_net {
namespace {

using testing::TestSession;
using testing::words;

TEST(OutboundBuild, GameActionTakesTheNextSequenceAndWraps) {
  struct Case {
    std::uint32_t counter;
    std::uint32_t sequence;
  };
  for (const Case c : {Case{0, 1}, Case{41, 42}, Case{0xFFFFFFFF, 0}}) {
    std::uint32_t counter = c.counter;
    auto built = outbound::build(counter, protocol::CombatCancelAttack{});
    ASSERT_TRUE(built);
    EXPECT_EQ(counter, c.sequence);
    EXPECT_EQ(built->sequence, c.sequence);
    EXPECT_EQ(built->queue, NetQueue::Weenie);
    EXPECT_TRUE(built->game_action);
    // A record without fields is the 12 header bytes alone.
    EXPECT_EQ(built->blob, words({0xF7B1, c.sequence, 0x01B7}));
  }
}

TEST(OutboundBuild, BareMessageGoesOnTheTablesQueueAndLeavesTheCounter) {
  std::uint32_t counter = 7;
  auto built = outbound::build(counter, protocol::AdminSendAdminGetServerVersion{});
  ASSERT_TRUE(built);
  EXPECT_EQ(counter, 7u);
  EXPECT_EQ(built->blob, words({0xF7CC}));
  EXPECT_EQ(built->queue, NetQueue::Control);
  EXPECT_FALSE(built->sequence.has_value());
  EXPECT_FALSE(built->game_action);
}

TEST(OutboundBuild, ServerOnlyAndUnlistedCodesHaveNoSender) {
  std::uint32_t counter = 3;
  auto from_server = outbound::build(counter, protocol::LoginWorldInfo{});
  ASSERT_FALSE(from_server);
  EXPECT_EQ(from_server.error().message(),
            "cannot encode `outbound`: the master opcode table has no client sender for this "
            "opcode");
  auto unlisted = outbound::build(counter, protocol::VelmirExtensions::offer());
  ASSERT_FALSE(unlisted);
  EXPECT_EQ(unlisted.error().field, "outbound");
  EXPECT_EQ(counter, 3u);
}

TEST(OutboundBuild, AFailedGameActionEncodingPutsTheCounterBack) {
  // A shortcut bar or character options record whose flags disagree with its sections
  // cannot be written.
  protocol::CharacterCharacterOptionsEvent options;
  options.module.option_flags = protocol::player_module_bits::kShortcuts;  // no shortcuts held
  std::uint32_t counter = 5;
  auto built = outbound::build(counter, options);
  ASSERT_FALSE(built);
  EXPECT_EQ(counter, 5u);
}

TEST(OutboundSenders, SendActionTransmitsOnWeenieAndReturnsTheSequence) {
  TestSession session(testing::FakeTransport{});
  auto first = session.send_action(protocol::CombatCancelAttack{});
  auto second = session.send_action(protocol::CombatCancelAttack{});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, 1u);
  EXPECT_EQ(*second, 2u);
  ASSERT_EQ(session.transport().sent.size(), 2u);
  EXPECT_EQ(session.transport().sent[1].queue, NetQueue::Weenie);
  EXPECT_EQ(session.transport().sent[1].kind, SendAs::GameAction);
}

TEST(OutboundSenders, SendActionRefusesABareMessageAndSendsNothing) {
  TestSession session(testing::FakeTransport{});
  testing::Access::action_sequence(session) = 4;
  auto sent = session.send_action(protocol::AdminSendAdminGetServerVersion{});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message(),
            "cannot encode `send_action`: this opcode is not a game action; use the bare senders");
  EXPECT_TRUE(session.transport().sent.empty());
  EXPECT_EQ(session.action_sequence(), 4u);
}

TEST(OutboundSenders, ARefusedGameActionIsNotSentAndItsNumberIsReused) {
  TestSession session(testing::FakeTransport{});
  session.transport().refuse = true;
  auto refused = session.send_action(protocol::CombatCancelAttack{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), SessionError::not_sent());
  EXPECT_EQ(session.action_sequence(), 0u);
  session.transport().refuse = false;
  auto sent = session.send_action(protocol::CombatCancelAttack{});
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, 1u);
}

TEST(OutboundSenders, SendBareSendsAGameActionWithTheNextSequence) {
  TestSession session(testing::FakeTransport{});
  EXPECT_TRUE(session.send_bare(protocol::CombatCancelAttack{}));
  EXPECT_TRUE(session.send_bare(protocol::ObjectSendForceObjdesc{ObjectId{0x80000010}}));
  EXPECT_FALSE(session.send_bare(protocol::LoginWorldInfo{}));
  ASSERT_EQ(session.transport().sent.size(), 2u);
  EXPECT_EQ(session.transport().sent[0].bytes, words({0xF7B1, 1, 0x01B7}));
  EXPECT_EQ(session.transport().sent[1].bytes, words({0xF6EA, 0x80000010}));
  EXPECT_EQ(session.transport().sent[1].queue, NetQueue::Control);
}

TEST(OutboundSenders, CaptureKeepsEveryTransmittedBlobInOrder) {
  TestSession session(testing::FakeTransport{});
  session.transmit(NetQueue::Logon, false, words({1}));
  EXPECT_FALSE(session.captured().has_value());
  session.start_capture();
  session.transmit(NetQueue::Logon, false, words({2}));
  ASSERT_TRUE(session.send_action(protocol::CombatCancelAttack{}).has_value());
  ASSERT_TRUE(session.captured().has_value());
  EXPECT_EQ(*session.captured(), (std::vector<Bytes>{words({2}), words({0xF7B1, 1, 0x01B7})}));
}

// --- Session requests ------------------------------------------------------------------

protocol::LoginCharacterSet three_characters() {
  protocol::LoginCharacterSet set;
  set.account = "tester";
  set.characters = {{ObjectId{0x50000001}, "Ann", 0},
                    {ObjectId{0x50000002}, "Bo", 0},
                    {ObjectId{0x50000003}, "Cy", 0}};
  return set;
}

TEST(SessionRequests, HandshakeGoesOutOnceOnTheFirstCharacterList) {
  TestSession session(testing::FakeTransport{});
  session.enable_extensions();
  const Bytes list = testing::blob_of_record(three_characters());
  session.deliver_ui_blob(list);
  session.deliver_ui_blob(list);
  ASSERT_EQ(session.transport().sent.size(), 1u);
  const auto& handshake = session.transport().sent[0];
  EXPECT_EQ(handshake.queue, NetQueue::ClientCache);
  EXPECT_EQ(handshake.kind, SendAs::Message);
  auto offer = protocol::read_body<protocol::VelmirExtensions>(
      protocol::ByteView(handshake.bytes).subspan(4));
  ASSERT_TRUE(offer);
  EXPECT_EQ(testing::u32_at(handshake.bytes, 0), 0xF7F8u);
  EXPECT_EQ(offer->names,
            (std::vector<std::string>{"ai_fellows", "advocate_offers", "quest_timers"}));
  EXPECT_EQ(session.account(), "tester");
}

TEST(SessionRequests, HandshakeIsNeverOfferedWhenExtensionsAreOff) {
  TestSession session(testing::FakeTransport{});
  session.deliver_ui_blob(testing::blob_of_record(three_characters()));
  EXPECT_TRUE(session.transport().sent.empty());
}

TEST(SessionRequests, ServerExtensionAnswerKeepsOnlyKnownNamesInItsOrder) {
  TestSession session(testing::FakeTransport{});
  session.deliver_ui_blob(
      testing::blob_of_record(protocol::VelmirExtensions{{"quest_timers", "foo", "ai_fellows"}}));
  EXPECT_EQ(session.extensions(), (std::vector<std::string>{"quest_timers", "ai_fellows"}));
  EXPECT_EQ(
      session.take_events(),
      (std::vector<SessionEvent>{event::ExtensionsNegotiated{{"quest_timers", "ai_fellows"}}}));
}

TEST(SessionRequests, DeleteSendsTheSlotOfTheCharacterAndNothingForAStranger) {
  TestSession session(testing::FakeTransport{});
  testing::Access::character_set(session) = three_characters();
  session.set_account("tester");
  EXPECT_TRUE(session.delete_character(ObjectId{0x50000003}));
  EXPECT_FALSE(session.delete_character(ObjectId{0x50000009}));
  ASSERT_EQ(session.transport().sent.size(), 1u);
  Bytes expected = words({0xF655});
  expected.insert(expected.end(), {6, 0, 't', 'e', 's', 't', 'e', 'r'});
  testing::le32(expected, 2);
  EXPECT_EQ(session.transport().sent[0].bytes, expected);
  EXPECT_EQ(session.transport().sent[0].queue, NetQueue::Logon);
}

TEST(SessionRequests, RestoreOfAStrangerStillSendsWithEmptyNames) {
  TestSession session(testing::FakeTransport{});
  testing::Access::character_set(session) = three_characters();
  testing::Access::pending_restore(session) = 1;
  EXPECT_TRUE(session.restore_character(ObjectId{0x50000009}));
  EXPECT_FALSE(session.pending_restore().has_value());
  ASSERT_EQ(session.transport().sent.size(), 1u);
  Bytes expected = words({0xF7D9, 0x50000009});
  expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0, 0});  // two empty pstrings, aligned
  EXPECT_EQ(session.transport().sent[0].bytes, expected);
  EXPECT_EQ(session.transport().sent[0].queue, NetQueue::Control);
  session.restore_character(ObjectId{0x50000002});
  EXPECT_EQ(session.pending_restore(), 1u);
}

TEST(SessionRequests, CreationThatCannotLeaveClearsItsMarkAndSaysWhy) {
  TestSession session(testing::FakeTransport{});
  protocol::CharGenResult design;
  design.name = "Dee";
  session.transport().refuse = true;
  auto refused = session.create_character(design);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "not sent");
  EXPECT_FALSE(session.creating_character());

  session.transport().refuse = false;
  ASSERT_TRUE(session.create_character(design));
  EXPECT_TRUE(session.creating_character());
  EXPECT_EQ(testing::u32_at(session.transport().sent.at(0).bytes, 0), 0xF656u);
}

TEST(SessionRequests, VerificationAddsACreatedCharacterOrReplacesARestoredSlot) {
  TestSession session(testing::FakeTransport{});
  testing::Access::character_set(session) = three_characters();
  testing::Access::creating_character(session) = true;
  const protocol::CharacterIdentity dee{ObjectId{0x50000004}, "Dee", 0};
  session.deliver_ui_blob(testing::blob_of_record(protocol::CharGenVerificationResponse{1, dee}));
  EXPECT_FALSE(session.creating_character());
  ASSERT_EQ(session.character_set().characters.size(), 4u);
  EXPECT_EQ(testing::kinds(session.take_events()),
            (std::vector<std::string>{"CharGenVerification", "CharacterSet"}));

  testing::Access::pending_restore(session) = 1;
  const protocol::CharacterIdentity bo{ObjectId{0x50000002}, "Bo the Second", 0};
  session.deliver_ui_blob(testing::blob_of_record(protocol::CharGenVerificationResponse{1, bo}));
  EXPECT_EQ(session.character_set().characters[1].name, "Bo the Second");
  EXPECT_FALSE(session.pending_restore().has_value());

  // A refusal changes no list.
  session.take_events();
  testing::Access::creating_character(session) = true;
  session.deliver_ui_blob(testing::blob_of_record(protocol::CharGenVerificationResponse{3, {}}));
  EXPECT_EQ(testing::kinds(session.take_events()),
            (std::vector<std::string>{"CharGenVerification"}));
}

TEST(SessionRequests, QuentarChatTravelsOnLogonAndReportsARefusal) {
  TestSession session(testing::FakeTransport{});
  protocol::SendToRoomById hello;
  hello.room = 3;
  hello.text = "hello";
  session.transport().refuse = true;
  auto refused = session.send_quentar_chat(hello);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), SessionError::not_sent());

  session.transport().refuse = false;
  ASSERT_TRUE(session.send_quentar_chat(hello));
  ASSERT_EQ(session.transport().sent.size(), 1u);
  EXPECT_EQ(session.transport().sent[0].queue, NetQueue::Logon);
  EXPECT_EQ(session.transport().sent[0].kind, SendAs::Message);
  EXPECT_EQ(testing::u32_at(session.transport().sent[0].bytes, 0), 0xF7DEu);
}

TEST(SessionRequests, LogOffSendsTheRequestForTheCharacterOnly) {
  TestSession session(testing::FakeTransport{});
  session.log_off();
  EXPECT_TRUE(session.transport().sent.empty());
  session.enter_world(ObjectId{0x50000002});
  session.log_off();
  ASSERT_EQ(session.transport().sent.size(), 2u);
  EXPECT_EQ(session.transport().sent[1].bytes, words({0xF653, 0x50000002}));
  EXPECT_EQ(session.flow().state.kind, SessionState::Kind::EnteringWorld);
}

}  // namespace
}  // namespace ostrel::client_net

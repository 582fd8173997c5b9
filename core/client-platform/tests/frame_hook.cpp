#include <ostrel/client-platform/frame_hook.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/comms_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/trade_messages.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::client_platform {
namespace {

using client_net::SessionEvent;
using frame_hook::Outcome;
using primitives::ObjectId;
using protocol::Bytes;
namespace event = client_net::event;

template <class T>
Bytes body_of(const T& record) {
  auto body = protocol::write_body(record);
  EXPECT_TRUE(body.has_value());
  return body.value_or(Bytes{});
}

protocol::ByteView after_opcode(const Bytes& message) {
  return protocol::ByteView(message).subspan(std::min<std::size_t>(4, message.size()));
}

SessionEvent game_event(std::uint32_t type, Bytes body) {
  return event::UiMessage{type, std::move(body)};
}

// A hook that answers the audit as it is told to.
class AnsweringHook final : public FrameHook {
 public:
  std::optional<std::string> list;
  std::optional<PluginQueryAnswer> answer;
  std::vector<std::string> queried;

  std::string form() const override { return "AnsweringHook"; }
  void step(HookFrame&) override {}
  std::optional<std::string> plugin_list() override { return list; }
  std::optional<PluginQueryAnswer> plugin_query(std::string_view name) override {
    queried.emplace_back(name);
    return answer;
  }
  bool wants_messages() const override { return false; }
  std::any as_any() const override { return this; }
  std::any as_any_mut() override { return this; }
};

// An encoding that cannot take anything.
class RefusingEncoding final : public primitives::HostEncoding {
 public:
  std::string form() const override { return "Refusing"; }
  std::optional<primitives::cp1252::Bytes> narrow(std::u16string_view) const override {
    return std::nullopt;
  }
  std::optional<std::u16string> widen(primitives::cp1252::ByteView) const override {
    return std::nullopt;
  }
  std::uint32_t acp() const override { return 0; }
  primitives::cp1252::Bytes english_ws_field(std::u16string_view) const override { return {}; }
};

class EmptyView final : public client_contract::GameView {
 public:
  std::optional<client_contract::BarberView> barber() const override { return std::nullopt; }
};

TEST(CommandVerb, TakesTheVerbAndTheRestOfACommandLine) {
  struct Case {
    std::string line;
    std::optional<std::pair<std::string, std::string>> verb;
  };
  const std::vector<Case> cases{
      {" \t@MyTool,,  one two three\r\n", std::pair{"mytool", "one two three"}},
      {"/Go", std::pair{"go", ""}},
      {"@go\t\t x", std::pair{"go", "x"}},
      {"@go ", std::pair{"go", ""}},
      {"@", std::nullopt},
      {"@,", std::nullopt},
      {"@, rest", std::nullopt},
      {"", std::nullopt},
      {"  \r\n", std::nullopt},
      {"hello @go", std::nullopt},
      {"#go", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_verb(c.line), c.verb) << c.line;
  }
}

TEST(ClaimLine, ClaimsOnlyClaimedVerbsTheInterpreterDoesNotKnow) {
  const client_model::CommandInterp interp;
  ASSERT_NE(interp.lookup("afk"), nullptr);
  const std::vector<std::string> claims{"MyTool", "afk"};
  struct Case {
    std::string line;
    std::optional<ExtensionCommand> claimed;
  };
  const std::vector<Case> cases{
      {"@mytool one  two\tthree",
       ExtensionCommand{"mytool", "one  two\tthree", {"one", "two", "three"}}},
      {"  /MYTOOL,  x ", ExtensionCommand{"mytool", "x", {"x"}}},
      {"@mytool", ExtensionCommand{"mytool", "", {}}},
      // The interpreter's own command is never claimed.
      {"@afk back soon", std::nullopt},
      {"@AFK", std::nullopt},
      {"@othertool x", std::nullopt},
      {"mytool x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(claim_line(c.line, claims, interp), c.claimed) << c.line;
  }
  EXPECT_EQ(claim_line("@mytool x", {}, interp), std::nullopt);
}

TEST(SubmittedLine, GoesThroughTheHostEncoding) {
  const primitives::Cp1252 cp1252;
  // Both letters have Windows-1252 bytes (0xE9 and 0x80), so the text comes back whole.
  EXPECT_EQ(submitted_line(cp1252,
                           "caf\xC3\xA9 \xE2\x82\xAC"
                           "5"),
            std::optional<std::string>("caf\xC3\xA9 \xE2\x82\xAC"
                                       "5"));
  EXPECT_EQ(submitted_line(cp1252, ""), std::optional<std::string>(""));
  EXPECT_EQ(submitted_line(RefusingEncoding{}, "hello"), std::nullopt);
}

TEST(HookFrame, StartsEmptyAndCollectsTheHooksRequests) {
  const EmptyView view;
  const client_model::World world;
  const client_model::CommandInterp interp;
  std::vector<client_contract::ChatMessage> chat(3);
  chat[1].body = "second";
  HookFrame frame(view, world, interp, chat, {}, 12.5, 30.0);

  EXPECT_EQ(frame.facts, SessionFacts::shared_default());
  EXPECT_EQ(*frame.facts, SessionFacts{});
  EXPECT_EQ(frame.facts->phase, SessionPhase::Offline);
  EXPECT_EQ(frame.places.get().player(), std::nullopt);
  EXPECT_EQ(frame.places.get().sight({}, {}), SightAnswer::CannotTell);
  EXPECT_FALSE(frame.places.get().autorun());
  EXPECT_EQ(frame.travel_status.get().trip(), std::nullopt);
  EXPECT_EQ(frame.claimed_verbs(), std::nullopt);
  EXPECT_FALSE(frame.moving);
  EXPECT_FALSE(frame.movement_changed);
  EXPECT_EQ(frame.world_name, std::nullopt);
  EXPECT_EQ(frame.now, 12.5);
  EXPECT_EQ(frame.clock, 30.0);
  EXPECT_EQ(frame.chat[1].body, "second");

  for (std::uint64_t index : {2ULL, 0ULL, 2ULL, 3ULL, 99ULL}) {
    frame.hide_chat(index);
  }
  EXPECT_EQ(frame.hidden(), (std::vector<std::uint64_t>{2, 0}));

  frame.session_request(0, 0x50000001);
  frame.session_request(1, 77);
  frame.session_request(2, 0);
  frame.session_request(3, 0);
  EXPECT_EQ(frame.session_requests(),
            (std::vector<SessionRequest>{{SessionRequest::Kind::LogOn, 0x50000001},
                                         {SessionRequest::Kind::LogOff, 0},
                                         {SessionRequest::Kind::Quit, 0}}));

  frame.claim_verbs({"one"});
  frame.claim_verbs({"two", "three"});
  EXPECT_EQ(frame.claimed_verbs(), (std::vector<std::string>{"two", "three"}));

  EXPECT_TRUE(frame.is_client_command("AFK"));
  EXPECT_FALSE(frame.is_client_command("mytool"));

  frame.nav(NavRequest{NavRequest::Heading{90.0F}});
  frame.nav(NavRequest{NavRequest::JumpRelease{}});
  ASSERT_EQ(frame.nav_requests().size(), 2U);
  EXPECT_EQ(frame.nav_requests()[0].kind(), 0);
  EXPECT_EQ(frame.nav_requests()[1].kind(), 3);
}

TEST(SessionPhase, FollowsTheSessionState) {
  using Kind = client_net::SessionState::Kind;
  struct Case {
    std::optional<client_net::SessionState> state;
    SessionPhase phase;
  };
  const std::vector<Case> cases{
      {std::nullopt, SessionPhase::Offline},
      {client_net::SessionState::of(Kind::Connected), SessionPhase::Connecting},
      {client_net::SessionState::of(Kind::Patching), SessionPhase::Connecting},
      {client_net::SessionState::of(Kind::CharacterSelect), SessionPhase::CharacterSelect},
      {client_net::SessionState::of(Kind::EnteringWorld), SessionPhase::Entering},
      {client_net::SessionState::of(Kind::Playable), SessionPhase::InWorld},
      {client_net::SessionState::disconnected(
           client_net::DisconnectReason::of(client_net::DisconnectReason::Kind::LoggedOff)),
       SessionPhase::Disconnected},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(phase_of(c.state), c.phase) << name(c.phase);
  }
}

TEST(WireMessage, RebuildsTheBytesOfReceivedMessages) {
  const WireMessage chat_room =
      WireMessage::from_received(event::QuentarChat{Bytes{1, 2, 3, 4, 5}}).value();
  EXPECT_TRUE(chat_room.received);
  EXPECT_EQ(chat_room.bytes, (Bytes{0xDE, 0xF7, 0x00, 0x00, 1, 2, 3, 4, 5}));

  const WireMessage raw = WireMessage::from_received(game_event(0x02BB, Bytes{9, 8})).value();
  EXPECT_EQ(raw.bytes, (Bytes{0xBB, 0x02, 0x00, 0x00, 9, 8}));
  const WireMessage object =
      WireMessage::from_received(event::WorldObjectMessage{0xF745, Bytes{7}}).value();
  EXPECT_EQ(object.bytes, (Bytes{0x45, 0xF7, 0x00, 0x00, 7}));

  // The login message is read back from the rebuilt bytes as it was sent.
  protocol::LoginWorldInfo info;
  info.connections = 12;
  info.max_connections = 400;
  info.world_name = "Harvest";
  const WireMessage world = WireMessage::from_received(event::WorldInfo{info}).value();
  ASSERT_GE(world.bytes.size(), 4U);
  EXPECT_EQ(world.bytes[0] | (world.bytes[1] << 8), 0xF7E1);
  EXPECT_EQ(protocol::read_body<protocol::LoginWorldInfo>(after_opcode(world.bytes)), info);

  EXPECT_EQ(WireMessage::from_received(event::LoggedOff{}), std::nullopt);
  EXPECT_EQ(WireMessage::from_received(event::CharacterError{5}), std::nullopt);
}

TEST(AuditReply, AnswersBothAuditsWithAndWithoutAHook) {
  const SessionEvent list_audit = game_event(protocol::AdminQueryPluginList::OPCODE,
                                             body_of(protocol::AdminQueryPluginList{0x1234}));
  const SessionEvent plugin_audit = game_event(
      protocol::AdminQueryPlugin::OPCODE, body_of(protocol::AdminQueryPlugin{0x55, "Decal Radar"}));

  const AuditReply not_in_use{AuditReply::PluginList{0x1234, "3rd party API not in use."}};
  EXPECT_EQ(audit_reply(list_audit, nullptr), not_in_use);
  const AuditReply unknown_plugin{
      AuditReply::Plugin{{"Decal Radar", "Unknown", "Unknown", "Unknown", false}, 0x55}};
  EXPECT_EQ(audit_reply(plugin_audit, nullptr), unknown_plugin);

  AnsweringHook silent;
  EXPECT_EQ(audit_reply(list_audit, &silent), not_in_use);
  EXPECT_EQ(audit_reply(plugin_audit, &silent), unknown_plugin);

  AnsweringHook answering;
  answering.list = "Radar, Map";
  answering.answer = PluginQueryAnswer{"Decal Radar", "Ann", "ann@example.org", "site", true};
  const AuditReply listed{AuditReply::PluginList{0x1234, "Radar, Map"}};
  EXPECT_EQ(audit_reply(list_audit, &answering), listed);
  const AuditReply answered{AuditReply::Plugin{*answering.answer, 0x55}};
  EXPECT_EQ(audit_reply(plugin_audit, &answering), answered);
  EXPECT_EQ(answering.queried, (std::vector<std::string>{"Decal Radar"}));

  // A body that does not read, another event type and another kind of event give nothing.
  EXPECT_EQ(audit_reply(game_event(protocol::AdminQueryPlugin::OPCODE, Bytes{1, 0}), nullptr),
            std::nullopt);
  EXPECT_EQ(audit_reply(game_event(0x02AF, body_of(protocol::AdminQueryPluginList{1})), nullptr),
            std::nullopt);
  EXPECT_EQ(audit_reply(event::QuentarChat{body_of(protocol::AdminQueryPluginList{1})}, nullptr),
            std::nullopt);
}

TEST(AuditReply, IsSentAsTheClientsAnswerMessages) {
  using ListResponse = protocol::AdminQueryPluginListResponse;
  using PluginResponse = protocol::AdminQueryPluginResponseSend;
  const AuditReply list{AuditReply::PluginList{9, "none"}};
  EXPECT_EQ(std::get<ListResponse>(list.response()), (ListResponse{9, "none"}));
  const AuditReply unknown{AuditReply::Plugin{PluginQueryAnswer::not_in_use("X"), 3}};
  EXPECT_EQ(std::get<PluginResponse>(unknown.response()),
            (PluginResponse{3, 0, "X", "Unknown", "Unknown", "Unknown"}));
  const AuditReply known{AuditReply::Plugin{{"Y", "a", "e", "w", true}, 4}};
  EXPECT_EQ(std::get<PluginResponse>(known.response()), (PluginResponse{4, 1, "Y", "a", "e", "w"}));
}

TEST(OutcomesOf, ReadsEachOutcomeInEventOrder) {
  protocol::Writer attempt(protocol::kEventHeaderLen);
  attempt.u32(0x50000007);
  attempt.u32(1007);
  const Bytes attempt_body = std::move(attempt).finish();

  const std::vector<SessionEvent> events{
      game_event(protocol::ItemUseDone::OPCODE, body_of(protocol::ItemUseDone{0x2B})),
      game_event(protocol::CommunicationWeenieError::OPCODE,
                 body_of(protocol::CommunicationWeenieError{0x1D})),
      game_event(protocol::CommunicationWeenieErrorWithString::OPCODE,
                 body_of(protocol::CommunicationWeenieErrorWithString{0x1E, "too far"})),
      game_event(protocol::CharacterServerSaysAttemptFailed::OPCODE, attempt_body),
      game_event(protocol::TradeTradeFailure::OPCODE,
                 body_of(protocol::TradeTradeFailure{ObjectId{0x80000003}, 4})),
      event::CharacterError{0x0B},
      game_event(protocol::CombatHandleAttackDoneEvent::OPCODE,
                 body_of(protocol::CombatHandleAttackDoneEvent{0x36})),
      game_event(protocol::CombatHandleCommenceAttackEvent::OPCODE,
                 body_of(protocol::CombatHandleCommenceAttackEvent{})),
      // Neither a body that does not read nor another event adds anything.
      game_event(protocol::ItemUseDone::OPCODE, Bytes{1, 2}),
      game_event(protocol::TradeTradeFailure::OPCODE, Bytes{}),
      game_event(0x02BB, Bytes{}),
      event::LoggedOff{},
  };
  const std::vector<Outcome> expected{
      {Outcome::UseDone{0x2B}},
      {Outcome::WeenieError{0x1D}},
      {Outcome::WeenieError{0x1E}},
      {Outcome::AttemptFailed{ObjectId{0x50000007}, 1007}},
      {Outcome::TradeFailed{ObjectId{0x80000003}, 4}},
      {Outcome::LoginFailed{0x0B}},
      {Outcome::AttackDone{0x36}},
      {Outcome::AttackCommenced{}},
  };
  const std::vector<Outcome> outcomes = outcomes_of(events);
  EXPECT_EQ(outcomes, expected) << primitives::to_form(outcomes);
  std::vector<std::uint8_t> kinds;
  for (const Outcome& outcome : outcomes) {
    kinds.push_back(outcome.kind());
  }
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0, 1, 1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(outcomes_of({}).empty());
}

TEST(FrameHook, GivesItselfBackAsItsOwnType) {
  AnsweringHook hook;
  FrameHook& as_hook = hook;
  EXPECT_EQ(std::any_cast<AnsweringHook*>(as_hook.as_any_mut()), &hook);
  EXPECT_EQ(std::any_cast<const AnsweringHook*>(std::as_const(as_hook).as_any()), &hook);
  EXPECT_EQ(primitives::to_form(as_hook), "AnsweringHook");
}

}  // namespace
}  // namespace ostrel::client_platform

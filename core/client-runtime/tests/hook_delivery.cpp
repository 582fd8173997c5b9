#include "app_fixture.hpp"
#include "session_fixture.hpp"

#include <ostrel/client-net/session.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/comms_messages.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The frame hook's part of the session-event delivery: the lists it is handed at its next
// frame and the answer to the server's plugin audit.

namespace ostrel::client_runtime {
namespace {

using client_net::SessionEvent;
using client_net::testing::FakeTransport;
using client_net::testing::TestSession;
using client_platform::WireMessage;
using client_platform::frame_hook::Outcome;
using protocol::Bytes;
using testing::RecordingShell;
using testing::Seams;
namespace ev = client_net::event;

template <class T>
Bytes body_of(const T& record) {
  return protocol::write_body(record).value_or(Bytes{});
}

SessionEvent game_event(std::uint32_t type, Bytes body) {
  return ev::UiMessage{type, std::move(body)};
}

class ListeningHook final : public client_platform::FrameHook {
 public:
  std::string form() const override { return "ListeningHook"; }
  void step(client_platform::HookFrame&) override {}
  std::optional<std::string> plugin_list() override { return "Radar"; }
  std::optional<client_platform::PluginQueryAnswer> plugin_query(std::string_view) override {
    return std::nullopt;
  }
  bool wants_messages() const override { return wants; }
  std::any as_any() const override { return this; }
  std::any as_any_mut() override { return this; }
  bool wants = true;
};

// A HUD that answers one chat line for every event it is handed.
class TalkingHud final : public HudPort {
 public:
  std::vector<std::string> apply_events(std::span<const SessionEvent> events, double) override {
    return std::vector<std::string>(events.size(), "a line");
  }
};

// The game actions the session sent: type and fields.
std::vector<std::pair<std::uint32_t, Bytes>> sent_actions(const TestSession& session) {
  std::vector<std::pair<std::uint32_t, Bytes>> actions;
  for (const FakeTransport::Sent& sent : session.transport().sent) {
    if (sent.bytes.size() >= 12 && client_net::testing::u32_at(sent.bytes, 0) == 0xF7B1) {
      actions.emplace_back(client_net::testing::u32_at(sent.bytes, 8),
                           Bytes(sent.bytes.begin() + 12, sent.bytes.end()));
    }
  }
  return actions;
}

struct HookRun {
  Seams seams;
  std::unique_ptr<App> app = seams.bring_up();
  RecordingShell shell{seams.journal};
  TestSession session{FakeTransport{}};

  void deliver(std::vector<SessionEvent> events) {
    for (SessionEvent& event : events) {
      app->session.pending_session_events.push_back(std::move(event));
    }
    app->deliver_session_events_over(shell, 1.0, &session);
  }
};

TEST(HookDelivery, WithoutAHookTheAuditIsAnsweredAsNotInUseAndNothingIsGathered) {
  HookRun run;
  ASSERT_TRUE(run.app);
  run.app->world.hud = std::make_unique<TalkingHud>();
  run.deliver({game_event(protocol::AdminQueryPluginList::OPCODE,
                          body_of(protocol::AdminQueryPluginList{0x77})),
               game_event(protocol::AdminQueryPlugin::OPCODE,
                          body_of(protocol::AdminQueryPlugin{0x78, "Radar"})),
               game_event(protocol::CommunicationWeenieError::OPCODE,
                          body_of(protocol::CommunicationWeenieError{0x402})),
               game_event(protocol::CommunicationWeenieError::OPCODE,
                          body_of(protocol::CommunicationWeenieError{0x403}))});

  const auto actions = sent_actions(run.session);
  ASSERT_EQ(actions.size(), 2U);
  EXPECT_EQ(actions[0].first, protocol::AdminQueryPluginListResponse::OPCODE);
  EXPECT_EQ(protocol::read_body<protocol::AdminQueryPluginListResponse>(actions[0].second, 12),
            (protocol::AdminQueryPluginListResponse{0x77, "3rd party API not in use."}));
  EXPECT_EQ(actions[1].first, protocol::AdminQueryPluginResponseSend::OPCODE);
  EXPECT_EQ(
      protocol::read_body<protocol::AdminQueryPluginResponseSend>(actions[1].second, 12),
      (protocol::AdminQueryPluginResponseSend{0x78, 0, "Radar", "Unknown", "Unknown", "Unknown"}));
  EXPECT_EQ(run.app->session.weenie_error_0402_count, 1U);
  EXPECT_TRUE(run.app->hooks.chat_lines.empty());
  EXPECT_TRUE(run.app->hooks.outcomes.empty());
  EXPECT_TRUE(run.app->hooks.wire_messages.empty());
}

TEST(HookDelivery, WithAHookItsListsFillAndItAnswersTheAudit) {
  HookRun run;
  ASSERT_TRUE(run.app);
  run.app->world.hud = std::make_unique<TalkingHud>();
  auto hook = std::make_unique<ListeningHook>();
  ListeningHook& listening = *hook;
  run.app->hooks.hook = std::move(hook);

  const Bytes error_body = body_of(protocol::CommunicationWeenieError{0x1D});
  run.deliver({game_event(protocol::AdminQueryPluginList::OPCODE,
                          body_of(protocol::AdminQueryPluginList{5})),
               game_event(protocol::CommunicationWeenieError::OPCODE, error_body)});
  const auto actions = sent_actions(run.session);
  ASSERT_EQ(actions.size(), 1U);
  EXPECT_EQ(protocol::read_body<protocol::AdminQueryPluginListResponse>(actions[0].second, 12),
            (protocol::AdminQueryPluginListResponse{5, "Radar"}));
  EXPECT_EQ(run.app->hooks.chat_lines.size(), 2U);
  EXPECT_EQ(run.app->hooks.outcomes, (std::vector<Outcome>{{Outcome::WeenieError{0x1D}}}));
  ASSERT_EQ(run.app->hooks.wire_messages.size(), 2U);
  Bytes error_message{0x8A, 0x02, 0x00, 0x00};
  error_message.insert(error_message.end(), error_body.begin(), error_body.end());
  EXPECT_EQ(run.app->hooks.wire_messages[1], (WireMessage{error_message, true}));

  // A hook that does not want the messages gets none.
  listening.wants = false;
  run.deliver({game_event(protocol::CommunicationWeenieError::OPCODE, error_body)});
  EXPECT_EQ(run.app->hooks.wire_messages.size(), 2U);
  EXPECT_EQ(run.app->hooks.outcomes.size(), 2U);
}

TEST(HookDelivery, AnAuditAnswerThatCannotBeSentIsLogged) {
  primitives::log::Capture capture;
  HookRun run;
  ASSERT_TRUE(run.app);
  run.session.transport().refuse = true;
  run.deliver({game_event(protocol::AdminQueryPluginList::OPCODE,
                          body_of(protocol::AdminQueryPluginList{5}))});
  const std::vector<std::string> logged = capture.texts(log_targets::kApp);
  ASSERT_FALSE(logged.empty());
  EXPECT_TRUE(logged.back().starts_with("the plugin audit answer could not be sent: "))
      << logged.back();
}

}  // namespace
}  // namespace ostrel::client_runtime

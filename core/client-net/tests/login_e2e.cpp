#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/protocol/events.hpp>
#include <ostrel/protocol/extension_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>

#include "login_server.hpp"
#include "session_fixture.hpp"

// The session signing in to a scripted server over real UDP sockets on 127.0.0.1: the
// packet driver, the session and a recording runtime run frame by frame on the test's
// clock, against a server written with the packet layer's own pieces.

namespace ostrel::client_net {
namespace {

using primitives::LocalTime;
using testing::blob_of_record;
using testing::words;
using State = SessionState::Kind;

const transport::ConnectRequest kRequest{0x1122334455667788ull, 0x00010042, 0x31415926, 0x27182818};
const ObjectId kHero{0x50000001};
const ObjectId kLamp{0x80000010};
constexpr std::uint16_t kLogonQueue = 4;
constexpr std::uint16_t kCacheQueue = 5;
constexpr std::uint16_t kUiQueue = 9;
constexpr std::uint16_t kWorldQueue = 10;
constexpr std::uint32_t kUiEventType = 0x02BB;

class Client {
 public:
  Client() : socket(testing::bind_loopback()), session(net) { session.enable_extensions(); }

  // One frame of the runtime, phase by phase. With `expect_input` it first waits (bounded)
  // until something has arrived.
  void frame(double now, bool expect_input = false) {
    if (expect_input) {
      ASSERT_TRUE(testing::wait_readable(socket));
    }
    auto read = transport::receive_datagrams(socket, net, LocalTime{now});
    ASSERT_TRUE(read);
    refused += read->dropped;
    run_network_phase(session, runtime, ServerTime{now});
    net.process_connections(LocalTime{now});
    if (take_connection_lost(session, net)) {
      settle_objects(session, runtime);
    }
    run_ui_phase(session, runtime, ServerTime{now});
    run_login_events_phase(session, runtime);
    run_asset_cache_phase(session, runtime);
    run_world_phase(session, runtime, ServerTime{now});
    pass_world_requests(session, net);
    net.tick(LocalTime{now});
    flush();
  }

  void flush() { ASSERT_TRUE(transport::send_datagrams(socket, net)); }

  // The events applied since the last call.
  std::vector<SessionEvent> take_applied() {
    std::vector<SessionEvent> out(runtime.applied.begin() + static_cast<long>(seen_),
                                  runtime.applied.end());
    seen_ = runtime.applied.size();
    return out;
  }

  transport::NetSocket socket;
  transport::Net net;
  Session<transport::Net&> session;
  RecordingRuntime runtime;
  std::size_t refused = 0;

 private:
  std::size_t seen_ = 0;
};

// Signs the client in and takes the connection to Connected.
void sign_in(Client& client, testing::ScriptedServer& server) {
  ASSERT_TRUE(client.net.sign_in(
      server.address(), transport::ConnectionAuthenticator::account_password("tester", "hunter2")));
  client.flush();
  ASSERT_NO_FATAL_FAILURE(server.accept_login(7, 3));
  client.frame(0.05, true);
  ASSERT_EQ(client.net.connection_state(7), transport::ConnState::Connecting);
  server.end->section(transport::flag::TimeSync, Bytes(8, 0));
  server.flush(0.1);
  client.frame(0.1, true);
  ASSERT_EQ(client.net.connection_state(7), transport::ConnState::Connected);
}

std::vector<std::pair<std::uint16_t, std::uint32_t>> routes(
    const std::vector<testing::ClientMessage>& messages) {
  std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
  for (const auto& m : messages) {
    out.emplace_back(m.queue, m.opcode());
  }
  return out;
}

protocol::LoginCharacterSet characters() {
  protocol::LoginCharacterSet set;
  set.characters = {{kHero, "Ann", 0}, {ObjectId{0x50000002}, "Bo", 0}};
  set.num_allowed_characters = 5;
  set.account = "tester";
  return set;
}

// The server's character screen: a data download that ends straight after the
// interrogation, the character list and the world's name. Returns what the client sent.
std::vector<testing::ClientMessage> to_character_select(Client& client,
                                                        testing::ScriptedServer& server) {
  server.end->send(kCacheQueue, blob_of_record(protocol::DddInterrogation{}));
  server.end->send(kCacheQueue, blob_of_record(protocol::DddEndDdd{}));
  server.end->send(kUiQueue, blob_of_record(characters()));
  server.end->send(kUiQueue, blob_of_record(protocol::LoginWorldInfo{12, 500, "Morningthaw"}));
  server.flush(0.2);
  client.frame(0.2, true);
  return server.take_messages(0.2);
}

Bytes event_body(const Bytes& blob) {
  return Bytes(blob.begin() + 4, blob.end());
}

TEST(LoginEndToEnd, SignsInEntersTheWorldInOrderSendsActionsAndLogsOff) {
  Client client;
  testing::ScriptedServer server(kRequest);
  ASSERT_NO_FATAL_FAILURE(sign_in(client, server));

  // Character screen: the download end is answered and the extension handshake offered,
  // both on the cache queue.
  auto sent = to_character_select(client, server);
  EXPECT_EQ(routes(sent), (std::vector<std::pair<std::uint16_t, std::uint32_t>>{
                              {kCacheQueue, 0xF7F8}, {kCacheQueue, 0xF7EA}}));
  EXPECT_EQ(client.session.flow().state, SessionState::of(State::CharacterSelect));
  EXPECT_EQ(client.session.world_name(), "Morningthaw");
  EXPECT_EQ(client.session.account(), "tester");
  {
    const auto events = client.take_applied();
    EXPECT_EQ(testing::kinds(events), (std::vector<std::string>{"CharacterSet", "StateChanged",
                                                                "WorldInfo", "Ddd", "Ddd"}));
  }

  server.end->send(kUiQueue,
                   blob_of_record(protocol::VelmirExtensions{{"quest_timers", "ai_fellows"}}));
  server.flush(0.25);
  client.frame(0.25, true);
  EXPECT_EQ(client.session.extensions(), (std::vector<std::string>{"quest_timers", "ai_fellows"}));
  client.take_applied();

  // Enter the world: the request, the server's go-ahead, then the enter message.
  client.session.enter_world(kHero);
  client.frame(0.3);
  sent = server.take_messages(0.3);
  ASSERT_EQ(routes(sent),
            (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{kLogonQueue, 0xF7C8}}));
  EXPECT_EQ(sent[0].payload, words({0xF7C8}));
  server.end->send(kUiQueue, blob_of_record(protocol::LoginEnterGameServerReady{}));
  server.flush(0.35);
  client.frame(0.35, true);
  sent = server.take_messages(0.35);
  ASSERT_EQ(sent.size(), 1u);
  Bytes enter = words({0xF657, kHero.value});
  enter.insert(enter.end(), {6, 0, 't', 'e', 's', 't', 'e', 'r'});
  EXPECT_EQ(sent[0].payload, enter);
  EXPECT_EQ(sent[0].queue, kLogonQueue);
  EXPECT_TRUE(client.net.in_world());
  {
    const auto events = client.take_applied();
    EXPECT_EQ(testing::kinds(events),
              (std::vector<std::string>{"StateChanged", "ServerReady", "OrderingReset"}));
  }

  // The world, scrambled: the player description once for object 0 and once for the
  // player before the player exists, UI events out of stamp order, and a sound for an
  // object before its creation.
  const Bytes description = event_body(blob_of_record(protocol::LoginPlayerDescription{}));
  server.end->send(kWorldQueue, blob_of_record(protocol::LoginCreatePlayer{kHero}));
  server.end->send(kUiQueue, testing::game_event(0, 1, 0x0013, description));
  server.end->send(kUiQueue, testing::game_event(kHero.value, 1, 0x0013, description));
  server.end->send(kWorldQueue, words({0xF750, kLamp.value, 4, 0x3F800000}));
  server.end->send(kUiQueue, testing::game_event(0, 3, kUiEventType, words({3})));
  server.end->send(kUiQueue, testing::game_event(0, 2, kUiEventType, words({2})));
  Bytes hero_created = words({0xF745});
  const Bytes hero_body = testing::creation_body(kHero.value, 1);
  hero_created.insert(hero_created.end(), hero_body.begin(), hero_body.end());
  Bytes lamp_created = words({0xF745});
  const Bytes lamp_body = testing::creation_body(kLamp.value, 1);
  lamp_created.insert(lamp_created.end(), lamp_body.begin(), lamp_body.end());
  server.end->send(kWorldQueue, hero_created);
  server.end->send(kWorldQueue, lamp_created);
  server.flush(0.4);
  std::vector<SessionEvent> world;
  for (int i = 0; i < 10 && world.size() < 9; ++i) {
    client.frame(0.4 + 0.01 * i, i == 0);
    auto more = client.take_applied();
    world.insert(world.end(), more.begin(), more.end());
  }
  std::vector<std::string> order;
  for (const auto& e : world) {
    std::string text = testing::kinds({e}).front();
    if (const auto* m = std::get_if<event::UiMessage>(&e)) {
      text += " " + std::to_string(testing::u32_at(m->body, 0));
    } else if (const auto* w = std::get_if<event::WorldObjectMessage>(&e)) {
      text += fmt::format(" {:04X} {:08X}", w->opcode, testing::u32_at(w->body, 0));
    } else if (const auto* s = std::get_if<event::StateChanged>(&e)) {
      text += " " + primitives::to_form(s->state);
    }
    order.push_back(text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{
                       "PlayerDescription", "StateChanged Playable", "UiMessage 2", "UiMessage 3",
                       "PlayerCreated", "WorldObjectMessage F745 50000001", "PlayerDescription",
                       "WorldObjectMessage F745 80000010", "WorldObjectMessage F750 80000010"}));
  EXPECT_EQ(client.session.player_created(), kHero);
  EXPECT_EQ(client.refused, 0u);

  // Game actions carry 1 and 2 after the entry.
  auto first = client.session.send_action(protocol::CombatCancelAttack{});
  auto second = client.session.send_action(protocol::CombatCancelAttack{});
  ASSERT_TRUE(first && second);
  client.frame(0.6);
  sent = server.take_messages(0.6);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].queue, 3);
  EXPECT_EQ(sent[0].payload, words({0xF7B1, 1, 0x01B7}));
  EXPECT_EQ(sent[1].payload, words({0xF7B1, 2, 0x01B7}));

  // Log off: the request for the character, the server's confirmation, back to the list.
  client.session.log_off();
  client.frame(0.7);
  sent = server.take_messages(0.7);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload, words({0xF653, kHero.value}));
  EXPECT_EQ(sent[0].queue, kLogonQueue);
  client.take_applied();
  server.end->send(kUiQueue, words({0xF653}));
  server.flush(0.8);
  client.frame(0.8, true);
  EXPECT_EQ(testing::kinds(client.take_applied()),
            (std::vector<std::string>{"LoggedOff", "StateChanged"}));
  EXPECT_EQ(client.session.flow().state, SessionState::of(State::CharacterSelect));
  EXPECT_FALSE(client.session.player_created().has_value());

  // The server ends the connection with a network error: the session ends as ServerDied.
  server.end->section(transport::flag::NetErrorDisconnect,
                      transport::pack(transport::NetErrorCode::ServerClosedConnection));
  server.flush(0.9);
  client.frame(0.9, true);
  for (int i = 1; i < 5 && !client.net.closed(); ++i) {
    client.frame(0.9 + 0.1 * i);
  }
  EXPECT_TRUE(client.net.closed());
  EXPECT_EQ(client.session.flow().state,
            SessionState::disconnected(DisconnectReason::of(DisconnectReason::Kind::ServerDied)));
  const auto last = client.take_applied();
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(primitives::to_form(last.back()), "StateChanged(Disconnected(ServerDied))");
}

TEST(LoginEndToEnd, AnEntryWithoutAPlayerDescriptionTimesOutAfter110Seconds) {
  Client client;
  testing::ScriptedServer server(kRequest);
  ASSERT_NO_FATAL_FAILURE(sign_in(client, server));
  to_character_select(client, server);
  client.session.enter_world(kHero);
  client.frame(0.3);
  server.take_messages(0.3);
  server.end->send(kUiQueue, blob_of_record(protocol::LoginEnterGameServerReady{}));
  server.flush(0.35);
  client.frame(0.35, true);
  ASSERT_EQ(client.session.flow().enter_sent_at, ServerTime{0.35});
  client.take_applied();

  for (double t : {10.0, 60.0, 110.34}) {
    client.frame(t);
  }
  EXPECT_TRUE(client.take_applied().empty());
  EXPECT_EQ(client.session.flow().state, SessionState::of(State::EnteringWorld));
  client.frame(110.35);
  EXPECT_EQ(testing::kinds(client.take_applied()), (std::vector<std::string>{"StateChanged"}));
  EXPECT_EQ(client.session.flow().state,
            SessionState::disconnected(DisconnectReason::of(DisconnectReason::Kind::ServerDied)));
  client.frame(111.0);
  EXPECT_TRUE(client.take_applied().empty());
}

TEST(LoginEndToEnd, ASilentServerEndsTheSessionAfter140Seconds) {
  Client client;
  testing::ScriptedServer server(kRequest);
  ASSERT_NO_FATAL_FAILURE(sign_in(client, server));
  to_character_select(client, server);
  client.take_applied();

  // The last datagram from the server arrived at 0.2.
  for (double t : {30.0, 100.0, 140.2}) {
    client.frame(t);
  }
  EXPECT_FALSE(client.net.connection_lost);
  EXPECT_TRUE(client.take_applied().empty());
  EXPECT_EQ(client.session.flow().state, SessionState::of(State::CharacterSelect));
  client.frame(140.25);
  for (int i = 1; i < 5 && !client.net.closed(); ++i) {
    client.frame(140.25 + 0.1 * i);
  }
  EXPECT_EQ(client.session.flow().state,
            SessionState::disconnected(DisconnectReason::of(DisconnectReason::Kind::ServerDied)));
}

}  // namespace
}  // namespace ostrel::client_net

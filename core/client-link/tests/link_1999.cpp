#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <ostrel/client-link/log_targets.hpp>
#include <ostrel/client-link/net.hpp>
#include <ostrel/client-link/testing/test_world.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include "scripted_1999.hpp"

// The link's 1999 side against a scripted 1999 link: the state the link follows, the
// datagrams it lets through, the heartbeat and the codes a closed connection ends in.

namespace ostrel::client_link {
namespace {

using Kind = LinkStatus::Kind;
using kc1999::Close;
using kc1999::ConnectionState;
using kc1999::testing::ScriptedWire;
using State = ConnectionState::Kind;

constexpr std::uint32_t kHost = 0x7F000001;
constexpr std::uint16_t kPort = 9000;
const SocketAddress kServer = SocketAddress::v4(kHost, kPort);
const kc1999::LoginIterations kIterations{1234, 77};

LocalTime at(double seconds) {
  return LocalTime{seconds};
}

ClientNetwork network(const ScriptedWire& wire) {
  auto made =
      ClientNetwork::make_1999(wire, "127.0.0.1", kPort, "Tester", "hunter2", kIterations, "w:1");
  EXPECT_TRUE(made) << made.error().message();
  return std::move(*made);
}

void step(ClientNetwork& client, double now) {
  client.receive_use_time(at(now), ServerTime{now});
  client.packet_controller_use_time(at(now));
}

bool server_died(std::vector<client_net::SessionEvent> events) {
  return std::any_of(events.begin(), events.end(), [](const auto& event) {
    return primitives::to_form(event).find("ServerDied") != std::string::npos;
  });
}

TEST(Link1999Make, CredentialFailuresBecomeTheirErrors) {
  const ScriptedWire wire;
  struct Case {
    std::string_view account;
    std::string_view password;
    ClientNetworkError::Kind kind;
  };
  const Case cases[] = {
      {"averyveryverylongname", "password", ClientNetworkError::Kind::CredentialsTooLong},
      {"", "password", ClientNetworkError::Kind::InvalidAuthentication},
      {"tester", "", ClientNetworkError::Kind::InvalidAuthentication},
      {"te:ster", "password", ClientNetworkError::Kind::CredentialCharacters},
      {"tester", "pass\tword", ClientNetworkError::Kind::CredentialCharacters},
  };
  for (const Case& c : cases) {
    auto made =
        ClientNetwork::make_1999(wire, "127.0.0.1", kPort, c.account, c.password, kIterations, "w");
    ASSERT_FALSE(made) << c.account;
    EXPECT_EQ(made.error(), ClientNetworkError::of(c.kind)) << c.account;
  }
  EXPECT_EQ(ClientNetworkError::of(ClientNetworkError::Kind::CredentialsTooLong).message(),
            "The account name and password are too long for this world. Together they can have "
            "at most 19 characters.");
  EXPECT_EQ(ClientNetworkError::of(ClientNetworkError::Kind::CredentialCharacters).message(),
            "This world takes only plain letters, numbers and punctuation in the account name "
            "and password, and no colon in the account name.");

  auto unresolved =
      ClientNetwork::make_1999(wire, ":9000", kPort, "tester", "hunter2", kIterations, "w");
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error(), ClientNetworkError::invalid_address(":9000"));
}

TEST(Link1999Make, ThisBuildHasNo1999LinkOfItsOwn) {
  EXPECT_EQ(kc1999::built_in(), nullptr);
  auto link = NetLink::connect_1999("127.0.0.1", kPort, 0, "tester", "hunter2", kIterations, "w");
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().kind, ClientNetworkError::Kind::Unsupported1999);
  EXPECT_EQ(link.error().message(),
            "This world speaks the 1999 form of the protocol, which this build does not speak "
            "yet.");
}

TEST(Link1999Make, OpensTheLinkWithTheCredentialIterationsAndWorldName) {
  const ScriptedWire wire;
  ClientNetwork client = network(wire);
  EXPECT_EQ(wire.script->credential, "tester:hunter2");
  EXPECT_EQ(wire.script->iterations, kIterations);
  EXPECT_EQ(wire.script->world_name, "w:1");
  EXPECT_EQ(client.heartbeat_timer().form, HeartbeatTimer::Form::Kc1999);
  EXPECT_FALSE(client.heartbeat_timer().last);
  EXPECT_EQ(client.login_server(), kServer);
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::Idle));
  EXPECT_EQ(primitives::to_form(client).find("hunter2"), std::string::npos);
}

TEST(Link1999Follow, LoggingInThenAcceptedThenConnectedWithHeartbeats) {
  const ScriptedWire wire;
  ClientNetwork client = network(wire);
  step(client, 0.0);
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginAuthenticating));

  wire.script->state = ConnectionState::of(State::LoginAccepted);
  step(client, 0.5);
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginConnecting));
  EXPECT_FALSE(client.take_heartbeat_due());

  wire.script->state = ConnectionState::of(State::Connected);
  step(client, 1.0);
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::Connected));
  EXPECT_TRUE(client.take_just_connected());
  EXPECT_TRUE(client.was_connected());
  EXPECT_TRUE(client.take_heartbeat_due());
  EXPECT_FALSE(client.take_heartbeat_due());

  std::vector<double> beats;
  for (int i = 1; i <= 20; ++i) {
    const double now = 1.0 + 0.25 * i;
    step(client, now);
    if (client.take_heartbeat_due()) {
      beats.push_back(now);
    }
  }
  EXPECT_EQ(beats, (std::vector<double>{3.0, 5.0}));
  EXPECT_EQ(client.heartbeat_timer().last->value, 5.0);
  EXPECT_FALSE(client.take_just_connected());
  // The connection's upkeep ran in both steps of every frame.
  EXPECT_EQ(wire.script->ticks.size(), 2u * 23u);
}

TEST(Link1999Follow, EveryCloseBeforeConnectingFailsWithItsCode) {
  using K = Close::Kind;
  const Close closes[] = {Close::refused(transport::string_id(NetErrorCode::ServerFull), 7),
                          Close::refused(0x99999, 7),
                          Close::of(K::VersionMismatch),
                          Close::of(K::LoginTimedOut),
                          Close::of(K::TimedOut),
                          Close::of(K::ServerDisconnected),
                          Close::of(K::NetError),
                          Close::of(K::BadGrant)};
  for (const Close& close : closes) {
    const ScriptedWire wire;
    ClientNetwork client = network(wire);
    step(client, 0.0);
    wire.script->state = ConnectionState::closed(close);
    primitives::log::Capture capture;
    step(client, 0.5);
    EXPECT_EQ(client.status(), LinkStatus::failed(kc1999::net_error(close)))
        << primitives::to_form(close);
    EXPECT_FALSE(client.just_connected());
    EXPECT_FALSE(link_status_holder::connected());
    EXPECT_EQ(capture.texts(log_targets::kLink),
              (std::vector<std::string>{"the 1999 login ended: " + primitives::to_form(close)}));
    EXPECT_FALSE(server_died(client.drain_events()));
  }
}

TEST(Link1999Follow, EveryCloseAfterConnectingReportsServerDied) {
  using K = Close::Kind;
  for (const Close& close :
       {Close::refused(3, 7), Close::of(K::VersionMismatch), Close::of(K::LoginTimedOut),
        Close::of(K::TimedOut), Close::of(K::ServerDisconnected), Close::of(K::NetError),
        Close::of(K::BadGrant)}) {
    const ScriptedWire wire;
    ClientNetwork client = network(wire);
    wire.script->state = ConnectionState::of(State::Connected);
    step(client, 0.0);
    ASSERT_EQ(client.status(), LinkStatus::of(Kind::Connected));
    client.drain_events();
    wire.script->state = ConnectionState::closed(close);
    primitives::log::Capture capture;
    step(client, 0.5);
    EXPECT_EQ(client.status(), LinkStatus::of(Kind::Disconnected)) << primitives::to_form(close);
    EXPECT_EQ(
        capture.texts(log_targets::kLink),
        (std::vector<std::string>{"the 1999 connection ended: " + primitives::to_form(close)}));
    EXPECT_TRUE(server_died(client.drain_events()));
    // Final: later steps change nothing.
    step(client, 1.0);
    EXPECT_EQ(client.status(), LinkStatus::of(Kind::Disconnected));
  }
}

TEST(Link1999Follow, LoggingOffEndsDisconnectedBeforeOrAfterConnecting) {
  for (bool connected : {false, true}) {
    const ScriptedWire wire;
    ClientNetwork client = network(wire);
    if (connected) {
      wire.script->state = ConnectionState::of(State::Connected);
    }
    step(client, 0.0);
    client.drain_events();
    wire.script->state = ConnectionState::closed(Close::of(Close::Kind::LoggedOff));
    step(client, 0.5);
    EXPECT_EQ(client.status(), LinkStatus::of(Kind::Disconnected)) << connected;
    EXPECT_FALSE(link_status_holder::connected());
    EXPECT_FALSE(server_died(client.drain_events()));
  }
}

TEST(Link1999Feed, TheServersHostOnAnyPortIsHeardAndOthersAreDropped) {
  const ScriptedWire wire;
  ClientNetwork client = network(wire);
  const transport::Bytes datagram{1, 0, 0, 0, 4, 0, 0, 0, 10, 0};
  client.feed(datagram, SocketAddress::v4(kHost, 9555), at(0.0));
  EXPECT_EQ(wire.script->fed.size(), 1u);
  EXPECT_EQ(client.dropped_datagrams(), 0u);

  client.feed(datagram, SocketAddress::v4(testing::kOtherLoopback, kPort), at(0.0));
  EXPECT_EQ(wire.script->fed.size(), 1u);
  EXPECT_EQ(client.dropped_datagrams(), 1u);

  const transport::Bytes refused{0xEE, 1, 2};
  client.feed(refused, kServer, at(0.0));
  EXPECT_EQ(client.dropped_datagrams(), 2u);
}

TEST(Link1999Feed, TheTraceShowsTheHeaderOfWhatArrives) {
  primitives::log::Capture capture;
  const ScriptedWire wire;
  ClientNetwork client = network(wire);
  ASSERT_TRUE(client.trace());
  transport::Bytes datagram;
  primitives::le::append_u32(datagram, 5);
  primitives::le::append_u32(datagram, 0x400);
  primitives::le::append_u16(datagram, 2);
  datagram.push_back(0);
  datagram.push_back(0);
  client.feed(datagram, kServer, at(0.0));
  EXPECT_EQ(
      capture.texts(log_targets::kNetTrace),
      (std::vector<std::string>{"recv 1999 seq=5 flags=0x00000400 len=12 from=127.0.0.1:9000"}));
}

TEST(Link1999Packets, TheConnectionsDatagramsGoToTheServer) {
  const ScriptedWire wire;
  ClientNetwork client = network(wire);
  wire.script->outgoing.push_back({1, 2, 3});
  client.packet_controller_use_time(at(0.0));
  const auto out = client.take_outgoing();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].to, kServer);
  EXPECT_EQ(out[0].bytes, (transport::Bytes{1, 2, 3}));

  EXPECT_EQ(client.log_off_server(), 2u);
  EXPECT_EQ(wire.script->log_offs, 1u);
  EXPECT_EQ(client.take_outgoing().size(), 2u);
}

TEST(Link1999Packets, MessagesGoThroughTheLinkBothWays) {
  const ScriptedWire wire;
  ClientNetwork client = network(wire);
  const transport::Bytes blob{0xB1, 0xF7, 0, 0, 1, 0, 0, 0};
  EXPECT_TRUE(client.session().transport().send(NetQueue::Weenie, SendAs::GameAction, blob));
  ASSERT_EQ(wire.script->sent.size(), 1u);
  EXPECT_EQ(wire.script->sent[0].first, NetQueue::Weenie);
  EXPECT_EQ(wire.script->sent[0].second, blob);
  // The packet layer beside the link carries nothing.
  EXPECT_TRUE(client.net().take_outgoing().empty());

  IncomingMessage message;
  message.opcode = 0xF7E0;
  message.queue = NetQueue::UiQueue;
  wire.script->incoming.push_back(message);
  const auto polled = client.session().transport().poll();
  ASSERT_TRUE(polled);
  EXPECT_EQ(polled->opcode, 0xF7E0u);
  EXPECT_FALSE(client.session().transport().poll());
}

TEST(Link1999Socket, TheLinkWritesToTheWorldOverItsSocket) {
  auto world = testing::TestWorld::open();
  ASSERT_TRUE(world) << world.error();
  const ScriptedWire wire;
  auto link = NetLink::connect_1999_over(wire, "127.0.0.1", world->address().port, 0, "tester",
                                         "hunter2", kIterations, "w");
  ASSERT_TRUE(link) << link.error().message();
  wire.script->outgoing.push_back({9, 9, 9});
  link->packet_controller_use_time(at(0.0));
  ASSERT_GT(world->receive(LocalTime{0.0}, 2000), 0u);
  const auto others = world->take_others();
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].bytes, (transport::Bytes{9, 9, 9}));
  EXPECT_EQ(others[0].from.port, link->socket->local_address().port);
}

}  // namespace
}  // namespace ostrel::client_link

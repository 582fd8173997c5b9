#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <ostrel/client-link/net.hpp>
#include <ostrel/client-link/testing/test_world.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/header.hpp>
#include <ostrel/transport/optional.hpp>

// The link signing in to the test world over real UDP sockets on 127.0.0.1. Both run frame
// by frame on the test's clock; the only waits are bounded waits for a datagram to arrive.

namespace ostrel::client_link {
namespace {

using Kind = LinkStatus::Kind;
using testing::TestWorld;
namespace flag = transport::flag;

constexpr int kArrivalMs = 2000;

TestWorld open_world(testing::WorldSetup setup = {}) {
  auto world = TestWorld::open(setup);
  EXPECT_TRUE(world) << world.error();
  return std::move(*world);
}

NetLink connect_to(const TestWorld& world) {
  auto link = NetLink::connect("127.0.0.1", world.address().port, 0, "tester", "hunter2", 77);
  EXPECT_TRUE(link) << link.error().message();
  return std::move(*link);
}

// Waits (bounded) until a datagram waits on the link's socket.
bool readable(const NetLink& link) {
  const auto* socket = dynamic_cast<const transport::NetSocket*>(link.socket.get());
  if (socket == nullptr) {
    return false;
  }
  pollfd fd{socket->native_handle(), POLLIN, 0};
  return ::poll(&fd, 1, kArrivalMs) == 1;
}

// One runtime frame of the link: the network phase, then the packets phase. Reading stops
// only when nothing waits: the clock the read budget looks at stands still.
void frame(NetLink& link, double now) {
  link.receive_use_time(LocalTime{now}, ServerTime{now}, [now] { return LocalTime{now}; });
  link.packet_controller_use_time(LocalTime{now});
}

// A frame for which something is on its way.
void frame_after_arrival(NetLink& link, double now) {
  ASSERT_TRUE(readable(link));
  frame(link, now);
}

bool server_died(std::vector<client_net::SessionEvent> events) {
  return std::any_of(events.begin(), events.end(), [](const auto& event) {
    return primitives::to_form(event).find("ServerDied") != std::string::npos;
  });
}

// The login, the connect request and the first acknowledgement: the link is LoginConnecting.
void to_login_connecting(NetLink& link, TestWorld& world) {
  frame(link, 0.0);
  auto login = world.wait_for_login(LocalTime{0.0}, kArrivalMs);
  ASSERT_TRUE(login) << login.error();
  ASSERT_TRUE(world.send_connect_request());
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 0.05));
  ASSERT_EQ(link.client.status(), LinkStatus::of(Kind::LoginConnecting));
  auto ack = world.wait_for_acknowledgement(LocalTime{0.05}, kArrivalMs);
  ASSERT_TRUE(ack) << ack.error();
}

// The world's first datagram on the connection completes it.
void complete_connection(NetLink& link, TestWorld& world, double now) {
  world.send_section(flag::TimeSync, transport::Bytes(8, 0));
  ASSERT_TRUE(world.flush(LocalTime{now}));
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, now));
  ASSERT_EQ(link.client.status(), LinkStatus::of(Kind::Connected));
}

void to_connected(NetLink& link, TestWorld& world) {
  ASSERT_NO_FATAL_FAILURE(to_login_connecting(link, world));
  ASSERT_NO_FATAL_FAILURE(complete_connection(link, world, 0.1));
}

TEST(LinkSignIn, ReachesConnectedWithTheAcknowledgementOnThePortAbove) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  link.client.set_logon_version("1802");

  frame(link, 0.0);
  EXPECT_EQ(link.client.status(), LinkStatus::of(Kind::LoginAuthenticating));
  auto login = world.wait_for_login(LocalTime{0.0}, kArrivalMs);
  ASSERT_TRUE(login) << login.error();
  EXPECT_EQ(login->from.port, link.socket->local_address().port);
  EXPECT_EQ(login->version, "1802");
  EXPECT_EQ(login->type, 2u);
  EXPECT_EQ(login->account, "tester");
  EXPECT_EQ(login->timestamp, 77u);
  EXPECT_TRUE(login->carries_password);

  ASSERT_TRUE(world.send_connect_request());
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 0.05));
  EXPECT_EQ(link.client.status(), LinkStatus::of(Kind::LoginConnecting));
  EXPECT_EQ(link.client.login_server(), world.address());
  EXPECT_EQ(link.client.ack_to(), world.acknowledgement_address());

  auto ack = world.wait_for_acknowledgement(LocalTime{0.05}, kArrivalMs);
  ASSERT_TRUE(ack) << ack.error();
  const auto& setup = world.setup();
  EXPECT_EQ(ack->from.port, link.socket->local_address().port);
  EXPECT_EQ(ack->sequence, 0u);
  EXPECT_EQ(ack->recipient, static_cast<std::uint16_t>(setup.request.client_id));
  EXPECT_EQ(ack->time, 0);
  EXPECT_EQ(ack->iteration, setup.iteration);
  EXPECT_EQ(ack->flags, flag::ConnectResponse);
  EXPECT_EQ(ack->cookie, setup.request.cookie);
  // Nothing of the sign-in went to the world's own port but the login.
  world.receive(LocalTime{0.05}, 0);
  EXPECT_TRUE(world.take_others().empty());

  // Repeated while it is a third of a second old, until the connection stands.
  frame(link, 0.3);
  world.receive(LocalTime{0.3}, 0);
  EXPECT_TRUE(world.take_acknowledgements().empty());
  frame(link, 0.4);
  auto again = world.wait_for_acknowledgement(LocalTime{0.4}, kArrivalMs);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->cookie, setup.request.cookie);

  ASSERT_NO_FATAL_FAILURE(complete_connection(link, world, 0.5));
  EXPECT_EQ(link.client.cookie(), 0u);
  EXPECT_TRUE(link.client.was_connected());
  EXPECT_TRUE(link.client.take_just_connected());
  EXPECT_FALSE(link.client.take_just_connected());

  frame(link, 1.0);
  frame(link, 1.5);
  world.receive(LocalTime{1.5}, 0);
  EXPECT_TRUE(world.take_acknowledgements().empty());
  EXPECT_TRUE(world.take_logins().empty());
  EXPECT_EQ(world.refused(), 0u);
}

TEST(LinkSignIn, ASilentWorldHearsTwentyLoginsTwoSecondsApart) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  std::vector<double> heard;
  for (int step = 0; step <= 100; ++step) {
    const double now = step * 0.5;
    frame(link, now);
    world.receive(LocalTime{now}, 0);
    for (std::size_t i = 0, n = world.take_logins().size(); i < n; ++i) {
      heard.push_back(now);
    }
    if (now < 40.0) {
      EXPECT_EQ(link.client.status(), LinkStatus::of(Kind::LoginAuthenticating)) << now;
    }
  }
  std::vector<double> expected;
  for (int i = 0; i < 20; ++i) {
    expected.push_back(2.0 * i);
  }
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(link.client.login_attempts(), 20u);
  EXPECT_EQ(link.client.status(), LinkStatus::failed(NetErrorCode::ClientTimedOutServer));
  EXPECT_EQ(static_cast<int>(link.client.status().code), 15);
  EXPECT_FALSE(link_status_holder::connected());
}

TEST(LinkSignIn, AConnectRequestOfTheAcceptedIterationIsIgnored) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  ASSERT_NO_FATAL_FAILURE(to_login_connecting(link, world));

  transport::ConnectRequest other = world.setup().request;
  other.cookie = 0xCAFE;
  ASSERT_TRUE(world.send_raw(world.connect_request_datagram(std::nullopt, other), *world.client()));
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 0.1));
  EXPECT_EQ(link.client.cookie(), world.setup().request.cookie);
  EXPECT_EQ(link.client.connect_iteration(), world.setup().iteration);
  world.receive(LocalTime{0.1}, 0);
  EXPECT_TRUE(world.take_acknowledgements().empty());
}

TEST(LinkSignIn, IterationOneAfterTheLastIsNewer) {
  testing::WorldSetup setup;
  setup.iteration = 0xFFFF;
  TestWorld world = open_world(setup);
  NetLink link = connect_to(world);
  ASSERT_NO_FATAL_FAILURE(to_login_connecting(link, world));
  EXPECT_EQ(link.client.connect_iteration(), 0xFFFF);

  transport::ConnectRequest other = setup.request;
  other.cookie = 0xCAFE;
  ASSERT_TRUE(world.send_connect_request(0x0001, other));
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 0.1));
  EXPECT_EQ(link.client.connect_iteration(), 0x0001);
  EXPECT_EQ(link.client.cookie(), 0xCAFEu);
  auto ack = world.wait_for_acknowledgement(LocalTime{0.1}, kArrivalMs);
  ASSERT_TRUE(ack) << ack.error();
  EXPECT_EQ(ack->iteration, 0x0001);
  EXPECT_EQ(ack->cookie, 0xCAFEu);

  // The new connection is the one that completes.
  ASSERT_NO_FATAL_FAILURE(complete_connection(link, world, 0.2));
}

TEST(LinkSignIn, AConnectRequestFromAnotherAddressIsIgnored) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  frame(link, 0.0);
  ASSERT_TRUE(world.wait_for_login(LocalTime{0.0}, kArrivalMs));
  auto stranger = testing::Stranger::open();
  ASSERT_TRUE(stranger) << stranger.error();
  ASSERT_TRUE(stranger->send(world.connect_request_datagram(), *world.client()));
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 0.1));
  EXPECT_EQ(link.client.status(), LinkStatus::of(Kind::LoginAuthenticating));
  EXPECT_FALSE(link.client.ack_to());
  world.receive(LocalTime{0.1}, 0);
  EXPECT_TRUE(world.take_acknowledgements().empty());
}

TEST(LinkErrors, ANetErrorBeforeConnectingFailsTheLogin) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  frame(link, 0.0);
  ASSERT_TRUE(world.wait_for_login(LocalTime{0.0}, kArrivalMs));
  ASSERT_TRUE(world.send_login_error(NetErrorCode::ServerFull));
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 0.1));
  EXPECT_EQ(link.client.status(), LinkStatus::failed(NetErrorCode::ServerFull));
  EXPECT_EQ(primitives::to_form(link.client.status()), "Failed(ServerFull)");
  EXPECT_FALSE(link.client.just_connected());
  EXPECT_FALSE(link_status_holder::connected());
  // Final: no more logins, and a late connect request opens nothing.
  frame(link, 2.5);
  world.receive(LocalTime{2.5}, 0);
  EXPECT_TRUE(world.take_logins().empty());
  ASSERT_TRUE(world.send_connect_request());
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 3.0));
  EXPECT_EQ(link.client.status(), LinkStatus::failed(NetErrorCode::ServerFull));
  world.receive(LocalTime{3.0}, 0);
  EXPECT_TRUE(world.take_acknowledgements().empty());
}

TEST(LinkErrors, ANetErrorWhileConnectingFailsTheLogin) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  ASSERT_NO_FATAL_FAILURE(to_login_connecting(link, world));
  ASSERT_TRUE(world.send_login_error(NetErrorCode::AccountAuthenticationFailed));
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 0.2));
  EXPECT_EQ(link.client.status(), LinkStatus::failed(NetErrorCode::AccountAuthenticationFailed));
}

TEST(LinkErrors, ANetErrorAfterConnectingLogsOffAndReportsServerDied) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  ASSERT_NO_FATAL_FAILURE(to_connected(link, world));
  link.client.drain_events();
  world.take_connection_packets();

  world.send_section(flag::NetError, transport::pack(NetErrorCode::ServerClosedConnection));
  ASSERT_TRUE(world.flush(LocalTime{0.5}));
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 0.5));
  EXPECT_EQ(link.client.status(), LinkStatus::of(Kind::Disconnected));
  EXPECT_TRUE(server_died(link.client.drain_events()));

  // The goodbye reached the world.
  ASSERT_GT(world.receive(LocalTime{0.5}, kArrivalMs), 0u);
  const auto packets = world.take_connection_packets();
  EXPECT_TRUE(std::any_of(packets.begin(), packets.end(),
                          [](const auto& p) { return p.header.has(flag::Disconnect); }));
}

TEST(LinkErrors, ANetErrorDisconnectOnTheWorldConnectionFails) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  ASSERT_NO_FATAL_FAILURE(to_connected(link, world));
  world.send_section(flag::NetErrorDisconnect, transport::pack(NetErrorCode::SecondLogon));
  ASSERT_TRUE(world.flush(LocalTime{0.5}));
  ASSERT_NO_FATAL_FAILURE(frame_after_arrival(link, 0.5));
  EXPECT_EQ(link.client.status(), LinkStatus::failed(NetErrorCode::SecondLogon));
  EXPECT_TRUE(link.client.was_connected());
}

TEST(LinkErrors, ALostConnectionRaisesServerDied) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  ASSERT_NO_FATAL_FAILURE(to_connected(link, world));
  link.client.drain_events();
  // The world says nothing more; the client keeps its frames going.
  double now = 0.1;
  while (now < 150.0 && link.client.status().is(Kind::Connected)) {
    now += 5.0;
    frame(link, now);
  }
  EXPECT_EQ(link.client.status(), LinkStatus::of(Kind::Disconnected));
  EXPECT_GE(now, 0.1 + transport::kConnectionTimeout);
  EXPECT_TRUE(server_died(link.client.drain_events()));
  EXPECT_FALSE(link_status_holder::connected());
}

TEST(LinkLogOff, CountsTheDatagramsWrittenAndBuilt) {
  TestWorld world = open_world();
  NetLink link = connect_to(world);
  ASSERT_NO_FATAL_FAILURE(to_connected(link, world));
  world.take_connection_packets();

  const LogOffCount count = link.log_off_server();
  EXPECT_GT(count.built, 0u);
  EXPECT_EQ(count.written, count.built);
  ASSERT_GT(world.receive(LocalTime{0.2}, kArrivalMs), 0u);
  world.receive(LocalTime{0.2}, 0);
  const auto packets = world.take_connection_packets();
  EXPECT_EQ(packets.size(), count.built);
  EXPECT_TRUE(std::all_of(packets.begin(), packets.end(),
                          [](const auto& p) { return p.header.has(flag::Disconnect); }));
}

}  // namespace
}  // namespace ostrel::client_link

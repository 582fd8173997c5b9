#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include <ostrel/transport/net.hpp>
#include <ostrel/transport/socket.hpp>

#include "datagram.hpp"

namespace ostrel::transport {
namespace {

using testing::Bytes;

constexpr std::uint32_t kLoopback = 0x7F000001;

// Waits at most a second for the socket to become readable.
bool readable(const NetSocket& s) {
  pollfd p{s.native_handle(), POLLIN, 0};
  return ::poll(&p, 1, 1000) == 1;
}

TEST(HostSpec, HostAndPort) {
  struct Case {
    const char* text;
    const char* host;
    std::uint32_t port;
  };
  for (const Case c : {
           Case{"play.example:7000", "play.example", 7000},
           Case{"play.example:0", "play.example", 7304},
           Case{"play.example:70000", "play.example", 7304},
           Case{"play.example", "play.example", 9050},
           Case{"play.example:7000,other:9000", "play.example", 7000},
           Case{"play.example,other:9000", "play.example", 9050},
           Case{"10.1.2.3:0x1F40", "10.1.2.3", 8000},
           Case{"10.1.2.3:017", "10.1.2.3", 15},
           Case{"h:7000:8000", "h", 7000},
           Case{"h:junk", "h", 7304},
       }) {
    const auto [host, port] = parse_host_spec(c.text, 9050);
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

TEST(HostSpec, StrtoulBase0) {
  struct Case {
    const char* text;
    std::uint32_t value;
  };
  for (const Case c : {
           Case{"7000", 7000},
           Case{"  +12abc", 12},
           Case{"0x1F40", 8000},
           Case{"0X1f", 31},
           Case{"017", 15},
           Case{"019", 1},  // octal stops at the 9
           Case{"0", 0},
           Case{"0x", 0},
           Case{"", 0},
           Case{"-5", 0},
           Case{"4294967295", 0xFFFFFFFF},
           Case{"4294967296", 0},
           Case{"0x100000000", 0},
       }) {
    EXPECT_EQ(strtoul_base0(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(PortSequence, AboveTheReservedPortsAndNeverRepeated) {
  for (std::uint32_t address : {kLoopback, 0u, 0xC0A80001u, 0xFFFFFFFFu, 64006u, 1023u}) {
    const auto ports = compute_unique_port_sequence(address);
    EXPECT_EQ(ports.size(), 252u);
    EXPECT_TRUE(std::all_of(ports.begin(), ports.end(), [](std::uint16_t p) { return p > 1023; }));
    EXPECT_EQ(std::set<std::uint16_t>(ports.begin(), ports.end()).size(), ports.size());
    const std::uint32_t s = address % 64007;
    std::uint32_t first = s;
    while (first <= 1023) {
      first += 256;
    }
    EXPECT_EQ(ports.front(), first) << address;
    for (std::size_t i = 1; i < ports.size(); ++i) {
      EXPECT_EQ(ports[i] % 256, s % 256);
    }
  }
}

TEST(ReceiveErrors, WouldBlockAndResetEndTheLoopQuietly) {
  EXPECT_TRUE(recv_error_ends_loop_quietly(EAGAIN));
  EXPECT_TRUE(recv_error_ends_loop_quietly(EWOULDBLOCK));
  EXPECT_TRUE(recv_error_ends_loop_quietly(ECONNRESET));
  EXPECT_TRUE(recv_error_ends_loop_quietly(10035));
  EXPECT_TRUE(recv_error_ends_loop_quietly(10054));
  EXPECT_FALSE(recv_error_ends_loop_quietly(EBADF));
  EXPECT_FALSE(recv_error_ends_loop_quietly(EINVAL));
}

TEST(NetSocket, BindsLoopbackSendsAndReceivesWithoutBlocking) {
  auto a = NetSocket::bind(kLoopback, PortChoice::Given, 0);
  auto b = NetSocket::bind(kLoopback, PortChoice::Given, 0);
  ASSERT_TRUE(a) << a.error().message();
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_EQ(a->local_address().v4_value(), kLoopback);
  EXPECT_NE(a->local_address().port, 0);
  EXPECT_GT(a->receive_buffer(), 0);
  EXPECT_LE(a->receive_buffer(), 2 * kWantedReceiveBuffer);  // Linux reports double

  Bytes buffer(2048);
  auto nothing = a->recv_from(buffer);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);  // nothing waiting: no wait, no error

  const Bytes payload = testing::filled(100);
  auto sent = b->send_to(payload, a->local_address());
  ASSERT_TRUE(sent);
  EXPECT_TRUE(*sent);
  ASSERT_TRUE(readable(*a));
  auto got = a->recv_from(buffer);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->length, 100u);
  EXPECT_EQ((*got)->from, b->local_address());
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 100), payload);

  auto nowhere = b->send_to(payload, std::nullopt);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().message(), "socket: no addresses to send data to");
}

TEST(NetSocket, ReadsAtMost65504BytesWhateverTheBuffer) {
  auto a = NetSocket::bind(kLoopback, PortChoice::Given, 0);
  auto b = NetSocket::bind(kLoopback, PortChoice::Given, 0);
  ASSERT_TRUE(a && b);
  const Bytes payload = testing::filled(65507);
  auto sent = b->send_to(payload, a->local_address());
  ASSERT_TRUE(sent && *sent);
  ASSERT_TRUE(readable(*a));
  Bytes buffer(70000);
  auto got = a->recv_from(buffer);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->length, 65504u);
}

TEST(NetSocket, PortSequenceBindsTheFirstFreePort) {
  const auto ports = compute_unique_port_sequence(kLoopback);
  auto s = NetSocket::bind(kLoopback, PortChoice::Sequence, 0);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_NE(std::find(ports.begin(), ports.end(), s->local_address().port), ports.end());
  // A second socket takes a later port of the same sequence.
  auto t = NetSocket::bind(kLoopback, PortChoice::Sequence, 0);
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_NE(t->local_address().port, s->local_address().port);
  EXPECT_NE(std::find(ports.begin(), ports.end(), t->local_address().port), ports.end());
}

TEST(HostResolver, NumericAddressOnAWorkerThread) {
  HostResolver resolver;
  ASSERT_TRUE(resolver.start("127.0.0.1:9000", 7304));
  std::optional<std::expected<SocketAddress, NetError>> result;
  for (int i = 0; i < 100000000 && !result; ++i) {
    result = resolver.poll();
    if (!result) {
      std::this_thread::yield();
    }
  }
  ASSERT_TRUE(result);
  ASSERT_TRUE(*result);
  EXPECT_EQ(**result, SocketAddress::loopback(9000));
  EXPECT_FALSE(resolver.running());
}

TEST(HostResolver, UnusableSpecificationsFailAtOnce) {
  HostResolver resolver;
  auto no_host = resolver.start(":7000", 7304);
  ASSERT_FALSE(no_host);
  EXPECT_EQ(no_host.error().message(), "bad host specification \":7000\": no host name");
  auto last_port = resolver.start("10.0.0.1:65535", 7304);
  ASSERT_FALSE(last_port);
  EXPECT_EQ(last_port.error().kind, NetErrorKind::BadHost);
  EXPECT_FALSE(resolver.running());
  EXPECT_FALSE(resolver.poll());
}

TEST(SocketLoop, ReadsAreCappedPerCallAndDropsCountedByReason) {
  MemorySocket socket(SocketAddress::loopback(5000));
  Net net;
  for (int i = 0; i < 300; ++i) {
    socket.inbox.emplace_back(Bytes(10, 0xAA), SocketAddress::loopback(6000));
  }
  auto report = receive_datagrams(socket, net, primitives::LocalTime{0.0}, 256);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->datagrams, 256u);
  EXPECT_TRUE(report->capped);
  EXPECT_EQ(report->dropped, 256u);
  EXPECT_EQ(report->dropped_by_code[static_cast<std::size_t>(FeedResult::Malformed)], 256u);
  EXPECT_EQ(socket.inbox.size(), 44u);
  report = receive_datagrams(socket, net, primitives::LocalTime{0.1}, 256);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->datagrams, 44u);
  EXPECT_FALSE(report->capped);
}

TEST(SocketLoop, BlockedSocketKeepsTheDatagramsForTheNextFrame) {
  MemorySocket socket(SocketAddress::loopback(5000));
  Net net;
  net.handle_referral(Referral{1, 9000, kLoopback, 3}, primitives::LocalTime{0.0});
  net.handle_referral(Referral{2, 9001, kLoopback, 4}, primitives::LocalTime{0.0});
  ASSERT_EQ(net.outgoing().size(), 2u);
  socket.blocked = true;
  auto written = send_datagrams(socket, net);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, 0u);
  EXPECT_EQ(net.outgoing().size(), 2u);
  socket.blocked = false;
  written = send_datagrams(socket, net);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, 2u);
  ASSERT_EQ(socket.sent.size(), 2u);
  EXPECT_EQ(socket.sent[0].second.port, 9000);  // in the order they were queued
  EXPECT_EQ(socket.sent[1].second.port, 9001);
  EXPECT_EQ(net.counters().packets_sent, 2);
  EXPECT_EQ(net.counters().bytes_sent, socket.sent[0].first.size() + socket.sent[1].first.size());
  EXPECT_TRUE(net.outgoing().empty());
}

}  // namespace
}  // namespace ostrel::transport

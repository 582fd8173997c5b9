#include <gtest/gtest.h>

#include <poll.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <ostrel/transport/net.hpp>
#include <ostrel/transport/socket.hpp>

#include "datagram.hpp"
#include "server_peer.hpp"

// The driver over real UDP sockets on 127.0.0.1 against scripted servers written with the
// packet layer. The clock is the test's: each frame gets the time it is given, and waits
// for datagrams are bounded polls, never sleeps.

namespace ostrel::transport {
namespace {

using primitives::LocalTime;
using testing::Bytes;

constexpr std::uint32_t kLoopback = 0x7F000001;

bool wait_readable(const NetSocket& s) {
  pollfd p{s.native_handle(), POLLIN, 0};
  return ::poll(&p, 1, 1000) == 1;
}

struct Datagram {
  Bytes bytes;
  SocketAddress from;
};

NetSocket bind_loopback() {
  auto s = NetSocket::bind(kLoopback, PortChoice::Given, 0);
  EXPECT_TRUE(s) << s.error().message();
  return std::move(*s);
}

// Reads `n` datagrams, waiting at most a second for each.
std::vector<Datagram> take(NetSocket& s, std::size_t n) {
  std::vector<Datagram> out;
  Bytes buffer(kMaxDatagram);
  while (out.size() < n && wait_readable(s)) {
    auto got = s.recv_from(buffer);
    if (!got || !*got) {
      break;
    }
    out.push_back({Bytes(buffer.begin(), buffer.begin() + (*got)->length), (*got)->from});
  }
  return out;
}

// Everything waiting: a bounded wait for the first datagram, then whatever is already there.
std::vector<Datagram> drain(NetSocket& s) {
  std::vector<Datagram> out;
  if (!wait_readable(s)) {
    return out;
  }
  Bytes buffer(kMaxDatagram);
  while (true) {
    auto got = s.recv_from(buffer);
    if (!got || !*got) {
      break;
    }
    out.push_back({Bytes(buffer.begin(), buffer.begin() + (*got)->length), (*got)->from});
  }
  return out;
}

class Client {
 public:
  Client() : socket(bind_loopback()) {}

  // One frame of the runtime's network link. With `expect_input` it first waits (bounded)
  // until something has arrived.
  void frame(double now, bool expect_input = false) {
    if (expect_input) {
      ASSERT_TRUE(wait_readable(socket));
    }
    auto read = receive_datagrams(socket, net, LocalTime{now});
    ASSERT_TRUE(read);
    refused += read->dropped;
    net.process_connections(LocalTime{now});
    net.tick(LocalTime{now});
    flush();
  }

  void flush() {
    auto written = send_datagrams(socket, net);
    ASSERT_TRUE(written);
  }

  NetSocket socket;
  Net net;
  std::size_t refused = 0;
};

// A scripted world server: its socket, and once the handshake is done its end of the
// connection.
class Server {
 public:
  Server(std::uint16_t id, std::uint16_t iteration, ConnectRequest request)
      : socket(bind_loopback()), id(id), iteration(iteration), request(request) {}

  SocketAddress address() const { return socket.local_address(); }

  void send_raw(const Bytes& d, const SocketAddress& to) {
    auto sent = socket.send_to(d, to);
    ASSERT_TRUE(sent && *sent);
  }

  void send_connect_request(const SocketAddress& to) {
    send_raw(testing::connect_request_datagram(id, iteration, request), to);
    end = std::make_unique<testing::ServerEnd>(id, static_cast<std::uint16_t>(request.client_id),
                                               iteration, request);
  }

  // Sends what the connection has queued to the client.
  void flush(double now, const SocketAddress& to) {
    for (auto& d : end->tick(now)) {
      send_raw(d, to);
    }
  }

  // Takes `n` datagrams into the connection; returns them parsed.
  std::vector<ParsedPacket> receive(std::size_t n, double now) {
    std::vector<ParsedPacket> out;
    for (auto& d : take(socket, n)) {
      EXPECT_TRUE(end->feed(d.bytes, now)) << "the server refused a datagram";
      if (auto p = ParsedPacket::parse(d.bytes)) {
        out.push_back(std::move(*p));
      }
    }
    EXPECT_EQ(out.size(), n);
    return out;
  }

  // Takes everything waiting into the connection; returns it parsed.
  std::vector<ParsedPacket> receive_all(double now) {
    std::vector<ParsedPacket> out;
    for (auto& d : drain(socket)) {
      EXPECT_TRUE(end->feed(d.bytes, now)) << "the server refused a datagram";
      if (auto p = ParsedPacket::parse(d.bytes)) {
        out.push_back(std::move(*p));
      }
    }
    return out;
  }

  NetSocket socket;
  std::uint16_t id;
  std::uint16_t iteration;
  ConnectRequest request;
  std::unique_ptr<testing::ServerEnd> end;
};

Bytes message(std::uint32_t opcode, std::size_t body_length, std::uint8_t seed) {
  Bytes m;
  testing::le32(m, opcode);
  const Bytes body = testing::filled(body_length, seed);
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

// Signs the client in to the server and takes the connection to state 5.
void sign_in(Client& client, Server& server) {
  ASSERT_TRUE(client.net.sign_in(server.address(),
                                 ConnectionAuthenticator::account_password("Tester", "hunter2")));
  client.flush();
  auto login = take(server.socket, 1);
  ASSERT_EQ(login.size(), 1u);
  ASSERT_EQ(login[0].from, client.socket.local_address());
  server.send_connect_request(login[0].from);
  client.frame(0.05, true);
  ASSERT_EQ(client.net.connection_state(server.id), ConnState::Connecting);
  server.end->section(flag::TimeSync, Bytes(8, 0));
  server.flush(0.1, client.socket.local_address());
  client.frame(0.1, true);
  ASSERT_EQ(client.net.connection_state(server.id), ConnState::Connected);
}

const ConnectRequest kFirst{0x1122334455667788ull, 0x00010042, 0x31415926, 0x27182818};

TEST(Session, SignsInExchangesKeyedMessagesAndDisconnectsCleanly) {
  Client client;
  Server server(7, 3, kFirst);

  // A connect request before any login opens nothing.
  server.send_raw(testing::connect_request_datagram(7, 3, kFirst), client.socket.local_address());
  client.frame(0.0, true);
  EXPECT_TRUE(client.net.connections().empty());
  EXPECT_EQ(client.net.connect_requests_ignored(), 1u);

  ASSERT_TRUE(client.net.sign_in(server.address(),
                                 ConnectionAuthenticator::account_password("Tester", "hunter2")));
  client.flush();
  auto login = take(server.socket, 1);
  ASSERT_EQ(login.size(), 1u);
  // The login request's exact bytes, laid out by hand.
  Bytes section = {4, 0, '1', '8', '0', '2', 0, 0, 36, 0,   0,   0,   2,   0,   0,   0,
                   0, 0, 0,   0,   0,   0,   0, 0, 6,  0,   't', 'e', 's', 't', 'e', 'r',
                   0, 0, 0,   0,   8,   0,   0, 0, 7,  'h', 'u', 'n', 't', 'e', 'r', '2'};
  testing::Datagram expected;
  expected.flags = 0x00010000;
  expected.section(section);
  EXPECT_EQ(login[0].bytes, expected.bytes());

  // The handshake: the connect request with its seeds opens the connection. The packet
  // layer sends no answer of its own: the acknowledgement is the network link's.
  server.send_connect_request(login[0].from);
  client.frame(0.05, true);
  ASSERT_EQ(client.net.connection_state(7), ConnState::Connecting);
  EXPECT_EQ(client.net.receiver_mut(7)->referral_cookie, kFirst.cookie);

  // Keyed traffic from the server: a three-fragment message and a small one.
  const Bytes character_list = message(0xF658, 1000, 3);
  const Bytes server_name = message(0xF7E1, 20, 9);
  server.end->send(4, character_list);
  server.end->send(9, server_name);
  server.flush(0.1, client.socket.local_address());
  std::vector<IncomingMessage> got;
  for (int i = 0; i < 10 && got.size() < 2; ++i) {
    client.frame(0.1, true);
    while (auto m = client.net.poll()) {
      got.push_back(std::move(*m));
    }
  }
  EXPECT_EQ(client.net.connection_state(7), ConnState::Connected);
  EXPECT_EQ(client.refused, 0u);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].opcode, 0xF658u);
  EXPECT_EQ(got[0].queue, NetQueue::Logon);
  EXPECT_EQ(got[0].body, Bytes(character_list.begin() + 4, character_list.end()));
  EXPECT_EQ(got[1].opcode, 0xF7E1u);
  EXPECT_EQ(got[1].queue, NetQueue::UiQueue);

  // Keyed traffic from the client: a message of five fragments and a game action.
  const Bytes enter = message(0xF7C8, 2000, 5);
  const Bytes action = message(0xF7B1, 12, 1);
  ASSERT_TRUE(client.net.send(NetQueue::Logon, SendAs::Message, enter));
  ASSERT_TRUE(client.net.send(NetQueue::Weenie, SendAs::GameAction, action));
  client.frame(0.2);
  server.receive_all(0.2);
  std::vector<CompletedBlob> blobs;
  while (auto b = server.end->next_message()) {
    blobs.push_back(std::move(*b));
  }
  ASSERT_EQ(blobs.size(), 2u);
  for (const auto& b : blobs) {
    EXPECT_EQ(b.payload, b.queue == 4 ? enter : action);
  }

  // Goodbye.
  client.net.log_off_server();
  client.flush();
  auto bye = take(server.socket, 1);
  ASSERT_EQ(bye.size(), 1u);
  auto parsed = ParsedPacket::parse(bye[0].bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->header.header_, flag::Disconnect);
  EXPECT_EQ(parsed->header.recipient_, 0x42);
  EXPECT_EQ(parsed->header.iteration_, 3);
  EXPECT_TRUE(client.net.closed());
  EXPECT_TRUE(client.net.connections().empty());
}

TEST(Session, ReferralServerSwitchAndNetworkErrorDisconnect) {
  Client client;
  Server first(7, 3, kFirst);
  ASSERT_NO_FATAL_FAILURE(sign_in(client, first));
  const ConnectRequest second_request{0xAABBCCDD00112233ull, 0x00020051, 0x11111111, 0x22222222};
  Server second(9, 1, second_request);

  // The first server refers the client to the second.
  first.end->section(flag::Referral,
                     Referral{0x5EC0D, second.address().port, kLoopback, 9}.to_bytes());
  first.flush(1.0, client.socket.local_address());
  ASSERT_TRUE(wait_readable(client.socket));
  ASSERT_TRUE(receive_datagrams(client.socket, client.net, LocalTime{1.0}));
  ASSERT_EQ(client.net.referrals().size(), 1u);

  // World login requests go out every third of a second while the new server is silent.
  std::vector<double> sends;
  double now = 1.0;
  for (int frame = 0; frame < 13; ++frame, now += 0.1) {
    if (frame > 0) {
      ASSERT_TRUE(receive_datagrams(client.socket, client.net, LocalTime{now}));
    }
    client.net.process_connections(LocalTime{now});
    client.net.tick(LocalTime{now});
    for (const auto& d : client.net.outgoing()) {
      if (d.to == second.address()) {
        sends.push_back(now);
      }
    }
    client.flush();
  }
  ASSERT_EQ(sends.size(), 4u);  // at 1.0, 1.4, 1.8, 2.2 with frames every 0.1 s
  for (std::size_t i = 1; i < sends.size(); ++i) {
    EXPECT_GE(sends[i] - sends[i - 1], 0.333);
    EXPECT_LT(sends[i] - sends[i - 1], 0.45);
  }
  auto logins = take(second.socket, sends.size());
  ASSERT_EQ(logins.size(), sends.size());
  for (const auto& d : logins) {
    auto p = ParsedPacket::parse(d.bytes);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->header.header_, flag::WorldLoginRequest);
    EXPECT_EQ(*p->section(flag::WorldLoginRequest), cookie_body(0x5EC0D));
  }
  first.receive_all(now);  // the client's acknowledgements meanwhile

  // The second server connects; the referral ends.
  second.send_connect_request(logins[0].from);
  client.frame(now, true);
  ASSERT_EQ(client.net.connection_state(9), ConnState::Connecting);
  EXPECT_TRUE(client.net.referrals().empty());
  EXPECT_EQ(client.net.world_recipient(), 7);
  EXPECT_EQ(client.net.receiver_mut(9)->referral_cookie, second_request.cookie);

  // It takes over the world queues with a server switch.
  second.end->section(flag::ServerSwitch, ServerSwitch{1, 0}.to_bytes());
  second.end->send(10, message(0xF745, 40, 2));
  second.flush(now, client.socket.local_address());
  client.frame(now, true);
  ASSERT_EQ(client.net.connection_state(9), ConnState::Connected);
  EXPECT_EQ(client.net.world_recipient(), 9);
  EXPECT_EQ(client.net.logon_recipient(), 7);
  auto object = client.net.poll();
  ASSERT_TRUE(object);
  EXPECT_EQ(object->opcode, 0xF745u);
  EXPECT_EQ(object->fragment_word, 9);

  // World-bound messages now go to the second server, logon-bound ones to the first.
  now += 0.1;
  ASSERT_TRUE(client.net.send(NetQueue::UiQueue, SendAs::Message, message(0xF7DE, 8, 4)));
  ASSERT_TRUE(client.net.send(NetQueue::Logon, SendAs::Message, message(0xF7C8, 8, 6)));
  client.net.tick(LocalTime{now});
  std::size_t to_first = 0;
  std::size_t to_second = 0;
  for (const auto& d : client.net.outgoing()) {
    to_first += d.to == first.address() ? 1 : 0;
    to_second += d.to == second.address() ? 1 : 0;
  }
  EXPECT_GE(to_first, 1u);
  EXPECT_GE(to_second, 1u);
  client.flush();
  second.receive_all(now);
  first.receive_all(now);
  auto ui = second.end->next_message();
  ASSERT_TRUE(ui);
  EXPECT_EQ(ui->queue, 9);
  auto logon = first.end->next_message();
  ASSERT_TRUE(logon);
  EXPECT_EQ(logon->queue, 4);

  // The second server ends the connection with a network error.
  second.end->section(flag::NetErrorDisconnect, pack(NetErrorCode::ServerClosedConnection));
  second.flush(now, client.socket.local_address());
  client.frame(now, true);
  EXPECT_EQ(client.net.connection_state(9), ConnState::Disconnecting);
  EXPECT_EQ(client.net.last_server_error(), NetErrorCode::ServerClosedConnection);
  // Our own NetErrorDisconnect goes back, then the connection is removed; it was the world
  // connection, so the link closes and says goodbye to the first server too.
  for (int i = 0; i < 3 && !client.net.closed(); ++i) {
    now += 0.1;
    client.frame(now);
  }
  EXPECT_TRUE(client.net.closed());
  EXPECT_TRUE(client.net.connection_lost);
  EXPECT_TRUE(client.net.connections().empty());
  bool second_heard_goodbye = false;
  for (const auto& d : drain(second.socket)) {
    auto p = ParsedPacket::parse(d.bytes);
    if (p && p->header.has(flag::NetErrorDisconnect)) {
      second_heard_goodbye = true;
      EXPECT_TRUE(second.end->feed(d.bytes, now));
      EXPECT_EQ(unpack_net_error(*p->section(flag::NetErrorDisconnect)), NetErrorCode::None);
    }
  }
  EXPECT_TRUE(second_heard_goodbye);
  bool first_heard_disconnect = false;
  for (const auto& d : drain(first.socket)) {
    auto p = ParsedPacket::parse(d.bytes);
    if (p && p->header.header_ == flag::Disconnect) {
      first_heard_disconnect = true;
      EXPECT_EQ(p->header.recipient_, 0x42);
    }
  }
  EXPECT_TRUE(first_heard_disconnect);
}

}  // namespace
}  // namespace ostrel::transport

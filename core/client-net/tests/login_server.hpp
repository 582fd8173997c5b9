#pragma once

// A scripted game server over a real UDP socket on 127.0.0.1, built from the packet
// layer's own send and receive pieces, and the client's side of a frame: the socket, the
// packet driver, the session over it and a recording runtime. The clock is the test's;
// waits for datagrams are bounded polls, never sleeps.

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <ostrel/client-net/net_link.hpp>
#include <ostrel/client-net/phases.hpp>
#include <ostrel/client-net/session.hpp>
#include <ostrel/transport/flow.hpp>
#include <ostrel/transport/handshake.hpp>
#include <ostrel/transport/header.hpp>
#include <ostrel/transport/indicator.hpp>
#include <ostrel/transport/net.hpp>
#include <ostrel/transport/optional.hpp>
#include <ostrel/transport/packet.hpp>
#include <ostrel/transport/queues.hpp>
#include <ostrel/transport/receiver.hpp>
#include <ostrel/transport/socket.hpp>

#include "server_peer.hpp"

namespace ostrel::client_net::testing {

using transport::Bytes;
using transport::SocketAddress;

inline constexpr std::uint32_t kLoopback = 0x7F000001;

inline bool wait_readable(const transport::NetSocket& s, int millis = 1000) {
  pollfd p{s.native_handle(), POLLIN, 0};
  return ::poll(&p, 1, millis) == 1;
}

inline transport::NetSocket bind_loopback() {
  auto s = transport::NetSocket::bind(kLoopback, transport::PortChoice::Given, 0);
  EXPECT_TRUE(s) << s.error().message();
  return std::move(*s);
}

struct Received {
  Bytes bytes;
  SocketAddress from;
};

// Everything waiting: a bounded wait for the first datagram, then whatever is there.
inline std::vector<Received> drain_socket(transport::NetSocket& s, int millis = 1000) {
  std::vector<Received> out;
  if (!wait_readable(s, millis)) {
    return out;
  }
  Bytes buffer(transport::kMaxDatagram);
  while (true) {
    auto got = s.recv_from(buffer);
    if (!got || !*got) {
      break;
    }
    out.push_back({Bytes(buffer.begin(), buffer.begin() + (*got)->length), (*got)->from});
  }
  return out;
}

// The server's end of the connection is the one the transport's own tests use.
using transport::testing::ServerEnd;

// One message the client sent, as the server reassembled it.
struct ClientMessage {
  std::uint16_t queue = 0;
  Bytes payload;

  std::uint32_t opcode() const {
    return payload.size() < 4
               ? 0
               : std::uint32_t{payload[0]} | std::uint32_t{payload[1]} << 8 |
                     std::uint32_t{payload[2]} << 16 | std::uint32_t{payload[3]} << 24;
  }
};

class ScriptedServer {
 public:
  explicit ScriptedServer(transport::ConnectRequest request)
      : socket(bind_loopback()), request_(request) {}

  SocketAddress address() const { return socket.local_address(); }

  void send_raw(const Bytes& d) {
    auto sent = socket.send_to(d, client_);
    ASSERT_TRUE(sent && *sent);
  }

  // Answers the login datagram with a ConnectRequest (sequence 0, unencrypted) and opens
  // its end of the connection.
  void accept_login(std::uint16_t server_id, std::uint16_t iteration) {
    auto login = drain_socket(socket);
    ASSERT_EQ(login.size(), 1u);
    client_ = login[0].from;
    transport::OutPacket packet;
    ASSERT_TRUE(packet.add_optional_header(transport::flag::ConnectRequest, request_.to_bytes()));
    packet.header.recipient_ = server_id;
    packet.header.iteration_ = iteration;
    auto bytes = packet.serialize(false, 0);
    ASSERT_TRUE(bytes);
    send_raw(*bytes);
    end = std::make_unique<ServerEnd>(server_id, static_cast<std::uint16_t>(request_.client_id),
                                      iteration, request_);
  }

  // Sends what its end has queued.
  void flush(double now) {
    for (auto& d : end->tick(now)) {
      send_raw(d);
    }
  }

  // Reads what the client sent and returns the messages it completed.
  std::vector<ClientMessage> take_messages(double now, int millis = 1000) {
    for (auto& d : drain_socket(socket, millis)) {
      EXPECT_TRUE(end->feed(d.bytes, now)) << "the server refused a datagram";
    }
    std::vector<ClientMessage> out;
    while (auto blob = end->next_message()) {
      out.push_back({blob->queue, std::move(blob->payload)});
    }
    return out;
  }

  transport::NetSocket socket;
  std::unique_ptr<ServerEnd> end;
  std::optional<SocketAddress> client_;
  transport::ConnectRequest request_;
};

}  // namespace ostrel::client_net::testing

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

inline transport::ReceiveQueues all_queues() {
  transport::ReceiveQueues q;
  for (std::uint16_t id = 1; id <= 11; ++id) {
    q.queues.push_back(id);
    q.poll_order.push_back(id);
  }
  return q;
}

// The server's end of the connection: checks the client's datagrams with the client's
// outgoing key stream, reassembles its messages, acknowledges them, and sends its own
// messages keyed with the client's incoming stream.
class ServerEnd {
 public:
  ServerEnd(std::uint16_t server_id, std::uint16_t client_id, std::uint16_t iteration,
            const transport::ConnectRequest& request)
      : receiver_(client_id, server_id, iteration, request.outgoing_seed, request.incoming_seed),
        flow_(server_id, iteration),
        queues_(transport::NetQueues::with_registrations(all_queues())) {}

  void send(std::uint16_t queue, Bytes message) {
    const std::uint64_t id = 0x0300000000000000ull | std::uint64_t{counter_++} << 32 | sequence_++;
    flow_.enqueue_blob(transport::NetBlob::outgoing(id, queue, std::move(message)));
  }

  void section(std::uint32_t bit, Bytes body) {
    flow_.enqueue_optional_header(bit, std::move(body));
  }

  bool feed(const Bytes& datagram, double now) {
    auto parsed = transport::ParsedPacket::parse(datagram);
    if (!parsed || !receiver_.accept(*parsed)) {
      return false;
    }
    receiver_.last_receive_time = primitives::LocalTime{now};
    if (const Bytes* asked = parsed->section(0x00001000)) {
      flow_.enqueue_acks(transport::seq_ids(*asked));
    }
    for (auto& blob : indicator_.check_in_packet(parsed->fragments, receiver_.recipient,
                                                 primitives::LocalTime{now})) {
      queues_.add_received_blob(std::move(blob));
    }
    packets.push_back(std::move(*parsed));
    return true;
  }

  std::vector<Bytes> tick(double now) {
    const primitives::LocalTime t{now};
    flow_.advance_interval(t);
    if (receiver_.window.highest() != acked_) {
      acked_ = receiver_.window.highest();
      Bytes body;
      for (int i = 0; i < 4; ++i) {
        body.push_back(static_cast<std::uint8_t>(acked_ >> (8 * i)));
      }
      section(0x00004000, body);
    }
    flow_.set_times(primitives::ServerTime{1000.0}, t);
    auto out = flow_.transmit_acks();
    for (auto& d : flow_.transmit_new_packets(receiver_.outgoing, t)) {
      out.push_back(std::move(d));
    }
    return out;
  }

  std::optional<transport::CompletedBlob> next_message() { return queues_.next_blob(); }

  std::vector<transport::ParsedPacket> packets;

 private:
  transport::ReceiverData receiver_;
  transport::FlowQueue flow_;
  transport::Indicator indicator_;
  transport::NetQueues queues_;
  std::uint32_t counter_ = 1;
  std::uint32_t sequence_ = 1;
  std::uint32_t acked_ = 0;
};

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

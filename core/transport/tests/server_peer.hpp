#pragma once

// The server's end of one connection for the driver tests, built from the packet layer's
// send and receive pieces: it checks the client's datagrams with the client's outgoing key
// stream, reassembles the client's messages, acknowledges, resends what is asked for, and
// sends its own messages and sections keyed with the client's incoming stream.

#include <cstdint>
#include <vector>

#include <ostrel/transport/flow.hpp>
#include <ostrel/transport/handshake.hpp>
#include <ostrel/transport/indicator.hpp>
#include <ostrel/transport/optional.hpp>
#include <ostrel/transport/queues.hpp>
#include <ostrel/transport/receiver.hpp>

#include "datagram.hpp"

namespace ostrel::transport::testing {

inline ReceiveQueues all_queues() {
  ReceiveQueues q;
  for (std::uint16_t id = 1; id <= 11; ++id) {
    q.queues.push_back(id);
    q.poll_order.push_back(id);
  }
  return q;
}

// A ConnectRequest packet as a server sends it: seq 0, unencrypted.
inline Bytes connect_request_datagram(std::uint16_t server_id, std::uint16_t iteration,
                                      const ConnectRequest& request) {
  Datagram d;
  d.flags = 0x00040000;
  d.recipient = server_id;
  d.iteration = iteration;
  d.section(request.to_bytes());
  return d.bytes();
}

class ServerEnd {
 public:
  ServerEnd(std::uint16_t server_id, std::uint16_t client_id, std::uint16_t iteration,
            const ConnectRequest& request)
      : receiver_(client_id, server_id, iteration, request.outgoing_seed, request.incoming_seed),
        flow_(server_id, iteration),
        queues_(NetQueues::with_registrations(all_queues())) {}

  void send(std::uint16_t queue, Bytes message) {
    const std::uint64_t id = 0x0300000000000000ull | std::uint64_t{counter_++} << 32 | sequence_++;
    flow_.enqueue_blob(NetBlob::outgoing(id, queue, std::move(message)));
  }

  // A blob under an id of the test's choosing: a repeated or skipped number.
  void send_as(std::uint64_t id, std::uint16_t queue, Bytes message) {
    flow_.enqueue_blob(NetBlob::outgoing(id, queue, std::move(message)));
  }

  void section(std::uint32_t bit, Bytes body) {
    flow_.enqueue_optional_header(bit, std::move(body));
  }

  // False when the datagram was refused.
  bool feed(const Bytes& datagram, double now) {
    auto parsed = ParsedPacket::parse(datagram);
    if (!parsed) {
      return false;
    }
    if (!receiver_.accept(*parsed)) {
      return false;
    }
    receiver_.last_receive_time = primitives::LocalTime{now};
    if (const Bytes* asked = parsed->section(0x00001000)) {
      flow_.enqueue_acks(seq_ids(*asked));
    }
    for (auto& blob : indicator_.check_in_packet(parsed->fragments, receiver_.recipient,
                                                 primitives::LocalTime{now})) {
      queues_.add_received_blob(std::move(blob));
    }
    packets.push_back(std::move(*parsed));
    return true;
  }

  // Acknowledges what arrived, then sends resends and everything queued.
  std::vector<Bytes> tick(double now) {
    const primitives::LocalTime t{now};
    flow_.advance_interval(t);
    if (receiver_.window.highest() != acked_) {
      acked_ = receiver_.window.highest();
      section(0x00004000, u32_body(acked_));
    }
    flow_.set_times(primitives::ServerTime{1000.0}, t);
    auto out = flow_.transmit_acks();
    for (auto& d : flow_.transmit_new_packets(outgoing_stream(), t)) {
      out.push_back(std::move(d));
    }
    return out;
  }

  std::optional<CompletedBlob> next_message() { return queues_.next_blob(); }

  std::vector<ParsedPacket> packets;

 private:
  CryptoSystem& outgoing_stream() { return receiver_.outgoing; }

  ReceiverData receiver_;
  FlowQueue flow_;
  Indicator indicator_;
  NetQueues queues_;
  std::uint32_t counter_ = 1;
  std::uint32_t sequence_ = 1;
  std::uint32_t acked_ = 0;
};

}  // namespace ostrel::transport::testing

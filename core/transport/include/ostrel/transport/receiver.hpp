#pragma once

// The receive-side state of one connection: its key streams, sequence window and flow
// accounting, and the check every incoming packet passes before its content is used.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/primitives/time.hpp>
#include <ostrel/transport/isaac.hpp>
#include <ostrel/transport/packet.hpp>
#include <ostrel/transport/window.hpp>

namespace ostrel::transport {

using primitives::LocalTime;

// A packet that passed its connection's check, with the key word it was checked with.
struct Accepted {
  std::optional<std::uint32_t> key;

  friend bool operator==(const Accepted&, const Accepted&) = default;
};

// A finished flow interval: the bytes received during it and its number.
struct FlowReport {
  std::uint32_t bytes = 0;
  std::uint16_t interval = 0;

  friend bool operator==(const FlowReport&, const FlowReport&) = default;
};

struct ReceiverData {
  ReceiverData(std::uint16_t recipient, std::uint16_t client_id, std::uint16_t iteration,
               std::uint32_t incoming_seed, std::uint32_t outgoing_seed)
      : recipient(recipient),
        client_id(client_id),
        iteration(iteration),
        incoming(incoming_seed),
        outgoing(outgoing_seed) {}

  std::uint16_t recipient = 0;  // the server-side id its packets carry
  std::uint16_t client_id = 0;  // the id the client's packets carry
  std::uint16_t iteration = 0;
  CryptoSystem incoming;  // server to client
  CryptoSystem outgoing;  // client to server
  SequenceWindow window;
  LocalTime last_receive_time;
  LocalTime last_ack_time;
  std::uint64_t referral_cookie = 0;
  std::uint16_t flow_interval = 0;  // 0: none yet
  std::uint32_t flow_bytes = 0;

  // Checks a parsed packet against the window and its checksum. The window moves only for
  // a packet whose checksum matched.
  std::expected<Accepted, RejectReason> accept(const ParsedPacket& packet);
  std::expected<Accepted, RejectReason> accept(const PacketView& packet);

  // Flow accounting for every accepted datagram: a datagram of a newer interval reports the
  // bytes of the current one, which the client sends back as a Flow section.
  std::optional<FlowReport> account_datagram(std::uint16_t interval, std::uint32_t length);

  // Up to 114 outstanding numbers, ascending: what to ask the server to resend.
  std::vector<std::uint32_t> get_naks() const;

 private:
  template <class Packet>
  std::expected<Accepted, RejectReason> accept_packet(const Packet& packet);
};

// The body of a Flow section: u32 bytes, u16 interval.
Bytes flow_body(const FlowReport& report);

void write_form(std::string& out, const Accepted& accepted);
void write_form(std::string& out, const FlowReport& report);

}  // namespace ostrel::transport

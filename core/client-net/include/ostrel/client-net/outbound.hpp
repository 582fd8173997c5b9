#pragma once

// Turning one message record into the one blob that carries it, and deciding how it
// travels: the master opcode table names a game action (inside 0xF7B1 with the next
// action sequence, on Weenie), a bare message on the row's send queue, or no way out.

#include <ostrel/primitives/transport.hpp>
#include <ostrel/protocol/actions.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/error.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::client_net {

using primitives::NetQueue;

struct OutboundMessage {
  protocol::Bytes blob;
  std::optional<std::uint32_t> sequence;  // present exactly for a game action
  NetQueue queue;
  bool game_action = false;

  bool operator==(const OutboundMessage&) const = default;
};

void write_form(std::string& out, const OutboundMessage& message);

namespace outbound {

inline constexpr std::string_view kNoClientSender =
    "the master opcode table has no client sender for this opcode";

// Builds the blob of `record`. A game action takes counter + 1 (wrapping) as its sequence
// and leaves the counter there; a failed encoding puts the counter back, so the next game
// action reuses the number.
template <protocol::Message T>
protocol::Result<OutboundMessage> build(std::uint32_t& counter, const T& record) {
  const protocol::OutboundKind kind =
      protocol::outbound_kind(static_cast<std::uint32_t>(T::OPCODE));
  switch (kind.kind) {
    case protocol::OutboundKind::Kind::Wrapped: {
      const std::uint32_t former = counter;
      const std::uint32_t sequence = former + 1;
      counter = sequence;
      protocol::Result<protocol::Bytes> blob = protocol::pack_action(sequence, record);
      if (!blob) {
        counter = former;
        return std::unexpected(blob.error());
      }
      return OutboundMessage{std::move(*blob), sequence, NetQueue::Weenie, true};
    }
    case protocol::OutboundKind::Kind::Bare: {
      protocol::Result<protocol::Bytes> blob = protocol::write_blob(record);
      if (!blob) {
        return std::unexpected(blob.error());
      }
      return OutboundMessage{std::move(*blob), std::nullopt, *kind.queue, false};
    }
    case protocol::OutboundKind::Kind::NoClientSender:
      break;
  }
  return std::unexpected(protocol::MessageError::unencodable("outbound", kNoClientSender));
}

// The bare form of a code the table does not list (the client's own extension messages),
// on the queue the caller names.
template <protocol::Message T>
protocol::Result<OutboundMessage> build_unlisted(const T& record, NetQueue queue) {
  protocol::Result<protocol::Bytes> blob = protocol::write_blob(record);
  if (!blob) {
    return std::unexpected(blob.error());
  }
  return OutboundMessage{std::move(*blob), std::nullopt, queue, false};
}

}  // namespace outbound
}  // namespace ostrel::client_net

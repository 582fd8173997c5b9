#pragma once

// Completed blobs waiting, per wire queue, for the session to poll them.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <ostrel/primitives/transport.hpp>
#include <ostrel/transport/blob.hpp>

namespace ostrel::transport {

inline constexpr std::size_t kWireQueueCount = 12;

// Which wire queues have a receive list, and the order poll visits them in.
struct ReceiveQueues {
  std::vector<std::uint16_t> queues;
  std::vector<std::uint16_t> poll_order;

  // Control, WorldObjects, UiQueue, Logon, ClientCache registered; polled Logon,
  // ClientCache, WorldObjects, UiQueue. Control has a list but is never polled, so its
  // blobs are refused on arrival.
  static ReceiveQueues retail();
};

class NetQueues {
 public:
  static NetQueues with_registrations(const ReceiveQueues& config);

  // Appends the blob to its queue's list when the queue id is 1 to 11, has a list and is
  // polled; otherwise the blob is released and counted as refused.
  bool add_received_blob(CompletedBlob blob);

  // The oldest blob of the first queue in poll order that holds one.
  std::optional<CompletedBlob> next_blob();

  // The next whole message as the transport hands it to the session: blobs shorter than
  // their 4-byte opcode are discarded. The stamp is the blob id and the fragment word the
  // recipient id of the connection it came from.
  std::optional<primitives::IncomingMessage> poll_message();

  const std::vector<std::uint16_t>& poll_order() const { return poll_order_; }
  std::size_t waiting() const;
  std::uint64_t refused() const { return refused_; }

 private:
  std::vector<std::uint16_t> poll_order_;
  std::array<std::optional<std::deque<CompletedBlob>>, kWireQueueCount> lists_;
  std::uint64_t refused_ = 0;
};

}  // namespace ostrel::transport

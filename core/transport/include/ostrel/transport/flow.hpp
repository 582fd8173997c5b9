#pragma once

// The send side of one connection: optional sections and blobs packed into packets,
// sequence numbers and key words for the packets with reliable content, the history those
// packets are resent from when the server asks, and the half-second interval clock.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/primitives/time.hpp>
#include <ostrel/transport/blob.hpp>
#include <ostrel/transport/isaac.hpp>
#include <ostrel/transport/packet.hpp>

namespace ostrel::transport {

using primitives::LocalTime;
using primitives::ServerTime;

inline constexpr std::size_t kMaxPayload = 464;
inline constexpr double kIntervalLength = 0.5;
inline constexpr std::size_t kHistoryMaxPackets = 32768;
inline constexpr std::uint64_t kHistoryMaxBytes = 0x800000;
inline constexpr double kHistoryMaxAge = 146.0;

// What a step of the interval clock asks the driver to do.
struct IntervalEvents {
  bool time_probe = false;  // every 6 intervals: TimeSync and EchoRequest
  bool command = false;     // every 220 intervals: the CICMDCommand packet

  friend bool operator==(const IntervalEvents&, const IntervalEvents&) = default;
};

struct SentPacket {
  std::uint32_t seq = 0;
  LocalTime sent;
  OutPacket packet;
};

class SentPacketHistory {
 public:
  // Keeps a packet for resending: its disposable sections go, its serialised mark is
  // cleared; then the oldest leave while more than 32768 are held, the total exceeds 8 MiB
  // or the oldest was sent more than 146 seconds ago.
  void add_sent_packet(OutPacket packet, LocalTime now);
  // Drops, from the oldest, every packet whose number is older than the ack point.
  void flush(std::uint32_t ack_point);

  struct Position {
    bool found = false;
    std::size_t index = 0;
  };
  Position position(std::uint32_t seq) const;
  const SentPacket* find(std::uint32_t seq) const;

  const std::deque<SentPacket>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  // Each packet counts as its fragments' data plus 128.
  std::uint64_t total_size() const { return total_; }

 private:
  static std::uint64_t size_of(const OutPacket& packet);
  void drop_oldest();

  std::deque<SentPacket> entries_;
  std::uint64_t total_ = 0;
};

class FlowQueue {
 public:
  FlowQueue(std::uint16_t client_id, std::uint16_t iteration);

  // Starts the half-second interval clock (the first advance_interval does it otherwise).
  void start_interval_clock(LocalTime now);
  // Steps the interval clock to `now`; the counter grows by the intervals passed.
  IntervalEvents advance_interval(LocalTime now);

  // Queued in ascending priority, first come first served among equals. A message too long
  // for a 16-bit fragment count is refused (false) rather than cut short.
  bool enqueue_blob(NetBlob blob);
  void enqueue_optional_header(std::uint32_t bit, Bytes bytes);
  void enqueue_optional_headers(std::vector<std::pair<std::uint32_t, Bytes>> sections);

  // A RequestRetransmit from the server; returns its first id.
  std::optional<std::uint32_t> enqueue_acks(std::span<const std::uint32_t> ids);
  // A number the client cannot resend.
  void enqueue_empty_ack(std::uint32_t seq);
  // Up to 114 such numbers as a RejectRetransmit body; the rest wait.
  std::optional<Bytes> compile_empty_acks();

  // The server time and clock the time-sensitive sections are filled with.
  void set_times(ServerTime server_time, LocalTime now);

  // Resends of the packets the server asked for, from the history.
  std::vector<Bytes> transmit_acks();
  // Everything queued, packed, numbered, keyed and serialised.
  std::vector<Bytes> transmit_new_packets(CryptoSystem& outgoing, LocalTime now);
  // The peer has everything older than the ack point.
  void flush_sent_packets(std::uint32_t ack_point);

  static void refresh_time_sensitive(OutPacket& packet, ServerTime server_time, float now);
  static bool is_lone_exclusive(const OutPacket& packet);

  std::uint16_t client_id() const { return client_id_; }
  std::uint16_t iteration() const { return iteration_; }
  std::uint16_t interval_counter() const { return interval_counter_; }
  std::uint32_t last_sequence() const { return last_sequence_; }
  const std::deque<OutPacket>& queue() const { return queue_; }
  const std::vector<NetBlob>& blobs() const { return blobs_; }
  const std::vector<std::uint32_t>& resend_list() const { return resend_list_; }
  const std::vector<std::uint32_t>& reject_list() const { return reject_list_; }
  const SentPacketHistory& history() const { return history_; }

 private:
  OutPacket fresh_packet() const;
  void place_sections();
  void place_fragments();
  void stamp(OutPacket& packet) const;

  std::deque<OutPacket> queue_;
  std::vector<NetBlob> blobs_;
  std::vector<std::pair<std::uint32_t, Bytes>> sections_;
  std::vector<std::uint32_t> resend_list_;
  std::vector<std::uint32_t> reject_list_;
  SentPacketHistory history_;
  double next_boundary_ = 0.0;
  std::uint16_t interval_counter_ = 1;
  bool started_ = false;
  ServerTime server_time_;
  float now_ = 0.0f;
  std::uint32_t last_sequence_ = 0;
  std::uint16_t client_id_ = 0;
  std::uint16_t iteration_ = 0;
};

void write_form(std::string& out, const IntervalEvents& events);

}  // namespace ostrel::transport

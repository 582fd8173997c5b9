#pragma once

// Puts one connection's completed blobs back into the order the sender numbered them before
// they reach the receive queues. Reassembly finishes blobs in the order their last fragments
// arrive, which loss, resends and the packer (a later small message may ride in an earlier
// packet) all disturb.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <ostrel/primitives/time.hpp>
#include <ostrel/transport/blob.hpp>

namespace ostrel::transport {

class Indicator;

// The sender's blob sequence: bits 0 to 31 and 48 to 55 of the id, as one 40-bit number.
constexpr std::uint64_t blob_sequence(std::uint64_t id) {
  return (id >> 48 & 0xFF) << 32 | (id & 0xFFFFFFFFull);
}
inline constexpr std::uint64_t kBlobSequenceMask = 0xFFFFFFFFFFull;
// x is newer than y when (x - y) mod 2^40 lies in 1 .. 2^39 - 1.
constexpr bool seq40_newer(std::uint64_t x, std::uint64_t y) {
  const std::uint64_t d = (x - y) & kBlobSequenceMask;
  return d != 0 && d < (kBlobSequenceMask >> 1) + 1;
}

// Bounds on what waits for a missing blob, so a hostile sender cannot make the wait grow.
inline constexpr std::size_t kMaxHeldBlobs = 1024;
inline constexpr std::uint64_t kMaxHeldBytes = 0x2000000;  // 32 MiB
// A blob that has waited this long gives up on what it waits for: the sender keeps its
// packets for resending no longer than this.
inline constexpr double kMaxHoldAge = 146.0;
// How many delivered sequence numbers are remembered to recognise a blob delivered again.
inline constexpr std::size_t kDeliveredMemory = 256;

struct ResequencerCounts {
  std::uint64_t duplicates = 0;    // blobs dropped because their number was already handed on
  std::uint64_t gaps_skipped = 0;  // times the order moved past numbers that never came
  std::uint64_t forced = 0;        // of those, skips forced by the bounds or the age
  std::uint64_t late = 0;          // blobs handed on after the order had moved past them

  friend bool operator==(const ResequencerCounts&, const ResequencerCounts&) = default;
};

class Resequencer {
 public:
  // Takes a completed blob; returns the blobs now due, in sender order. The order starts at
  // the lowest number seen once nothing that came before it can still arrive (no packet
  // outstanding, no older partial blob). A blob the order has already passed is handed on at
  // once (late) unless it was handed on before (dropped as a duplicate). Ephemeral blobs are
  // handed on at once: only their newest version matters, but their numbers count as seen.
  std::vector<CompletedBlob> add(CompletedBlob blob, bool packets_outstanding,
                                 const Indicator& indicator, primitives::LocalTime now);

  // Once a tick: moves past a missing number when nothing can bring it any more (no packet
  // of the connection is outstanding and no partial blob older than the waiting one is being
  // assembled), or when the bounds or the age say so. Returns the blobs now due.
  std::vector<CompletedBlob> release(bool packets_outstanding, const Indicator& indicator,
                                     primitives::LocalTime now);

  // Everything still waiting, in order, for a connection that goes away.
  std::vector<CompletedBlob> drain();

  std::size_t held() const { return held_.size(); }
  std::uint64_t held_bytes() const { return held_bytes_; }
  // The number the order waits for; before the start is known, the lowest number seen.
  std::optional<std::uint64_t> next_expected() const { return next_; }
  const ResequencerCounts& counts() const { return counts_; }

 private:
  struct Held {
    std::uint64_t sequence = 0;
    std::optional<CompletedBlob> blob;  // none: an ephemeral blob already handed on
    primitives::LocalTime since;
  };

  std::uint64_t offset(std::uint64_t sequence) const {
    return (sequence - *next_) & kBlobSequenceMask;
  }
  bool was_delivered(std::uint64_t sequence) const;
  void remember(std::uint64_t sequence);
  void pop_front_into(std::vector<CompletedBlob>& out);
  void release_in_order(std::vector<CompletedBlob>& out);
  void skip_to_front(std::vector<CompletedBlob>& out, bool forced);
  void hold(CompletedBlob blob, std::uint64_t sequence, primitives::LocalTime now,
            std::vector<CompletedBlob>& out);
  // Whether what is missing before the first waiting blob may still come.
  bool gap_can_fill(bool packets_outstanding, const Indicator& indicator) const;
  void enforce_bounds(std::vector<CompletedBlob>& out);

  bool started_ = false;
  std::optional<std::uint64_t> next_;
  std::deque<Held> held_;  // ascending by offset from next_
  std::uint64_t held_bytes_ = 0;
  std::deque<std::uint64_t> delivered_;
  ResequencerCounts counts_;
};

}  // namespace ostrel::transport

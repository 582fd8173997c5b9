#pragma once

// Per-connection reassembly of incoming fragments into whole messages.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <ostrel/primitives/time.hpp>
#include <ostrel/transport/blob.hpp>

namespace ostrel::transport {

inline constexpr std::size_t kMaxPartialBlobs = 1024;
inline constexpr std::uint64_t kMaxBufferedBytes = 0x2000000;  // 32 MiB
inline constexpr double kEphemeralRecordAge = 5.0;
// A partial blob that has heard nothing for this long can never complete: the sender keeps
// its packets for resending no longer than this.
inline constexpr double kPartialBlobAge = 146.0;

class Indicator {
 public:
  // Files the fragments of one accepted packet; returns the blobs they completed, in
  // completion order. Refused and dropped fragments are ignored.
  std::vector<CompletedBlob> check_in_packet(std::span<const FragmentView> fragments,
                                             std::uint16_t recipient, primitives::LocalTime now);
  // The same, appending to `completed`, whose storage a caller keeps from packet to packet.
  void check_in_packet(std::span<const FragmentView> fragments, std::uint16_t recipient,
                       primitives::LocalTime now, std::vector<CompletedBlob>& completed);
  std::vector<CompletedBlob> check_in_packet(std::span<const Fragment> fragments,
                                             std::uint16_t recipient, primitives::LocalTime now);

  // At most once every 5 seconds: forgets ephemeral records older than 5 seconds (and ages
  // out stale partial blobs). Returns the number of ephemeral records removed.
  std::size_t flush_timed_out_eph_info(primitives::LocalTime now);

  // Discards partial blobs with no fragment for more than 146 seconds; returns how many.
  std::size_t expire_partial_blobs(primitives::LocalTime now);

  std::uint64_t buffered() const { return buffered_; }
  std::size_t partial_blobs() const { return blobs_.size(); }
  std::size_t ephemeral_records() const { return ephemeral_.size(); }
  // Whether a partial blob's sequence (bits 0 to 31 and 48 to 55 of its id) lies in
  // [from, to), counted in 40 bits from `from`: something still being assembled that belongs
  // before `to`.
  bool partial_between(std::uint64_t from, std::uint64_t to) const;
  // Partial blobs discarded because they went stale, since the connection began.
  std::uint64_t expired_blobs() const { return expired_; }

 private:
  struct EphemeralRecord {
    std::uint64_t id = 0;
    primitives::LocalTime seen;
  };

  void discard(std::map<std::uint64_t, NetBlob>::iterator it);

  std::map<std::uint64_t, NetBlob> blobs_;  // by id, or base id for an ephemeral blob
  std::map<std::uint64_t, EphemeralRecord> ephemeral_;
  std::uint64_t buffered_ = 0;
  std::optional<primitives::LocalTime> last_flush_;
  std::uint64_t expired_ = 0;
};

}  // namespace ostrel::transport

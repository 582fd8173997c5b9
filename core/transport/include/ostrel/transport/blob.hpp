#pragma once

// Blobs: one message's bytes cut into fragments for sending, or collected from fragments on
// receipt.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <ostrel/primitives/time.hpp>
#include <ostrel/transport/frag.hpp>

namespace ostrel::transport {

inline constexpr std::uint64_t kEphemeralBit = 0x8000000000000000ull;
inline constexpr std::uint64_t kEphemeralBaseMask = 0x00FF0000FFFFFFFFull;
// The largest blob a receiver assembles.
inline constexpr std::uint64_t kMaxBlobSize = 0x800000;
// The largest message a fragment count of 16 bits can carry.
inline constexpr std::uint64_t kMaxSendSize = 0xFFFFull * kMaxFragmentData;
inline constexpr std::uint32_t kSendPriority = 5;

constexpr bool is_ephemeral(std::uint64_t id) {
  return (id & kEphemeralBit) != 0;
}
constexpr std::uint64_t ephemeral_base(std::uint64_t id) {
  return id & kEphemeralBaseMask;
}
// Bits 32 to 47: the sender's message counter, the version of an ephemeral blob.
constexpr std::uint16_t blob_version(std::uint64_t id) {
  return static_cast<std::uint16_t>(id >> 32);
}

struct NetBlob {
  std::uint64_t id = 0;
  std::vector<std::uint8_t> data;  // sending: the whole message; receiving: see below
  std::uint32_t count = 0;         // 0 until the first fragment is accepted
  std::uint64_t size = 0;          // an upper bound until the last fragment is in, then exact
  std::uint32_t received = 0;
  std::uint64_t bytes = 0;
  std::uint16_t queue = 0;
  std::uint16_t recipient = 0;
  std::uint32_t priority = kSendPriority;
  primitives::LocalTime last_fragment_time;  // receiving: when a fragment was last accepted

  // A blob to send: the message, its id and wire queue; the count follows from the length.
  static NetBlob outgoing(std::uint64_t id, std::uint16_t queue, std::vector<std::uint8_t> data);

  // The fragments for sending: 448-byte chunks, the last one shorter; none for an empty
  // message.
  std::vector<Fragment> fragmentize() const;

  // Accepts one fragment into a partial blob.
  bool receive_add_fragment(const Fragment& fragment);
  bool receive_add_fragment(const FragmentView& fragment);

  bool complete() const { return count != 0 && received == count; }

  // The assembled message, zero where no fragment arrived; the fragments are released.
  std::vector<std::uint8_t> take_payload();

  // Receiving: `data` holds the message from offset 0, each fragment copied to its place as
  // it arrives (bytes between fragments not yet in are zero). It only reaches as far as
  // about twice the bytes received, so a fragment claiming a far index cannot make a small
  // partial blob hold megabytes; such a fragment waits in `scattered` until the blob is
  // taken.
  std::vector<std::uint64_t> present;  // one bit per fragment index
  std::map<std::uint16_t, std::vector<std::uint8_t>> scattered;
};

struct CompletedBlob {
  std::vector<std::uint8_t> payload;
  std::uint64_t id = 0;
  std::uint16_t queue = 0;
  std::uint16_t recipient = 0;

  friend bool operator==(const CompletedBlob&, const CompletedBlob&) = default;
};

void write_form(std::string& out, const CompletedBlob& blob);

}  // namespace ostrel::transport

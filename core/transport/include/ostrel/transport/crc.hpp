#pragma once

// The protocol's packet checksum: a plain 32-bit sum, not a CRC despite the name the
// protocol gives it.

#include <cstddef>
#include <cstdint>
#include <span>

#include <ostrel/primitives/le.hpp>

namespace ostrel::transport {

// Length << 16, plus every whole little-endian word, plus the 1 to 3 trailing bytes placed
// as the high bytes of a big-endian word. Everything modulo 2^32.
std::uint32_t hash32(std::span<const std::uint8_t> bytes);

// hash32 of exactly 16 bytes (a fragment header), inline for the receive path.
constexpr std::uint32_t hash32_16(std::span<const std::uint8_t, 16> bytes) {
  return (std::uint32_t{16} << 16) + primitives::le::u32(bytes.data()) +
         primitives::le::u32(bytes.data() + 4) + primitives::le::u32(bytes.data() + 8) +
         primitives::le::u32(bytes.data() + 12);
}

// The value the header's checksum_ field is replaced by while the header is hashed.
inline constexpr std::uint32_t kChecksumPlaceholder = 0xBADD70DD;

// The checksum of a packet from its two halves: the payload half is mixed with the key word
// when the packet is encrypted.
constexpr std::uint32_t combine_checksum(std::uint32_t header_hash, std::uint32_t payload_hash,
                                         std::uint32_t key) {
  return header_hash + (payload_hash ^ key);
}

}  // namespace ostrel::transport

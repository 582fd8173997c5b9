#pragma once

// The game's packed numbers, read from the front of a byte span. Both the data-file cursor
// and the message reader read them, each reporting a short read in its own error type.
//
// compressed_u32: 1 byte below 0x80; 2 bytes from 0x80 (14 bits, high byte first); 4 bytes
// from 0xC0 (30 bits: the high half most significant byte first, the low half a
// little-endian u16).
// data_id_delta: one little-endian u16 below 0x8000; else two, the first's low 14 bits high.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace ostrel::primitives::packed {

// A number read and the bytes it took.
struct Read {
  std::uint32_t value = 0;
  std::size_t length = 0;
};

// A read cut short: the step that failed needed the span to reach `needed` bytes, after the
// steps before it had taken `taken`.
struct Short {
  std::size_t taken = 0;
  std::size_t needed = 0;

  friend bool operator==(const Short&, const Short&) = default;
};

constexpr std::expected<Read, Short> compressed_u32(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    return std::unexpected(Short{0, 1});
  }
  const std::uint8_t b0 = bytes[0];
  if (b0 < 0x80) {
    return Read{b0, 1};
  }
  if (bytes.size() < 2) {
    return std::unexpected(Short{1, 2});
  }
  const std::uint8_t b1 = bytes[1];
  if (b0 < 0xC0) {
    return Read{(static_cast<std::uint32_t>(b0 & 0x3F) << 8) | b1, 2};
  }
  if (bytes.size() < 4) {
    return std::unexpected(Short{2, 4});
  }
  const auto low = static_cast<std::uint32_t>(bytes[2] | (bytes[3] << 8));
  return Read{
      (static_cast<std::uint32_t>(b0 & 0x3F) << 24) | (static_cast<std::uint32_t>(b1) << 16) | low,
      4};
}

constexpr std::expected<Read, Short> data_id_delta(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) {
    return std::unexpected(Short{0, 2});
  }
  const auto w0 = static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8));
  if (w0 < 0x8000) {
    return Read{w0, 2};
  }
  if (bytes.size() < 4) {
    return std::unexpected(Short{2, 4});
  }
  const auto w1 = static_cast<std::uint32_t>(bytes[2] | (bytes[3] << 8));
  // Bit 14 of the first word carries nothing; the reader ignores it.
  return Read{((w0 & 0x3FFF) << 16) + w1, 4};
}

}  // namespace ostrel::primitives::packed

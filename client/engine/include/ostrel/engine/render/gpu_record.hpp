#pragma once

// Records the processor writes for the GPU, byte for byte as their WGSL structures: every
// member a 32-bit float or word, 16-byte vectors, no gaps. One writer turns such a record into
// its little-endian bytes, word by word, whatever the processor's own byte order.

#include <ostrel/primitives/le.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace ostrel::engine {

// A record made only of 32-bit words, with no padding.
template <class T>
concept GpuRecord =
    std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && sizeof(T) % 4 == 0;

template <GpuRecord T>
void write_record(const T& record, std::span<std::byte, sizeof(T)> out) {
  const auto words = std::bit_cast<std::array<std::uint32_t, sizeof(T) / 4>>(record);
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::uint8_t bytes[4];
    primitives::le::put_u32(bytes, words[i]);
    for (std::size_t k = 0; k < 4; ++k) {
      out[4 * i + k] = static_cast<std::byte>(bytes[k]);
    }
  }
}

template <GpuRecord T>
std::array<std::byte, sizeof(T)> record_bytes(const T& record) {
  std::array<std::byte, sizeof(T)> out;
  write_record(record, std::span<std::byte, sizeof(T)>(out));
  return out;
}

// A float slot that carries a word by its bit pattern.
inline float word_bits(std::uint32_t word) {
  return std::bit_cast<float>(word);
}
inline float word_bits(std::int32_t word) {
  return std::bit_cast<float>(word);
}

}  // namespace ostrel::engine

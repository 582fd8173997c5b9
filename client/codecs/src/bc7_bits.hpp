#pragma once

// Bit-level helpers shared by the BC7 encoder and decoder (private to the library).

#include <array>
#include <cstdint>
#include <span>

namespace ostrel::codecs::block_codec::bc7_detail {

inline constexpr std::array<int, 16> kWeights4 = {0,  4,  9,  13, 17, 21, 26, 30,
                                                  34, 38, 43, 47, 51, 55, 60, 64};
inline constexpr std::array<int, 4> kWeights2 = {0, 21, 43, 64};

inline int interpolate(int e0, int e1, int weight) {
  return ((64 - weight) * e0 + weight * e1 + 32) >> 6;
}

// A seven-bit colour endpoint widened to a byte by repeating its top bit.
inline int expand7(int q) {
  return (q << 1) | (q >> 6);
}

// The block's 128 bits, least significant bit of byte 0 first.
class BitWriter {
 public:
  void put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if ((value >> i) & 1U) {
        bytes_[static_cast<std::size_t>(position_ >> 3)] |=
            static_cast<std::uint8_t>(1U << (position_ & 7));
      }
      ++position_;
    }
  }
  int position() const { return position_; }
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, 16> bytes_{};
  int position_ = 0;
};

class BitReader {
 public:
  BitReader(std::span<const std::uint8_t, 16> bytes, int position) : position_(position) {
    for (int i = 15; i >= 0; --i) {
      bits_ = (bits_ << 8) | bytes[static_cast<std::size_t>(i)];
    }
  }
  // Reads `count` (at most 8) bits; past bit 127 the reader yields zeros (never reached by
  // the fixed layouts, which fill exactly 128 bits).
  std::uint32_t get(int count) {
    const std::uint32_t value =
        position_ >= 128 ? 0U
                         : static_cast<std::uint32_t>(bits_ >> position_) & ((1U << count) - 1U);
    position_ += count;
    return value;
  }

 private:
  unsigned __int128 bits_ = 0;
  int position_;
};

}  // namespace ostrel::codecs::block_codec::bc7_detail

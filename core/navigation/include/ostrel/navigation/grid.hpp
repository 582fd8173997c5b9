#pragma once

// The grid arithmetic of regions: float-to-integer steps that saturate (a NaN or a value
// outside the 32-bit range gives the smallest 32-bit integer, never undefined behaviour), the
// total order of floats that sorts and heaps use, and the hasher of (i32, i32) keys. The keyed
// maps built with it are never walked in their own order.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

namespace ostrel::navigation {

inline constexpr std::int32_t kSaturated = std::numeric_limits<std::int32_t>::min();

// floor(v), saturating.
inline std::int32_t floor_i32(float v) {
  const float f = std::floor(v);
  if (!(f >= -2147483648.0F && f < 2147483648.0F)) {
    return kSaturated;
  }
  return static_cast<std::int32_t>(f);
}

// The column of a coordinate: floor(v / spacing + 0.5), saturating; a point halfway between
// two columns goes to the upper one.
inline std::int32_t round_column(float v, float spacing) {
  return floor_i32(v / spacing + 0.5F);
}

// A key whose integer order is the total order of floats (-NaN < -inf < ... < -0 < +0 < ... <
// +inf < +NaN).
inline std::int32_t total_order_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

inline bool total_less(float a, float b) {
  return total_order_key(a) < total_order_key(b);
}

using GridKey = std::pair<std::int32_t, std::int32_t>;

// h = (rotate-left(h, 5) xor v) * 0x517CC1B727220A95 over each coordinate zero-extended to 64
// bits, x first, from h = 0.
struct GridHasher {
  std::size_t operator()(const GridKey& key) const {
    constexpr std::uint64_t kSeed = 0x517CC1B727220A95ULL;
    std::uint64_t h = 0;
    h = (std::rotl(h, 5) ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.first))) *
        kSeed;
    h = (std::rotl(h, 5) ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.second))) *
        kSeed;
    return static_cast<std::size_t>(h);
  }
};

template <typename Value>
using GridMap = std::unordered_map<GridKey, Value, GridHasher>;

}  // namespace ostrel::navigation

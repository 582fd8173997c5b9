#pragma once

// Small numeric helpers the terrain modules share.

#include <cmath>
#include <cstdint>

namespace ostrel::terrain::detail {

// ⌊v⌋ as a 32-bit integer; 0 for a NaN or a value beyond the 32-bit range.
inline std::int32_t floor_or_zero(float v) {
  const float f = std::floor(v);
  if (!(f >= -2147483648.0F && f < 2147483648.0F)) {
    return 0;
  }
  return static_cast<std::int32_t>(f);
}

}  // namespace ostrel::terrain::detail

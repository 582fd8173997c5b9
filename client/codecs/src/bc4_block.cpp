#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include <ostrel/codecs/bc4.hpp>

namespace ostrel::codecs::block_codec {

std::uint8_t to_byte(float value) {
  // Written with the comparisons this way round so that NaN lands on 0 instead of reaching a
  // float-to-int conversion it has no value for.
  if (!(value > 0.0f)) {
    return 0;
  }
  if (value > 255.0f) {
    value = 255.0f;
  }
  const int truncated = static_cast<int>(value + 0.5f);
  return static_cast<std::uint8_t>(std::min(truncated, 255));
}

namespace {

// Weight of the second endpoint for each entry of the eight-value palette.
constexpr std::array<float, 8> kWeightOfR1 = {
    0.0f, 1.0f, 1.0f / 7.0f, 2.0f / 7.0f, 3.0f / 7.0f, 4.0f / 7.0f, 5.0f / 7.0f, 6.0f / 7.0f,
};

struct Bc4Fit {
  std::uint8_t r0 = 0;
  std::uint8_t r1 = 0;
  std::array<std::uint8_t, 16> entries{};
  float error = 0.0f;
};

// Entries and error for endpoints r0 > r1, in the eight-value mode.
Bc4Fit fit(std::span<const std::uint8_t, 16> values, std::uint8_t r0, std::uint8_t r1) {
  std::array<float, 8> palette{};
  palette[0] = static_cast<float>(r0);
  palette[1] = static_cast<float>(r1);
  for (int k = 2; k < 8; ++k) {
    palette[k] = static_cast<float>((8 - k) * r0 + (k - 1) * r1) / 7.0f;
  }
  Bc4Fit result;
  result.r0 = r0;
  result.r1 = r1;
  for (int i = 0; i < 16; ++i) {
    const float v = static_cast<float>(values[i]);
    int best = 0;
    float best_error = (v - palette[0]) * (v - palette[0]);
    for (int k = 1; k < 8; ++k) {
      const float d = (v - palette[k]) * (v - palette[k]);
      if (d < best_error) {
        best = k;
        best_error = d;
      }
    }
    result.entries[i] = static_cast<std::uint8_t>(best);
    result.error += best_error;
  }
  return result;
}

Bc4Block pack(const Bc4Fit& fit) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    bits |= static_cast<std::uint64_t>(fit.entries[i]) << (3 * i);
  }
  Bc4Block block{};
  block[0] = fit.r0;
  block[1] = fit.r1;
  for (int b = 0; b < 6; ++b) {
    block[2 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  return block;
}

}  // namespace

Bc4Block bc4_block(std::span<const std::uint8_t, 16> values) {
  const auto [lo_it, hi_it] = std::minmax_element(values.begin(), values.end());
  const std::uint8_t lo = *lo_it;
  const std::uint8_t hi = *hi_it;
  if (hi == lo) {
    return Bc4Block{hi, hi, 0, 0, 0, 0, 0, 0};
  }

  Bc4Fit current = fit(values, hi, lo);
  for (int pass = 0; pass < 2; ++pass) {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float p = 0.0f;
    float q = 0.0f;
    for (int i = 0; i < 16; ++i) {
      const float t = kWeightOfR1[current.entries[i]];
      const float s = 1.0f - t;
      const float v = static_cast<float>(values[i]);
      a += t * t;
      b += s * s;
      c += t * s;
      p += s * v;
      q += t * v;
    }
    const float det = a * b - c * c;
    if (std::fabs(det) < 1e-6f) {
      break;
    }
    std::uint8_t e0 = to_byte((a * p - q * c) / det);
    std::uint8_t e1 = to_byte((b * q - p * c) / det);
    if (e0 < e1) {
      std::swap(e0, e1);
    }
    if (e0 == e1) {
      break;
    }
    const Bc4Fit next = fit(values, e0, e1);
    if (!(next.error < current.error)) {
      break;
    }
    current = next;
  }
  return pack(current);
}

std::array<std::uint8_t, 16> decode_bc4_block(std::span<const std::uint8_t, 8> block) {
  const int r0 = block[0];
  const int r1 = block[1];
  std::array<std::uint8_t, 8> palette{};
  palette[0] = static_cast<std::uint8_t>(r0);
  palette[1] = static_cast<std::uint8_t>(r1);
  if (r0 > r1) {
    for (int k = 2; k < 8; ++k) {
      palette[k] = to_byte(static_cast<float>((8 - k) * r0 + (k - 1) * r1) / 7.0f);
    }
  } else {
    for (int k = 2; k < 6; ++k) {
      palette[k] = to_byte(static_cast<float>((6 - k) * r0 + (k - 1) * r1) / 5.0f);
    }
    palette[6] = 0;
    palette[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int b = 0; b < 6; ++b) {
    bits |= static_cast<std::uint64_t>(block[2 + b]) << (8 * b);
  }
  std::array<std::uint8_t, 16> values{};
  for (int i = 0; i < 16; ++i) {
    values[i] = palette[(bits >> (3 * i)) & 7];
  }
  return values;
}

}  // namespace ostrel::codecs::block_codec

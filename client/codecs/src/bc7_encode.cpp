#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include <ostrel/codecs/bc4.hpp>
#include <ostrel/codecs/bc7.hpp>

#include "bc7_bits.hpp"

// All fitting runs in single precision, in a fixed order of accumulation, so that a block
// encodes to the same bytes on every machine (the build forbids fused multiply-adds).

namespace ostrel::codecs::block_codec {

using namespace bc7_detail;

namespace {

using Texels = std::span<const std::uint8_t, 64>;

float channel_of(Texels texels, int texel, int channel) {
  return static_cast<float>(texels[static_cast<std::size_t>(4 * texel + channel)]);
}

int byte_of(Texels texels, int texel, int channel) {
  return texels[static_cast<std::size_t>(4 * texel + channel)];
}

// Float endpoints along the principal axis of the first `Channels` channels.
template <int Channels>
struct FloatEndpoints {
  std::array<float, Channels> start{};
  std::array<float, Channels> end{};
};

template <int Channels>
FloatEndpoints<Channels> principal_axis(Texels texels) {
  std::array<float, Channels> mean{};
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < Channels; ++c) {
      mean[c] += channel_of(texels, i, c) * 0.0625f;
    }
  }
  std::array<std::array<float, Channels>, Channels> covariance{};
  for (int i = 0; i < 16; ++i) {
    std::array<float, Channels> d{};
    for (int c = 0; c < Channels; ++c) {
      d[c] = channel_of(texels, i, c) - mean[c];
    }
    for (int a = 0; a < Channels; ++a) {
      for (int b = 0; b < Channels; ++b) {
        covariance[a][b] += d[a] * d[b];
      }
    }
  }
  // On equal variances the later channel wins.
  int widest = 0;
  for (int c = 1; c < Channels; ++c) {
    if (covariance[c][c] >= covariance[widest][widest]) {
      widest = c;
    }
  }
  std::array<float, Channels> axis{};
  axis[widest] = 1.0f;
  for (int iteration = 0; iteration < 8; ++iteration) {
    std::array<float, Channels> next{};
    for (int a = 0; a < Channels; ++a) {
      for (int b = 0; b < Channels; ++b) {
        next[a] += covariance[a][b] * axis[b];
      }
    }
    float squares = 0.0f;
    for (int c = 0; c < Channels; ++c) {
      squares += next[c] * next[c];
    }
    const float norm = std::sqrt(squares);
    if (norm < 1e-6f) {
      break;
    }
    for (int c = 0; c < Channels; ++c) {
      axis[c] = next[c] / norm;
    }
  }
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  for (int i = 0; i < 16; ++i) {
    float projection = 0.0f;
    for (int c = 0; c < Channels; ++c) {
      projection += (channel_of(texels, i, c) - mean[c]) * axis[c];
    }
    low = std::min(low, projection);
    high = std::max(high, projection);
  }
  FloatEndpoints<Channels> result;
  for (int c = 0; c < Channels; ++c) {
    result.start[c] = std::clamp(mean[c] + axis[c] * low, 0.0f, 255.0f);
    result.end[c] = std::clamp(mean[c] + axis[c] * high, 0.0f, 255.0f);
  }
  return result;
}

// Least-squares endpoints for fixed indices, per channel; none when the weights leave the
// system singular. `weight_of(i)` is the weight of the second endpoint for texel i.
template <int Channels, int First, class WeightOf>
std::optional<FloatEndpoints<Channels>> least_squares(Texels texels, WeightOf weight_of) {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  std::array<float, Channels> p{};
  std::array<float, Channels> q{};
  for (int i = 0; i < 16; ++i) {
    const float t = weight_of(i);
    const float s = 1.0f - t;
    a += t * t;
    b += s * s;
    c += t * s;
    for (int k = 0; k < Channels; ++k) {
      const float x = channel_of(texels, i, First + k);
      p[k] += s * x;
      q[k] += t * x;
    }
  }
  const float det = a * b - c * c;
  if (std::fabs(det) < 1e-6f) {
    return std::nullopt;
  }
  FloatEndpoints<Channels> result;
  for (int k = 0; k < Channels; ++k) {
    result.start[k] = (a * p[k] - q[k] * c) / det;
    result.end[k] = (b * q[k] - p[k] * c) / det;
  }
  return result;
}

// ---- Mode 6 ----

struct Mode6 {
  std::array<std::array<int, 4>, 2> endpoints{};  // bytes, the p-bit in bit 0
  std::array<int, 16> indices{};
  std::uint32_t error = 0;
};

// The endpoint's bytes with one shared p-bit: all odd or all even, whichever lies nearer.
std::array<int, 4> quantise_mode6_endpoint(const std::array<float, 4>& x) {
  std::array<int, 4> odd{};
  std::array<int, 4> even{};
  float odd_error = 0.0f;
  float even_error = 0.0f;
  for (int c = 0; c < 4; ++c) {
    const float q_odd = std::clamp(std::round((x[c] - 1.0f) * 0.5f), 0.0f, 127.0f);
    const float q_even = std::clamp(std::round(x[c] * 0.5f), 0.0f, 127.0f);
    odd[c] = 2 * static_cast<int>(q_odd) + 1;
    even[c] = 2 * static_cast<int>(q_even);
    const float d_odd = static_cast<float>(odd[c]) - x[c];
    const float d_even = static_cast<float>(even[c]) - x[c];
    odd_error += d_odd * d_odd;
    even_error += d_even * d_even;
  }
  return odd_error < even_error ? odd : even;
}

std::uint32_t mode6_texel_error(Texels texels, int texel, const Mode6& m, int index) {
  std::uint32_t error = 0;
  for (int c = 0; c < 4; ++c) {
    const int colour = interpolate(m.endpoints[0][c], m.endpoints[1][c], kWeights4[index]);
    const int d = byte_of(texels, texel, c) - colour;
    error += static_cast<std::uint32_t>(d * d);
  }
  return error;
}

Mode6 bc7_quantised(Texels texels, const FloatEndpoints<4>& floats) {
  Mode6 m;
  m.endpoints[0] = quantise_mode6_endpoint(floats.start);
  m.endpoints[1] = quantise_mode6_endpoint(floats.end);
  std::array<float, 4> d{};
  float length = 0.0f;
  for (int c = 0; c < 4; ++c) {
    d[c] = static_cast<float>(m.endpoints[1][c] - m.endpoints[0][c]);
    length += d[c] * d[c];
  }
  if (length < 1e-6f) {
    for (int i = 0; i < 16; ++i) {
      m.error += mode6_texel_error(texels, i, m, 0);
    }
    return m;
  }
  for (int i = 0; i < 16; ++i) {
    float dot = 0.0f;
    for (int c = 0; c < 4; ++c) {
      dot += d[c] * (channel_of(texels, i, c) - static_cast<float>(m.endpoints[0][c]));
    }
    const float t = std::clamp(dot / length, 0.0f, 1.0f);
    const int scaled = static_cast<int>(t * 64.0f);
    int below = 0;
    while (below < 16 && kWeights4[below] < scaled) {
      ++below;
    }
    below = std::min(below, 15);
    if (below == 0) {
      m.indices[i] = 0;
      m.error += mode6_texel_error(texels, i, m, 0);
      continue;
    }
    const std::uint32_t upper = mode6_texel_error(texels, i, m, below);
    const std::uint32_t lower = mode6_texel_error(texels, i, m, below - 1);
    if (upper < lower) {
      m.indices[i] = below;
      m.error += upper;
    } else {
      m.indices[i] = below - 1;
      m.error += lower;
    }
  }
  return m;
}

Mode6 mode6_fit(Texels texels) {
  Mode6 best = bc7_quantised(texels, principal_axis<4>(texels));
  for (int pass = 0; pass < 2 && best.error > 0; ++pass) {
    const auto floats = least_squares<4, 0>(
        texels, [&](int i) { return static_cast<float>(kWeights4[best.indices[i]]) / 64.0f; });
    if (!floats) {
      break;
    }
    FloatEndpoints<4> clamped = *floats;
    for (int c = 0; c < 4; ++c) {
      clamped.start[c] = std::clamp(clamped.start[c], 0.0f, 255.0f);
      clamped.end[c] = std::clamp(clamped.end[c], 0.0f, 255.0f);
    }
    const Mode6 next = bc7_quantised(texels, clamped);
    if (!(next.error < best.error)) {
      break;
    }
    best = next;
  }
  // The anchor (texel 0) stores only three index bits, so its top bit must be zero.
  if (best.indices[0] >= 8) {
    for (int& index : best.indices) {
      index = 15 - index;
    }
    std::swap(best.endpoints[0], best.endpoints[1]);
  }
  return best;
}

Bc7Block pack_mode6(const Mode6& m) {
  BitWriter bits;
  bits.put(1U << 6, 7);
  for (int c = 0; c < 4; ++c) {
    bits.put(static_cast<std::uint32_t>(m.endpoints[0][c] >> 1), 7);
    bits.put(static_cast<std::uint32_t>(m.endpoints[1][c] >> 1), 7);
  }
  bits.put(static_cast<std::uint32_t>(m.endpoints[0][0] & 1), 1);
  bits.put(static_cast<std::uint32_t>(m.endpoints[1][0] & 1), 1);
  for (int i = 0; i < 16; ++i) {
    bits.put(static_cast<std::uint32_t>(m.indices[i]), i == 0 ? 3 : 4);
  }
  return bits.bytes();
}

// ---- Mode 5 ----

struct Mode5 {
  std::array<std::array<int, 3>, 2> colour{};  // seven-bit endpoints
  std::array<int, 2> alpha{};                  // bytes
  std::array<int, 16> colour_indices{};
  std::array<int, 16> alpha_indices{};
  std::uint32_t colour_error = 0;
  std::uint32_t alpha_error = 0;
};

// The seven-bit endpoint whose widened byte lies nearest to x, from the rounded guess and its
// two neighbours.
int quantise7(float x) {
  const int q = static_cast<int>(std::clamp(std::round(x * 127.0f / 255.0f), 0.0f, 127.0f));
  const auto distance = [x](int candidate) {
    return std::fabs(static_cast<float>(expand7(candidate)) - x);
  };
  int best = q;
  if (q > 0) {
    best = q - 1;
    if (distance(q) < distance(q - 1)) {
      best = q;
    }
  }
  if (q < 127 && distance(q + 1) < distance(best)) {
    best = q + 1;
  }
  return best;
}

void index_mode5_colour(Texels texels, Mode5& m) {
  std::array<std::array<int, 3>, 4> palette{};
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 3; ++c) {
      palette[k][c] = interpolate(expand7(m.colour[0][c]), expand7(m.colour[1][c]), kWeights2[k]);
    }
  }
  m.colour_error = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0;
    std::uint32_t best_error = std::numeric_limits<std::uint32_t>::max();
    for (int k = 0; k < 4; ++k) {
      std::uint32_t error = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = byte_of(texels, i, c) - palette[k][c];
        error += static_cast<std::uint32_t>(d * d);
      }
      if (error < best_error) {
        best = k;
        best_error = error;
      }
    }
    m.colour_indices[i] = best;
    m.colour_error += best_error;
  }
}

void index_mode5_alpha(Texels texels, Mode5& m) {
  m.alpha_error = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0;
    std::uint32_t best_error = std::numeric_limits<std::uint32_t>::max();
    for (int k = 0; k < 4; ++k) {
      const int d = byte_of(texels, i, 3) - interpolate(m.alpha[0], m.alpha[1], kWeights2[k]);
      const auto error = static_cast<std::uint32_t>(d * d);
      if (error < best_error) {
        best = k;
        best_error = error;
      }
    }
    m.alpha_indices[i] = best;
    m.alpha_error += best_error;
  }
}

// The pair of seven-bit endpoints whose index-1 colour lies nearest to v, for a block of one
// colour that mode 6's shared p-bit cannot hit.
std::pair<int, int> single_colour_pair(int v) {
  const int base = v >> 1;
  const int low = std::max(base - 2, 0);
  const int high = std::min(base, 125) + 2;
  std::pair<int, int> best{base, base};
  int best_error = 255;
  for (int a = low; a <= high; ++a) {
    for (int c = low; c <= high; ++c) {
      const int value = (43 * expand7(a) + 21 * expand7(c) + 32) >> 6;
      const int error = std::abs(value - v);
      if (error < best_error) {
        best = {a, c};
        best_error = error;
      }
    }
  }
  return best;
}

Mode5 mode5_fit(Texels texels) {
  Mode5 m;
  bool one_colour = true;
  for (int i = 1; i < 16 && one_colour; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (byte_of(texels, i, c) != byte_of(texels, 0, c)) {
        one_colour = false;
      }
    }
  }
  if (one_colour) {
    for (int c = 0; c < 3; ++c) {
      const auto [a, b] = single_colour_pair(byte_of(texels, 0, c));
      m.colour[0][c] = a;
      m.colour[1][c] = b;
    }
    index_mode5_colour(texels, m);
  } else {
    const FloatEndpoints<3> floats = principal_axis<3>(texels);
    for (int c = 0; c < 3; ++c) {
      m.colour[0][c] = quantise7(floats.start[c]);
      m.colour[1][c] = quantise7(floats.end[c]);
    }
    index_mode5_colour(texels, m);
    for (int pass = 0; pass < 2 && m.colour_error > 0; ++pass) {
      const auto fitted = least_squares<3, 0>(texels, [&](int i) {
        return static_cast<float>(kWeights2[m.colour_indices[i]]) / 64.0f;
      });
      if (!fitted) {
        break;
      }
      Mode5 next = m;
      for (int c = 0; c < 3; ++c) {
        next.colour[0][c] = quantise7(std::clamp(fitted->start[c], 0.0f, 255.0f));
        next.colour[1][c] = quantise7(std::clamp(fitted->end[c], 0.0f, 255.0f));
      }
      index_mode5_colour(texels, next);
      if (!(next.colour_error < m.colour_error)) {
        break;
      }
      m = next;
    }
  }

  int alpha_low = 255;
  int alpha_high = 0;
  for (int i = 0; i < 16; ++i) {
    alpha_low = std::min(alpha_low, byte_of(texels, i, 3));
    alpha_high = std::max(alpha_high, byte_of(texels, i, 3));
  }
  m.alpha = {alpha_low, alpha_high};
  index_mode5_alpha(texels, m);
  for (int pass = 0; pass < 2 && m.alpha_error > 0; ++pass) {
    const auto fitted = least_squares<1, 3>(
        texels, [&](int i) { return static_cast<float>(kWeights2[m.alpha_indices[i]]) / 64.0f; });
    if (!fitted) {
      break;
    }
    Mode5 next = m;
    next.alpha = {to_byte(fitted->start[0]), to_byte(fitted->end[0])};
    index_mode5_alpha(texels, next);
    if (!(next.alpha_error < m.alpha_error)) {
      break;
    }
    m = next;
  }

  // Texel 0 anchors both index sets, which store one bit fewer for it.
  if (m.colour_indices[0] >= 2) {
    std::swap(m.colour[0], m.colour[1]);
    for (int& index : m.colour_indices) {
      index = 3 - index;
    }
  }
  if (m.alpha_indices[0] >= 2) {
    std::swap(m.alpha[0], m.alpha[1]);
    for (int& index : m.alpha_indices) {
      index = 3 - index;
    }
  }
  return m;
}

Bc7Block pack_mode5(const Mode5& m) {
  BitWriter bits;
  bits.put(1U << 5, 6);
  bits.put(0, 2);  // no rotation
  for (int c = 0; c < 3; ++c) {
    bits.put(static_cast<std::uint32_t>(m.colour[0][c]), 7);
    bits.put(static_cast<std::uint32_t>(m.colour[1][c]), 7);
  }
  bits.put(static_cast<std::uint32_t>(m.alpha[0]), 8);
  bits.put(static_cast<std::uint32_t>(m.alpha[1]), 8);
  for (int i = 0; i < 16; ++i) {
    bits.put(static_cast<std::uint32_t>(m.colour_indices[i]), i == 0 ? 1 : 2);
  }
  for (int i = 0; i < 16; ++i) {
    bits.put(static_cast<std::uint32_t>(m.alpha_indices[i]), i == 0 ? 1 : 2);
  }
  return bits.bytes();
}

int largest_difference(Texels texels, const Bc7Block& block) {
  const BlockTexels decoded = decode_bc7_block(block);
  int largest = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    largest = std::max(largest, std::abs(static_cast<int>(decoded[i]) - texels[i]));
  }
  return largest;
}

}  // namespace

Bc7Candidate bc7_mode6(std::span<const std::uint8_t, 64> texels) {
  const Mode6 m = mode6_fit(texels);
  return Bc7Candidate{pack_mode6(m), m.error};
}

Bc7Candidate bc7_mode5(std::span<const std::uint8_t, 64> texels) {
  const Mode5 m = mode5_fit(texels);
  return Bc7Candidate{pack_mode5(m), m.colour_error + m.alpha_error};
}

Bc7Block bc7_block(std::span<const std::uint8_t, 64> texels) {
  const Bc7Candidate mode6 = bc7_mode6(texels);
  if (mode6.error == 0) {
    return mode6.block;
  }
  const Bc7Candidate mode5 = bc7_mode5(texels);
  if (!(mode5.error < mode6.error)) {
    return mode6.block;
  }
  // A smaller squared error can still hide one badly wrong channel (mode 5's coarse colour
  // steps); keep mode 6 unless mode 5 is no worse at its worst texel.
  if (largest_difference(texels, mode5.block) <= largest_difference(texels, mode6.block)) {
    return mode5.block;
  }
  return mode6.block;
}

}  // namespace ostrel::codecs::block_codec

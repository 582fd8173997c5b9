#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include <ostrel/codecs/bc7.hpp>

#include "bc7_bits.hpp"

namespace ostrel::codecs::block_codec {

using namespace bc7_detail;

std::optional<int> bc7_mode(std::span<const std::uint8_t, 16> block) {
  // The mode is the number of zero bits before the first set bit of byte 0.
  const std::uint8_t first = block[0];
  if (first == 0) {
    return std::nullopt;
  }
  int mode = 0;
  while (((first >> mode) & 1U) == 0) {
    ++mode;
  }
  return mode;
}

namespace {

BlockTexels decode_mode6(std::span<const std::uint8_t, 16> block) {
  BitReader bits(block, 7);
  std::array<std::array<int, 4>, 2> endpoints{};
  for (int channel = 0; channel < 4; ++channel) {
    endpoints[0][channel] = static_cast<int>(bits.get(7));
    endpoints[1][channel] = static_cast<int>(bits.get(7));
  }
  const int p0 = static_cast<int>(bits.get(1));
  const int p1 = static_cast<int>(bits.get(1));
  for (int channel = 0; channel < 4; ++channel) {
    endpoints[0][channel] = (endpoints[0][channel] << 1) | p0;
    endpoints[1][channel] = (endpoints[1][channel] << 1) | p1;
  }
  BlockTexels texels{};
  for (int i = 0; i < 16; ++i) {
    // Texel 0 is the anchor: its top index bit is implied zero.
    const int index = static_cast<int>(bits.get(i == 0 ? 3 : 4));
    for (int channel = 0; channel < 4; ++channel) {
      texels[static_cast<std::size_t>(4 * i + channel)] = static_cast<std::uint8_t>(
          interpolate(endpoints[0][channel], endpoints[1][channel], kWeights4[index]));
    }
  }
  return texels;
}

BlockTexels decode_mode5(std::span<const std::uint8_t, 16> block) {
  BitReader bits(block, 6);
  const std::uint32_t rotation = bits.get(2);
  std::array<std::array<int, 3>, 2> colour{};
  for (int channel = 0; channel < 3; ++channel) {
    colour[0][channel] = expand7(static_cast<int>(bits.get(7)));
    colour[1][channel] = expand7(static_cast<int>(bits.get(7)));
  }
  const int alpha0 = static_cast<int>(bits.get(8));
  const int alpha1 = static_cast<int>(bits.get(8));
  std::array<int, 16> colour_index{};
  std::array<int, 16> alpha_index{};
  for (int i = 0; i < 16; ++i) {
    colour_index[i] = static_cast<int>(bits.get(i == 0 ? 1 : 2));
  }
  for (int i = 0; i < 16; ++i) {
    alpha_index[i] = static_cast<int>(bits.get(i == 0 ? 1 : 2));
  }
  BlockTexels texels{};
  for (int i = 0; i < 16; ++i) {
    std::array<std::uint8_t, 4> texel{};
    for (int channel = 0; channel < 3; ++channel) {
      texel[channel] = static_cast<std::uint8_t>(
          interpolate(colour[0][channel], colour[1][channel], kWeights2[colour_index[i]]));
    }
    texel[3] = static_cast<std::uint8_t>(interpolate(alpha0, alpha1, kWeights2[alpha_index[i]]));
    if (rotation != 0) {
      std::swap(texel[3], texel[rotation - 1]);
    }
    for (int channel = 0; channel < 4; ++channel) {
      texels[static_cast<std::size_t>(4 * i + channel)] = texel[channel];
    }
  }
  return texels;
}

}  // namespace

BlockTexels decode_bc7_block(std::span<const std::uint8_t, 16> block) {
  const std::optional<int> mode = bc7_mode(block);
  if (mode == 6) {
    return decode_mode6(block);
  }
  if (mode == 5) {
    return decode_mode5(block);
  }
  // Only the two modes the encoder writes are read; anything else is transparent black.
  return BlockTexels{};
}

}  // namespace ostrel::codecs::block_codec

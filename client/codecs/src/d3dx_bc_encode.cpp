#include <ostrel/codecs/d3dx_bc.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace ostrel::codecs::d3dx_bc {

namespace detail {
#include <ostrel/codecs/reference_arith.inc>

#include "d3dx_bc_encode.inc"
}  // namespace detail

namespace {

std::array<float, 16> alphas_of(const TexelBlock& block) {
  std::array<float, 16> alphas{};
  for (std::size_t i = 0; i < 16; ++i) {
    alphas[i] = block[i][3];
  }
  return alphas;
}

Block16 join(const Block8& alpha, const Block8& colour) {
  Block16 out{};
  std::copy(alpha.begin(), alpha.end(), out.begin());
  std::copy(colour.begin(), colour.end(), out.begin() + 8);
  return out;
}

}  // namespace

Block8 encode_alpha(const std::array<float, 16>& alphas) {
  return detail::encode_alpha_reference(alphas);
}

std::uint16_t pack565(float red, float green, float blue) {
  return detail::pack565_reference(red, green, blue);
}

Block8 encode_bc1(const TexelBlock& block) {
  return encode_rgb(block, true);
}

Block16 encode_bc2(const TexelBlock& block) {
  return join(detail::encode_explicit_alpha_reference(alphas_of(block)), encode_rgb(block, false));
}

Block16 encode_bc3(const TexelBlock& block) {
  return join(encode_alpha(alphas_of(block)), encode_rgb(block, false));
}

TexelBlock premultiply(const TexelBlock& block) {
  TexelBlock out = block;
  for (auto& texel : out) {
    texel[0] = texel[0] * texel[3];
    texel[1] = texel[1] * texel[3];
    texel[2] = texel[2] * texel[3];
  }
  return out;
}

Block16 encode_bc2_premultiplied(const TexelBlock& block) {
  return encode_bc2(premultiply(block));
}

Block16 encode_bc3_premultiplied(const TexelBlock& block) {
  return encode_bc3(premultiply(block));
}

}  // namespace ostrel::codecs::d3dx_bc

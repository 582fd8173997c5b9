#pragma once

// The system BC codec for BC1, BC2 and BC3 blocks (the DXT1 to DXT5 pictures of the data
// files) and its half-size mip step. Every result is defined to the last bit by a fixed
// reference arithmetic (see reference_arith.hpp), so the blocks are the same on every
// machine, at every optimisation level and for every thread count.

#include <ostrel/codecs/pixel_format.hpp>
#include <ostrel/codecs/render_error.hpp>
#include <ostrel/codecs/rows.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <vector>

namespace ostrel::codecs::d3dx_bc {

// Red, green, blue, alpha, nominally in [0, 1].
using Texel = std::array<float, 4>;
// 16 texels in row order: texel i is row i / 4, column i mod 4.
using TexelBlock = std::array<Texel, 16>;

using Block8 = std::array<std::uint8_t, 8>;
using Block16 = std::array<std::uint8_t, 16>;

TexelBlock decode_bc1(std::span<const std::uint8_t, 8> block);
// BC2 and BC3 here allow the three-colour mode in their colour half (c0 <= c1), unlike
// the published BC2/BC3 rule and unlike dxt::decode: the reference codec does so, and the
// mip levels it builds must match it.
TexelBlock decode_bc2(std::span<const std::uint8_t, 16> block);
TexelBlock decode_bc3(std::span<const std::uint8_t, 16> block);
TexelBlock decode_bc2_premultiplied(std::span<const std::uint8_t, 16> block);
TexelBlock decode_bc3_premultiplied(std::span<const std::uint8_t, 16> block);

// The colour half of a block: 8 bytes, colour 0 and colour 1 (RGB 5:6:5, little-endian)
// and 16 two-bit indices. With transparent_allowed the three-colour mode with transparent
// texels (alpha below 0.5) is possible.
Block8 encode_rgb(const TexelBlock& block, bool transparent_allowed);
// The interpolated alpha half of a BC3 block from the 16 alphas.
Block8 encode_alpha(const std::array<float, 16>& alphas);
// RGB 5:6:5 from three singles, each clamped to [0, 1] first.
std::uint16_t pack565(float red, float green, float blue);

Block8 encode_bc1(const TexelBlock& block);
Block16 encode_bc2(const TexelBlock& block);
Block16 encode_bc3(const TexelBlock& block);
Block16 encode_bc2_premultiplied(const TexelBlock& block);
Block16 encode_bc3_premultiplied(const TexelBlock& block);

// Red, green and blue each multiplied by alpha in single; alpha unchanged.
TexelBlock premultiply(const TexelBlock& block);

using DecodeBlock16 = TexelBlock (*)(std::span<const std::uint8_t, 16>);
using EncodeBlock16 = Block16 (*)(const TexelBlock&);

// The largest number of threads the half-size step uses.
inline constexpr std::size_t kHalfStepThreads = 4;

// min(available processors, 4); 1 when the count cannot be read.
std::size_t half_step_threads();

// The next, half-size mip level of a BC1 picture (decode, 2 x 2 box filter, encode), on
// half_step_threads() threads. Errors name the format Dxt1.
std::expected<std::vector<std::uint8_t>, RenderError> half_bc1(std::span<const std::uint8_t> data,
                                                               std::uint32_t width,
                                                               std::uint32_t height);

// The same for 16-byte blocks with the given pair of block functions: (Dxt3, decode_bc2,
// encode_bc2), (Dxt5, decode_bc3, encode_bc3), (Dxt2, ..._premultiplied), (Dxt4, ...).
// `format` only names the data in errors.
std::expected<std::vector<std::uint8_t>, RenderError> half_bc_with(
    std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height,
    PixelFormatId format, DecodeBlock16 decode, EncodeBlock16 encode, std::size_t threads);

// The row-parallel step (rows.hpp) the half step runs on.
using codecs::par_rows;
using codecs::RowJob;
using codecs::RowSplit;
using codecs::split_rows;

}  // namespace ostrel::codecs::d3dx_bc

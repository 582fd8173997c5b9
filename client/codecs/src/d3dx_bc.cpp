#include <ostrel/codecs/d3dx_bc.hpp>
#include <ostrel/primitives/le.hpp>

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <thread>

namespace ostrel::codecs::d3dx_bc {

namespace detail {
#include "d3dx_bc_decode.inc"
}  // namespace detail

TexelBlock decode_bc1(std::span<const std::uint8_t, 8> block) {
  return detail::decode_bc1_reference(block.data());
}

TexelBlock decode_bc2(std::span<const std::uint8_t, 16> block) {
  return detail::decode_bc2_reference(block.data());
}

TexelBlock decode_bc3(std::span<const std::uint8_t, 16> block) {
  return detail::decode_bc3_reference(block.data());
}

TexelBlock decode_bc2_premultiplied(std::span<const std::uint8_t, 16> block) {
  return detail::unpremultiply_reference(detail::decode_bc2_reference(block.data()));
}

TexelBlock decode_bc3_premultiplied(std::span<const std::uint8_t, 16> block) {
  return detail::unpremultiply_reference(detail::decode_bc3_reference(block.data()));
}

std::size_t half_step_threads() {
  const unsigned available = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(available == 0 ? 1 : available, 1, kHalfStepThreads);
}

namespace {

constexpr std::uint64_t kTexelLimit = (std::uint64_t{1} << 59) - 1;

template <std::size_t BlockBytes, class Decode, class Encode>
std::expected<std::vector<std::uint8_t>, RenderError> half_step(
    std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height,
    PixelFormatId format, Decode decode, Encode encode, std::size_t threads) {
  if (width == 0 || height == 0) {
    return std::unexpected(
        RenderError::bad_dimensions("BC system source must have non-zero extents", width, height));
  }
  const std::uint64_t across = (std::uint64_t{width} + 3) / 4;
  const std::uint64_t down = (std::uint64_t{height} + 3) / 4;
  const std::uint32_t half_width = std::max<std::uint32_t>(width / 2, 1);
  const std::uint32_t half_height = std::max<std::uint32_t>(height / 2, 1);
  const std::uint64_t texels = std::uint64_t{width} * height;
  const std::uint64_t half_texels = std::uint64_t{half_width} * half_height;
  if (texels > kTexelLimit || half_texels > kTexelLimit) {
    return std::unexpected(RenderError::bad_dimensions(
        "BC system dimensions exceed addressable storage", width, height));
  }
  const std::uint64_t source_bytes = across * down * BlockBytes;
  if (data.size() < source_bytes) {
    return std::unexpected(
        RenderError::short_source(format, source_bytes, data.size(), width, height));
  }

  std::vector<Texel> picture;
  std::vector<Texel> half;
  try {
    picture.resize(static_cast<std::size_t>(texels));
    half.resize(static_cast<std::size_t>(half_texels));
  } catch (const std::bad_alloc&) {
    return std::unexpected(RenderError::bad_dimensions(
        "BC system workspace allocation unavailable for these dimensions", width, height));
  } catch (const std::length_error&) {
    return std::unexpected(RenderError::bad_dimensions(
        "BC system workspace allocation unavailable for these dimensions", width, height));
  }

  for (std::uint64_t row = 0; row < down; ++row) {
    for (std::uint64_t column = 0; column < across; ++column) {
      const std::size_t at = static_cast<std::size_t>((row * across + column) * BlockBytes);
      const TexelBlock block = decode(data.subspan(at).template first<BlockBytes>());
      for (std::uint64_t y = 0; y < 4; ++y) {
        const std::uint64_t py = 4 * row + y;
        if (py >= height) {
          break;
        }
        for (std::uint64_t x = 0; x < 4; ++x) {
          const std::uint64_t px = 4 * column + x;
          if (px >= width) {
            break;
          }
          picture[static_cast<std::size_t>(py * width + px)] = block[4 * y + x];
        }
      }
    }
  }

  for (std::uint64_t y = 0; y < half_height; ++y) {
    const std::uint64_t top = 2 * y;
    const std::uint64_t bottom = std::min<std::uint64_t>(2 * y + 1, height - 1);
    for (std::uint64_t x = 0; x < half_width; ++x) {
      const std::uint64_t left = 2 * x;
      const std::uint64_t right = std::min<std::uint64_t>(2 * x + 1, width - 1);
      const Texel& tl = picture[static_cast<std::size_t>(top * width + left)];
      const Texel& tr = picture[static_cast<std::size_t>(top * width + right)];
      const Texel& bl = picture[static_cast<std::size_t>(bottom * width + left)];
      const Texel& br = picture[static_cast<std::size_t>(bottom * width + right)];
      half[static_cast<std::size_t>(y * half_width + x)] = detail::filter_reference(tl, tr, bl, br);
    }
  }
  picture = {};

  const std::uint32_t out_across = (half_width + 3) / 4;
  const std::uint32_t out_down = (half_height + 3) / 4;
  const std::size_t row_bytes = std::size_t{out_across} * BlockBytes;
  std::vector<std::uint8_t> output(row_bytes * out_down, 0);
  const std::size_t min_rows = (32 + out_across - 1) / out_across;

  // Texels past the half picture's right or bottom edge repeat texels of the block itself:
  // column c (row r) takes column (row) kFill[c] of the same block.
  static constexpr std::array<std::uint32_t, 4> kFill = {0, 0, 0, 1};
  const auto encode_rows = [&](std::uint32_t first_row, std::span<std::uint8_t> piece) {
    const std::size_t piece_rows = piece.size() / row_bytes;
    for (std::size_t r = 0; r < piece_rows; ++r) {
      const std::uint32_t block_row = first_row + static_cast<std::uint32_t>(r);
      for (std::uint32_t block_column = 0; block_column < out_across; ++block_column) {
        const std::uint32_t x0 = 4 * block_column;
        const std::uint32_t y0 = 4 * block_row;
        const std::uint32_t columns = std::min<std::uint32_t>(4, half_width - x0);
        const std::uint32_t rows_here = std::min<std::uint32_t>(4, half_height - y0);
        TexelBlock block{};
        for (std::uint32_t y = 0; y < rows_here; ++y) {
          for (std::uint32_t x = 0; x < columns; ++x) {
            block[4 * y + x] = half[(std::size_t{y0} + y) * half_width + x0 + x];
          }
          for (std::uint32_t x = columns; x < 4; ++x) {
            block[4 * y + x] = block[4 * y + kFill[x]];
          }
        }
        for (std::uint32_t y = rows_here; y < 4; ++y) {
          for (std::uint32_t x = 0; x < 4; ++x) {
            block[4 * y + x] = block[4 * kFill[y] + x];
          }
        }
        const auto bytes = encode(block);
        std::copy(bytes.begin(), bytes.end(),
                  piece.begin() + static_cast<std::ptrdiff_t>(
                                      r * row_bytes + std::size_t{block_column} * BlockBytes));
      }
    }
  };
  par_rows(output, row_bytes, out_down, threads, min_rows, encode_rows);
  return output;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, RenderError> half_bc1(std::span<const std::uint8_t> data,
                                                               std::uint32_t width,
                                                               std::uint32_t height) {
  return half_step<8>(
      data, width, height, PixelFormatId::Dxt1,
      [](std::span<const std::uint8_t, 8> block) { return decode_bc1(block); },
      [](const TexelBlock& block) { return encode_bc1(block); }, half_step_threads());
}

std::expected<std::vector<std::uint8_t>, RenderError> half_bc_with(
    std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height,
    PixelFormatId format, DecodeBlock16 decode, EncodeBlock16 encode, std::size_t threads) {
  return half_step<16>(data, width, height, format, decode, encode, threads);
}

}  // namespace ostrel::codecs::d3dx_bc

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <ostrel/codecs/bc4.hpp>
#include <ostrel/codecs/bc7.hpp>
#include <ostrel/codecs/block_bc.hpp>
#include <ostrel/codecs/rows.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::codecs {

std::optional<BlockFormat> block_format_from_byte(std::uint8_t value) {
  switch (value) {
    case 0:
      return BlockFormat::Bc4;
    case 1:
      return BlockFormat::Bc5;
    case 2:
      return BlockFormat::Bc7;
    default:
      return std::nullopt;
  }
}

std::string_view name(BlockFormat format) {
  switch (format) {
    case BlockFormat::Bc4:
      return "Bc4";
    case BlockFormat::Bc5:
      return "Bc5";
    case BlockFormat::Bc7:
      return "Bc7";
  }
  return "Bc7";
}

void write_form(std::string& out, BlockFormat format) {
  out += name(format);
}

std::size_t block_bytes(BlockFormat format) {
  return format == BlockFormat::Bc4 ? 8 : 16;
}

namespace {

std::uint64_t blocks_across(std::uint32_t side) {
  return (static_cast<std::uint64_t>(std::max<std::uint32_t>(side, 1)) + 3) / 4;
}

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

// width x height x 4 after the 0-to-1 rule, saturating instead of wrapping.
std::uint64_t pixel_bytes(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t w = std::max<std::uint32_t>(width, 1);
  const std::uint64_t h = std::max<std::uint32_t>(height, 1);
  return saturating_multiply(w * h, 4);
}

}  // namespace

std::uint64_t len(BlockFormat format, std::uint32_t width, std::uint32_t height) {
  return saturating_multiply(blocks_across(width) * blocks_across(height), block_bytes(format));
}

namespace block_codec {

namespace {

struct Picture {
  BlockFormat format;
  std::uint32_t width;  // at least 1
  std::uint32_t height;
  std::span<const std::uint8_t> pixels;
  std::size_t blocks_per_row;
};

// The 16 texels of block (bx, by); texels past the right or bottom edge repeat the last
// column or row.
block_codec::BlockTexels gather(const Picture& picture, std::size_t bx, std::size_t by) {
  block_codec::BlockTexels texels{};
  for (std::size_t y = 0; y < 4; ++y) {
    const std::size_t row = std::min<std::size_t>(4 * by + y, picture.height - 1);
    for (std::size_t x = 0; x < 4; ++x) {
      const std::size_t column = std::min<std::size_t>(4 * bx + x, picture.width - 1);
      const std::size_t from = (row * picture.width + column) * 4;
      std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  texels.begin() + static_cast<std::ptrdiff_t>(4 * (4 * y + x)));
    }
  }
  return texels;
}

void encode_block(BlockFormat format, const block_codec::BlockTexels& texels, std::uint8_t* out) {
  const auto channel = [&texels](std::size_t c) {
    std::array<std::uint8_t, 16> values{};
    for (std::size_t i = 0; i < 16; ++i) {
      values[i] = texels[4 * i + c];
    }
    return values;
  };
  switch (format) {
    case BlockFormat::Bc4: {
      const Bc4Block red = bc4_block(channel(0));
      std::copy(red.begin(), red.end(), out);
      break;
    }
    case BlockFormat::Bc5: {
      const Bc4Block red = bc4_block(channel(0));
      const Bc4Block green = bc4_block(channel(1));
      std::copy(red.begin(), red.end(), out);
      std::copy(green.begin(), green.end(), out + 8);
      break;
    }
    case BlockFormat::Bc7: {
      const Bc7Block block = bc7_block(texels);
      std::copy(block.begin(), block.end(), out);
      break;
    }
  }
}

// Encodes block rows [first, last) into their place in `out`; pieces touch disjoint rows.
void encode_rows(const Picture& picture, std::size_t first, std::size_t last, std::uint8_t* out) {
  const std::size_t size = block_bytes(picture.format);
  for (std::size_t by = first; by < last; ++by) {
    for (std::size_t bx = 0; bx < picture.blocks_per_row; ++bx) {
      encode_block(picture.format, gather(picture, bx, by),
                   out + (by * picture.blocks_per_row + bx) * size);
    }
  }
}

}  // namespace

unsigned available_processors() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

std::expected<std::vector<std::uint8_t>, RenderError> encode(BlockFormat format,
                                                             std::uint32_t width,
                                                             std::uint32_t height,
                                                             std::span<const std::uint8_t> pixels) {
  return encode_with_processors(format, width, height, pixels, available_processors());
}

std::expected<std::vector<std::uint8_t>, RenderError> encode_with_processors(
    BlockFormat format, std::uint32_t width, std::uint32_t height,
    std::span<const std::uint8_t> pixels, unsigned processors) {
  const std::uint64_t needed = pixel_bytes(width, height);
  if (pixels.size() < needed) {
    return std::unexpected(
        RenderError{RenderError::ShortPixels{format, width, height, needed, pixels.size()}});
  }
  const Picture picture{format, std::max<std::uint32_t>(width, 1),
                        std::max<std::uint32_t>(height, 1), pixels,
                        static_cast<std::size_t>(blocks_across(width))};
  const auto rows = static_cast<std::size_t>(blocks_across(height));
  // The pixels are in memory, so the output (at most 16 bytes per 4 pixel bytes of a
  // one-pixel block) fits too.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(len(format, width, height)), 0);

  // Pieces of at least 16 block rows, on at most 16 threads.
  const std::size_t row_bytes = picture.blocks_per_row * block_bytes(format);
  par_rows(out, row_bytes, static_cast<std::uint32_t>(rows),
           std::min<std::size_t>(std::max(processors, 1U), 16), 16,
           [&picture, row_bytes, &out](std::uint32_t first, std::span<std::uint8_t> piece) {
             encode_rows(picture, first, first + piece.size() / row_bytes, out.data());
           });
  return out;
}

std::expected<std::vector<std::uint8_t>, RenderError> decode(BlockFormat format,
                                                             std::uint32_t width,
                                                             std::uint32_t height,
                                                             std::span<const std::uint8_t> data) {
  const std::uint64_t needed = len(format, width, height);
  if (data.size() < needed) {
    return std::unexpected(
        RenderError{RenderError::ShortBlocks{format, width, height, needed, data.size()}});
  }
  // The data holds at least one block of 8 bytes per 16 pixels, so the picture is at most
  // eight times the data and its size cannot overflow.
  const std::size_t w = std::max<std::uint32_t>(width, 1);
  const std::size_t h = std::max<std::uint32_t>(height, 1);
  const auto blocks_per_row = static_cast<std::size_t>(blocks_across(width));
  const auto rows = static_cast<std::size_t>(blocks_across(height));
  const std::size_t size = block_bytes(format);
  std::vector<std::uint8_t> out(w * h * 4);

  for (std::size_t by = 0; by < rows; ++by) {
    for (std::size_t bx = 0; bx < blocks_per_row; ++bx) {
      const std::uint8_t* block = data.data() + (by * blocks_per_row + bx) * size;
      // Each block is decoded once and its texels scattered to the pixels inside the picture.
      BlockTexels texels{};
      switch (format) {
        case BlockFormat::Bc4: {
          const auto red = decode_bc4_block(std::span<const std::uint8_t, 8>(block, 8));
          for (std::size_t i = 0; i < 16; ++i) {
            texels[4 * i] = red[i];
            texels[4 * i + 3] = 255;
          }
          break;
        }
        case BlockFormat::Bc5: {
          const auto red = decode_bc4_block(std::span<const std::uint8_t, 8>(block, 8));
          const auto green = decode_bc4_block(std::span<const std::uint8_t, 8>(block + 8, 8));
          for (std::size_t i = 0; i < 16; ++i) {
            texels[4 * i] = red[i];
            texels[4 * i + 1] = green[i];
            texels[4 * i + 3] = 255;
          }
          break;
        }
        case BlockFormat::Bc7:
          texels = decode_bc7_block(std::span<const std::uint8_t, 16>(block, 16));
          break;
      }
      for (std::size_t y = 0; y < 4 && 4 * by + y < h; ++y) {
        const std::size_t row = 4 * by + y;
        const std::size_t columns = std::min<std::size_t>(4, w - 4 * bx);
        std::copy_n(texels.begin() + static_cast<std::ptrdiff_t>(16 * y), 4 * columns,
                    out.begin() + static_cast<std::ptrdiff_t>((row * w + 4 * bx) * 4));
      }
    }
  }
  return out;
}

}  // namespace block_codec
}  // namespace ostrel::codecs

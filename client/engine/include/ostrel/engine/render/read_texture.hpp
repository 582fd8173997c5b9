#pragma once

// Copying a texture back into memory. The GPU copies a texture into a buffer only with rows
// padded to 256 bytes; these helpers work out that pitch and repack the rows tightly.
//
// Threads: `read_texture` blocks the calling thread until the GPU has finished the copy; the
// renderer's thread only.

#include <ostrel/gpu/objects.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ostrel::engine {

struct Gpu;

// The GPU's row alignment for copies between textures and buffers.
inline constexpr std::uint64_t kCopyRowAlignment = 256;

// `unpadded` rounded up to a multiple of 256.
constexpr std::uint64_t padded_row_bytes(std::uint64_t unpadded) {
  return (unpadded + kCopyRowAlignment - 1) / kCopyRowAlignment * kCopyRowAlignment;
}

// `rows` rows of `row_bytes` each, taken from rows `pitch` bytes apart.
std::vector<std::byte> unpad_rows(std::span<const std::byte> padded, std::uint64_t pitch,
                                  std::uint64_t row_bytes, std::uint64_t rows);

// Mip level 0 of the texture as height rows of width × `bytes_per_pixel` bytes, tightly packed,
// waiting for the GPU. Empty when the copy cannot be made or its mapping fails.
std::vector<std::byte> read_texture(const Gpu& gpu, const gpu::Texture& texture,
                                    std::uint32_t bytes_per_pixel);

}  // namespace ostrel::engine

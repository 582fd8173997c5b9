#pragma once

// Pictures the tests compare: PNG files of read-back images (16 bits a channel for
// half-float formats, holding the halves' bits as they are), and their digests.

#include "gpu_test.hpp"

#include <cstdint>
#include <expected>
#include <string>

namespace ostrel::gpu::testing {

// FNV-1a over the image's size, format and bytes.
std::uint64_t digest(const Image& image);

// Writes the image as a PNG: 8-bit RGBA for 4-byte formats, 16-bit RGBA (big-endian words,
// as PNG keeps them) for Rgba16Float.
std::expected<void, std::string> write_png(const std::string& path, const Image& image);
// Reads a PNG written by write_png back into an image of `format`.
std::expected<Image, std::string> read_png(const std::string& path, TextureFormat format);

}  // namespace ostrel::gpu::testing

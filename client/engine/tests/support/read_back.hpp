#pragma once

// Reading back a buffer the renderer made without copy-source usage (the scene store's pools
// and tables): a compute kernel reads it as storage and copies the words into a buffer that
// can be read. A buffer with copy-source usage is read directly.

#include <ostrel/engine/render/gpu.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::engine::testing {

// `size` bytes from `offset` (both multiples of 4), after everything submitted so far; the
// test fails when the buffer has neither copy-source nor storage usage.
std::vector<std::byte> read_back(const Gpu& gpu, const gpu::Buffer& buffer, std::uint64_t offset,
                                 std::uint64_t size);

}  // namespace ostrel::engine::testing

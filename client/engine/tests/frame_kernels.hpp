#pragma once

// What the tests of the shared shader text stand on: the frame's bindings made as the renderer
// makes them (the layout, the buffer, the stand-ins and a land slice, with the frame group over
// them), and one-dispatch compute kernels written after `common.wgsl` that read the frame
// group and write their results as words.

#include <ostrel/engine/render/frame_block.hpp>
#include <ostrel/engine/render/frame_group.hpp>
#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/render/land.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ostrel::engine::testing {

struct FrameBench {
  FrameResources frame;
  LandSlice land;
  gpu::BindGroup group;
};

// Fails the running test when a part cannot be made.
FrameBench frame_bench(const Gpu& gpu);

void write_frame(const Gpu& gpu, const FrameBench& bench, const Frame& frame);

// Runs a kernel over `cases` invocations: the shared text, then group 1 with `input`
// (read-only array<u32>) and `output` (array<u32>), then `functions`, then an entry point
// whose body is `body` with `i` the case's index. Gives the output's words.
std::vector<std::uint32_t> run_frame_kernel(const Gpu& gpu, const FrameBench& bench,
                                            std::string_view functions, std::string_view body,
                                            std::span<const std::uint32_t> inputs,
                                            std::uint32_t cases, std::uint32_t outputs_per_case);

}  // namespace ostrel::engine::testing

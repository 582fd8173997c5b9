#pragma once

// The tests' kernels are GLSL 4.60 compiled to SPIR-V (for Vulkan 1.2) with libshaderc, by
// the WGSL front end's compiler of the calling thread.

#include <cstdint>
#include <string_view>
#include <vector>

namespace ostrel::gpu::testing {

enum class Stage : std::uint8_t { Vertex, Fragment, Compute };

// The SPIR-V words of the source; empty (and the test failed with the compiler's message)
// when it does not compile.
std::vector<std::uint32_t> compile_glsl(std::string_view source, Stage stage,
                                        std::string_view name = "test");

}  // namespace ostrel::gpu::testing

#include "glsl.hpp"

#include <ostrel/wgsl/wgsl.hpp>

#include <gtest/gtest.h>

namespace ostrel::gpu::testing {

std::vector<std::uint32_t> compile_glsl(std::string_view source, Stage stage,
                                        std::string_view name) {
  const wgsl::Stage kind = stage == Stage::Vertex     ? wgsl::Stage::Vertex
                           : stage == Stage::Fragment ? wgsl::Stage::Fragment
                                                      : wgsl::Stage::Compute;
  auto words = wgsl::thread_compiler().compile_glsl(name, source, kind);
  if (!words) {
    ADD_FAILURE() << "GLSL " << name << " does not compile: " << words.error().message();
    return {};
  }
  return std::move(*words);
}

}  // namespace ostrel::gpu::testing

#include "glsl.hpp"

#include <gtest/gtest.h>

#include <shaderc/shaderc.h>

#include <string>

namespace ostrel::gpu::testing {

std::vector<std::uint32_t> compile_glsl(std::string_view source, Stage stage,
                                        std::string_view name) {
  shaderc_compiler_t compiler = shaderc_compiler_initialize();
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan,
                                         shaderc_env_version_vulkan_1_2);
  shaderc_compile_options_set_target_spirv(options, shaderc_spirv_version_1_5);
  const shaderc_shader_kind kind = stage == Stage::Vertex     ? shaderc_vertex_shader
                                   : stage == Stage::Fragment ? shaderc_fragment_shader
                                                              : shaderc_compute_shader;
  const std::string file(name);
  shaderc_compilation_result_t result = shaderc_compile_into_spv(
      compiler, source.data(), source.size(), kind, file.c_str(), "main", options);
  std::vector<std::uint32_t> words;
  if (shaderc_result_get_compilation_status(result) == shaderc_compilation_status_success) {
    const auto* begin = reinterpret_cast<const std::uint32_t*>(shaderc_result_get_bytes(result));
    words.assign(begin, begin + shaderc_result_get_length(result) / sizeof(std::uint32_t));
  } else {
    ADD_FAILURE() << "GLSL " << name
                  << " does not compile: " << shaderc_result_get_error_message(result);
  }
  shaderc_result_release(result);
  shaderc_compile_options_release(options);
  shaderc_compiler_release(compiler);
  return words;
}

}  // namespace ostrel::gpu::testing

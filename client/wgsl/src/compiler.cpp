// libshaderc's GLSL compiler for Vulkan 1.2, one per thread, and the SPIR-V validator of
// SPIRV-Tools.

#include <ostrel/wgsl/spirv.hpp>
#include <ostrel/wgsl/wgsl.hpp>

#include <fmt/format.h>
#include <shaderc/shaderc.h>
#include <spirv-tools/libspirv.h>

#include <algorithm>
#include <cstring>

namespace ostrel::wgsl {

namespace {

constexpr std::uint32_t kOpName = 5;
constexpr std::uint32_t kOpMemberName = 6;
constexpr std::uint32_t kOpEntryPoint = 15;

// The words of a string operand.
std::vector<std::uint32_t> string_words(std::string_view text) {
  std::vector<std::uint32_t> words(text.size() / 4 + 1, 0);
  std::memcpy(words.data(), text.data(), text.size());
  return words;
}

// The translation names every declaration of the text with a leading underscore, which keeps
// it apart from GLSL's own names; the module's debug names drop it again, so that a pipeline
// finds an override, and a reader a record, by its WGSL name. GLSL's entry point is always
// main: the module's takes the WGSL entry point's name.
std::vector<std::uint32_t> wgsl_names(std::span<const std::uint32_t> words,
                                      std::string_view entry_point) {
  std::vector<std::uint32_t> out(words.begin(),
                                 words.begin() + std::min<std::size_t>(5, words.size()));
  std::size_t at = 5;
  while (at < words.size()) {
    const std::uint32_t count = words[at] >> 16;
    const std::uint32_t opcode = words[at] & 0xFFFF;
    if (count == 0 || at + count > words.size()) {
      return {words.begin(), words.end()};
    }
    const std::size_t string_word = opcode == kOpName         ? 2
                                    : opcode == kOpMemberName ? 3
                                    : opcode == kOpEntryPoint ? 3
                                                              : 0;
    if (string_word != 0 && count > string_word) {
      const auto* bytes = reinterpret_cast<const char*>(words.data() + at + string_word);
      const std::size_t space = (count - string_word) * 4;
      const std::size_t length = strnlen(bytes, space);
      const std::size_t string_end = string_word + length / 4 + 1;
      std::string_view name(bytes, length);
      if (opcode == kOpEntryPoint) {
        name = entry_point;
      } else if (name.size() > 1 && name[0] == '_') {
        name.remove_prefix(1);
      }
      const std::vector<std::uint32_t> packed = string_words(name);
      const auto new_count =
          static_cast<std::uint32_t>(string_word + packed.size() + (count - string_end));
      out.push_back((new_count << 16) | opcode);
      out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                 words.begin() + static_cast<std::ptrdiff_t>(at + string_word));
      out.insert(out.end(), packed.begin(), packed.end());
      // An entry point's interface follows its name.
      out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(at + string_end),
                 words.begin() + static_cast<std::ptrdiff_t>(at + count));
      at += count;
      continue;
    }
    out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(at),
               words.begin() + static_cast<std::ptrdiff_t>(at + count));
    at += count;
  }
  return out;
}

shaderc_shader_kind kind_of(Stage stage) {
  switch (stage) {
    case Stage::Vertex:
      return shaderc_vertex_shader;
    case Stage::Fragment:
      return shaderc_fragment_shader;
    case Stage::Compute:
      return shaderc_compute_shader;
  }
  return shaderc_compute_shader;
}

}  // namespace

struct Compiler::Impl {
  shaderc_compiler_t compiler = nullptr;
  shaderc_compile_options_t options = nullptr;

  Impl() : compiler(shaderc_compiler_initialize()), options(shaderc_compile_options_initialize()) {
    shaderc_compile_options_set_source_language(options, shaderc_source_language_glsl);
    shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan,
                                           shaderc_env_version_vulkan_1_2);
    shaderc_compile_options_set_target_spirv(options, shaderc_spirv_version_1_5);
  }
  ~Impl() {
    shaderc_compile_options_release(options);
    shaderc_compiler_release(compiler);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
};

Compiler::Compiler() : impl_(std::make_unique<Impl>()) {}
Compiler::~Compiler() = default;
Compiler::Compiler(Compiler&&) noexcept = default;
Compiler& Compiler::operator=(Compiler&&) noexcept = default;

std::expected<std::vector<std::uint32_t>, WgslError> Compiler::compile_glsl(
    std::string_view label, std::string_view glsl, Stage stage, std::string_view entry_point) {
  const std::string name(label);
  const std::string entry(entry_point);
  shaderc_compilation_result_t result =
      shaderc_compile_into_spv(impl_->compiler, glsl.data(), glsl.size(), kind_of(stage),
                               name.c_str(), entry.c_str(), impl_->options);
  if (result == nullptr) {
    return std::unexpected(
        WgslError{WgslError::Kind::Compile, name, 0, 0, "the GLSL compiler could not start"});
  }
  if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
    std::string messages = shaderc_result_get_error_message(result);
    while (!messages.empty() && messages.back() == '\n') {
      messages.pop_back();
    }
    shaderc_result_release(result);
    return std::unexpected(WgslError{WgslError::Kind::Compile, name, 0, 0,
                                     fmt::format("the GLSL compiler refused the {} stage {}: {}",
                                                 stage_name(stage), entry, messages)});
  }
  const std::size_t bytes = shaderc_result_get_length(result);
  std::vector<std::uint32_t> words(bytes / 4);
  std::memcpy(words.data(), shaderc_result_get_bytes(result), words.size() * 4);
  shaderc_result_release(result);
  return words;
}

std::expected<std::vector<std::uint32_t>, WgslError> Compiler::compile(
    std::string_view label, const Translation& translation) {
  auto words = compile_glsl(label, translation.glsl, translation.stage, translation.entry_point);
  if (!words) {
    return words;
  }
  return wgsl_names(*words, translation.entry_point);
}

Compiler& thread_compiler() {
  thread_local Compiler compiler;
  return compiler;
}

std::expected<void, WgslError> validate_spirv(std::string_view label,
                                              std::span<const std::uint32_t> words) {
  spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_2);
  spv_const_binary_t binary{words.data(), words.size()};
  spv_diagnostic diagnostic = nullptr;
  const spv_result_t result = spvValidate(context, &binary, &diagnostic);
  std::string text;
  if (diagnostic != nullptr) {
    text = diagnostic->error != nullptr ? diagnostic->error : "";
    spvDiagnosticDestroy(diagnostic);
  }
  spvContextDestroy(context);
  if (result != SPV_SUCCESS) {
    while (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
    return std::unexpected(WgslError{WgslError::Kind::InvalidSpirv, std::string(label), 0, 0,
                                     fmt::format("the SPIR-V validator refused the module: {}",
                                                 text.empty() ? "no reason given" : text)});
  }
  return {};
}

}  // namespace ostrel::wgsl

// The compiler and the validator on words of their own: hand-written GLSL compiled with the
// same settings, GLSL the compiler refuses, words the validator refuses and words that are no
// module at all.

#include "support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::wgsl {
namespace {

constexpr std::string_view kDoubler = R"(#version 460
layout(local_size_x = 32) in;
layout(set = 0, binding = 0) buffer Values { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] *= 2u; }
)";

constexpr std::uint32_t kOpEntryPoint = 15;

TEST(Compiler, HandWrittenGlslCompilesToAValidModule) {
  auto words = thread_compiler().compile_glsl("doubler", kDoubler, Stage::Compute);
  ASSERT_TRUE(words) << words.error().message();
  EXPECT_TRUE(validate_spirv("doubler", *words));
  auto module = reflect_spirv("doubler", *words);
  ASSERT_TRUE(module) << module.error().message();
  ASSERT_EQ(module->entry_points.size(), 1u);
  EXPECT_EQ(module->entry_points[0].name, "main");
  EXPECT_EQ(module->entry_points[0].execution_model, 5u);
  EXPECT_EQ(module->entry_points[0].local_size[0], 32u);
  ASSERT_EQ(module->bindings.size(), 1u);
  EXPECT_EQ(module->bindings[0].binding, 0u);
}

TEST(Compiler, RefusedGlslNamesTheLabelStageAndTheCompilersReason) {
  auto words = thread_compiler().compile_glsl(
      "broken", "#version 460\nvoid main() { gl_Position = nowhere; }\n", Stage::Vertex);
  ASSERT_FALSE(words);
  EXPECT_EQ(words.error().kind, WgslError::Kind::Compile);
  EXPECT_EQ(words.error().label, "broken");
  EXPECT_EQ(words.error().line, 0u);
  const std::string message = words.error().message();
  EXPECT_TRUE(message.starts_with("broken: the GLSL compiler refused the vertex stage main: "))
      << message;
  EXPECT_NE(message.find("nowhere"), std::string::npos) << message;
}

TEST(Compiler, TheValidatorRefusesAnEntryPointOfNoFunction) {
  auto words = thread_compiler().compile_glsl("doubler", kDoubler, Stage::Compute);
  ASSERT_TRUE(words);
  // OpEntryPoint's second operand is the function's id: point it at an id never defined.
  bool changed = false;
  for (std::size_t at = 5; at < words->size();) {
    const std::uint32_t count = (*words)[at] >> 16;
    if (((*words)[at] & 0xFFFF) == kOpEntryPoint) {
      (*words)[at + 2] = (*words)[3] + 100;  // past the module's id bound
      changed = true;
    }
    at += count;
  }
  ASSERT_TRUE(changed);
  auto valid = validate_spirv("doubler", *words);
  ASSERT_FALSE(valid);
  EXPECT_EQ(valid.error().kind, WgslError::Kind::InvalidSpirv);
  EXPECT_TRUE(
      valid.error().message().starts_with("doubler: the SPIR-V validator refused the module: "))
      << valid.error().message();
}

TEST(Compiler, WordsThatAreNoModuleAreRefusedByTheReader) {
  auto words = thread_compiler().compile_glsl("doubler", kDoubler, Stage::Compute);
  ASSERT_TRUE(words);
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
    const char* detail;
  };
  std::vector<std::uint32_t> wrong_magic = *words;
  wrong_magic[0] = 0x12345678;
  // The first instruction claims more words than the module has.
  std::vector<std::uint32_t> cut(words->begin(), words->begin() + 6);
  cut[5] = (cut[5] & 0xFFFF) | (40u << 16);
  const Case cases[] = {
      {"too short", {0x07230203, 0}, "these words are not a SPIR-V module"},
      {"wrong magic", wrong_magic, "these words are not a SPIR-V module"},
      {"cut", cut, "the instruction at word 5 runs past the module's end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto module = reflect_spirv("reader", c.words);
    ASSERT_FALSE(module);
    EXPECT_EQ(module.error().kind, WgslError::Kind::InvalidSpirv);
    EXPECT_EQ(module.error().detail, c.detail);
  }
}

}  // namespace
}  // namespace ostrel::wgsl

#pragma once

// What the front end's tests share: a text compiled with every module checked by the SPIR-V
// validator (in every build, not only in debug ones), a text's refusal, and a module's
// declarations read back.

#include <ostrel/wgsl/spirv.hpp>
#include <ostrel/wgsl/wgsl.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::wgsl::testing {

// Every entry point of the text, compiled and validated; a failure fails the test with the
// front end's message and the translated text.
inline ShaderCode compile_valid(std::string_view label, std::string_view text,
                                const TranslateOptions& options = {}) {
  ShaderCode code;
  auto module = Module::read(label, text);
  EXPECT_TRUE(module) << module.error().message();
  if (!module) {
    return code;
  }
  code.label = std::string(label);
  code.overrides.assign(module->overrides().begin(), module->overrides().end());
  for (const EntryPoint& entry : module->entry_points()) {
    auto translation = module->translate(entry.name, options);
    EXPECT_TRUE(translation) << translation.error().message();
    if (!translation) {
      continue;
    }
    auto words = thread_compiler().compile(label, *translation);
    EXPECT_TRUE(words) << words.error().message() << "\n" << translation->glsl;
    if (!words) {
      continue;
    }
    auto valid = validate_spirv(label, *words);
    EXPECT_TRUE(valid) << valid.error().message() << "\n" << translation->glsl;
    code.entries.push_back(EntryCode{entry, std::move(*words)});
  }
  return code;
}

// The declarations of one compiled entry point.
inline SpirvModule reflect(const ShaderCode& code, std::string_view entry) {
  const EntryCode* found = code.entry(entry);
  EXPECT_NE(found, nullptr) << "no entry point " << entry;
  if (found == nullptr) {
    return {};
  }
  auto module = reflect_spirv(code.label, found->spirv);
  EXPECT_TRUE(module) << module.error().message();
  return module ? std::move(*module) : SpirvModule{};
}

// The error the checker gives the text; a text it takes fails the test.
inline WgslError refusal(std::string_view label, std::string_view text) {
  auto module = Module::read(label, text);
  EXPECT_FALSE(module) << "the text was taken:\n" << text;
  return module ? WgslError{} : module.error();
}

// One-based line and column of the first occurrence of `marker` in the text.
inline std::pair<std::uint32_t, std::uint32_t> place_of(std::string_view text,
                                                        std::string_view marker) {
  const std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string_view::npos) << "no " << marker << " in the text";
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

}  // namespace ostrel::wgsl::testing

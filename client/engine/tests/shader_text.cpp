// The renderer's whole shader texts: each builder's output compiles on the device and enables
// the binding array exactly once, on its first line, with the pieces in their order.

#include "engine_test.hpp"

#include <ostrel/engine/render/shader_text.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using renderer::kBindingArrayEnable;
namespace pieces = renderer::pieces;
namespace source = renderer::source;

struct Built {
  const char* name;
  std::function<std::string()> build;
  // The texts it is made of, in order.
  std::vector<std::string_view> parts;
};

std::vector<Built> builders() {
  const std::vector<std::string_view> gbuffer = {pieces::common, pieces::scene, pieces::materials,
                                                 pieces::face_detail, pieces::pass_gbuffer};
  auto with = [](std::vector<std::string_view> parts, std::string_view last) {
    parts.push_back(last);
    return parts;
  };
  return {
      {"gbuffer", source::gbuffer, gbuffer},
      {"cover draw", source::cover_draw, with(gbuffer, pieces::pass_cover)},
      {"shadow cast", source::shadow_cast, with(gbuffer, pieces::pass_shadow_cast)},
      {"forward", source::forward, with(gbuffer, pieces::pass_forward)},
      {"lighting",
       source::lighting,
       {pieces::common, pieces::fullscreen, pieces::materials, pieces::pass_lighting,
        pieces::pass_probes, pieces::pass_ambient}},
  };
}

std::size_t lines_starting(std::string_view text, std::string_view start) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text.substr(at, end - at).starts_with(start)) {
      ++count;
    }
    at = end + 1;
  }
  return count;
}

class ShaderText : public testing::EngineTest {};

TEST_F(ShaderText, EveryBuilderEnablesTheBindingArrayOnceOnItsFirstLine) {
  for (const Built& built : builders()) {
    const std::string text = built.build();
    EXPECT_TRUE(text.starts_with(std::string(kBindingArrayEnable) + "\n")) << built.name;
    EXPECT_EQ(lines_starting(text, "enable"), 1u) << built.name;
    // The parts follow the enable line in their order, each starting a line of its own.
    std::size_t at = kBindingArrayEnable.size();
    for (const std::string_view part : built.parts) {
      ASSERT_FALSE(part.empty()) << built.name;
      const std::size_t found = text.find(part, at);
      ASSERT_NE(found, std::string::npos) << built.name;
      EXPECT_EQ(text[found - 1], '\n') << built.name;
      at = found + part.size();
    }
    EXPECT_EQ(at, text.size()) << built.name << ": nothing follows the last part";
  }
}

TEST_F(ShaderText, NoPieceEnablesAnythingOfItsOwn) {
  for (const std::string_view piece :
       {pieces::common, pieces::fullscreen, pieces::materials, pieces::scene, pieces::face_detail,
        pieces::pass_gbuffer, pieces::pass_cover, pieces::pass_shadow_cast, pieces::pass_forward,
        pieces::pass_lighting, pieces::pass_probes, pieces::pass_ambient}) {
    EXPECT_EQ(lines_starting(piece, "enable"), 0u);
  }
}

TEST_F(ShaderText, EveryBuilderCompilesOnTheDevice) {
  for (const Built& built : builders()) {
    const auto module = gpu().shader(built.name, built.build());
    EXPECT_TRUE(module.has_value()) << built.name << ": " << module.error().display();
  }
}

}  // namespace
}  // namespace ostrel::engine

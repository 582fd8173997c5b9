// The renderer built with its pipelines on eight threads of the job pool: the same pipelines,
// waited for in the same order, and the same buffers as a build on the calling thread.

#include "store_test.hpp"

#include <ostrel/engine/render/renderer.hpp>
#include <ostrel/engine/store/materials.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

class PooledRenderer : public testing::StoreTest {};

std::vector<std::string> labels_of(const Renderer& renderer) {
  std::vector<std::string> out;
  for (const gpu::RenderPipeline& pipeline : renderer.pipelines().render) {
    out.push_back(pipeline.label());
  }
  for (const gpu::ComputePipeline& pipeline : renderer.pipelines().compute) {
    out.push_back(pipeline.label());
  }
  for (const gpu::Buffer& buffer : renderer.buffers()) {
    out.push_back(buffer.label() + " " + std::to_string(buffer.size()));
  }
  return out;
}

TEST_F(PooledRenderer, EightThreadsMakeWhatOneThreadMakes) {
  Scene scene = make();
  auto materials = MaterialTable::create(gpu());
  ASSERT_TRUE(materials.has_value()) << materials.error().display();
  std::vector<std::vector<std::string>> made;
  for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
    auto renderer =
        Renderer::create(gpu(), scene, *materials, gpu::TextureFormat::Rgba8UnormSrgb, {threads});
    ASSERT_TRUE(renderer.has_value()) << renderer.error().display();
    EXPECT_EQ(renderer->pipelines().labels.size(), 58u);
    made.push_back(labels_of(*renderer));
  }
  EXPECT_EQ(made[0], made[1]);
  EXPECT_EQ(made[0].size(), 58u + kRendererBuffers);
}

}  // namespace
}  // namespace ostrel::engine

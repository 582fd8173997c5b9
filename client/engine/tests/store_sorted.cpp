// The two lists sorted on the processor: see-through parts back to front, and the solid parts
// of faded instances grouped by the geometry they share.

#include "store_test.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::engine {
namespace {

using testing::placed;
using testing::StoreTest;
using testing::triangles;

const View kEverywhere{{0, 0, 0}, {}, {}, glm::mat4(1.0f), 1.0f};

// A mesh with no geometry: its parts' draws matter, not its triangles.
MeshData around_origin() {
  MeshData data;
  data.sphere = {{0, 0, 0}, 1};
  data.submeshes = {{std::nullopt, 0, 3, 0, Sides::One},
                    {std::nullopt, 3, 6, 0, Sides::One},
                    {std::nullopt, 9, 3, 0, Sides::One}};
  return data;
}

TEST_F(StoreTest, SeeThroughPartsAreListedFarthestFirstAndTiesInIndexOrder) {
  Scene scene = make();
  const std::optional<DrawMaterial> glass[] = {DrawMaterial{20, PipelineKind::Translucent},
                                               DrawMaterial{21, PipelineKind::OneSided},
                                               DrawMaterial{22, PipelineKind::Ice}};
  const MeshId mesh = add(scene, around_origin(), glass);
  scene.raise_degrade_mode(mesh, 3);
  const std::uint32_t near_a = *scene.add_instance(placed(mesh, {0, 10, 0}));
  const std::uint32_t farthest = *scene.add_instance(placed(mesh, {0, -30, 0}));
  const std::uint32_t near_b = *scene.add_instance(placed(mesh, {10, 0, 0}));
  const std::uint32_t middle = *scene.add_dynamic(placed(mesh, {0, 0, 20}));
  // Behind the view, and a solid mesh: neither is listed.
  ASSERT_TRUE(scene.add_instance(placed(mesh, {0, 0, -50})));
  const std::optional<DrawMaterial> stone[] = {DrawMaterial{1, PipelineKind::OneSided}};
  ASSERT_TRUE(scene.add_instance(placed(add(scene, triangles(1), stone), {0, 40, 0})));
  upload(scene);
  // Everything below z = -40 is behind a plane.
  const glm::vec4 planes[] = {{0, 0, 1, 40}};
  const View view{{0, 0, 0}, planes, {}, glm::mat4(1.0f), 1.0f};

  const std::uint32_t word = 3u << 24;
  std::vector<TranslucentDraw> expected;
  for (const auto& [index, distance] : std::vector<std::pair<std::uint32_t, float>>{
           {farthest, 30}, {middle, 20}, {near_a, 10}, {near_b, 10}}) {
    expected.push_back({{0, 3, 20 | word, PipelineKind::Translucent}, index, distance});
    expected.push_back({{9, 3, 22 | word, PipelineKind::Ice}, index, distance});
  }
  EXPECT_EQ(scene.sorted_translucent(view), expected);
}

TEST_F(StoreTest, TheSeeThroughListStopsAfterTheInstanceThatFillsIt) {
  PoolCounts counts = testing::small_counts();
  counts.instances = 256;
  Scene scene = make(counts);
  // 100 see-through parts a mesh: the 164th instance takes the list past 16383.
  MeshData data;
  data.sphere = {{0, 0, 0}, 1};
  std::vector<std::optional<DrawMaterial>> parts;
  for (std::uint32_t i = 0; i < 100; ++i) {
    data.submeshes.push_back({std::nullopt, i * 3, 3, 0, Sides::One});
    parts.push_back(DrawMaterial{i, PipelineKind::Additive});
  }
  const MeshId mesh = add(scene, data, parts);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(scene.add_instance(placed(mesh, {0, 1000.0f - static_cast<float>(i), 0})));
  }
  const auto listed = scene.sorted_translucent(kEverywhere);
  ASSERT_EQ(listed.size(), 16384u);
  EXPECT_EQ(listed.front().instance, 0u);
  EXPECT_EQ(listed.back().instance, 163u);
  EXPECT_EQ(listed.back().draw.material, 83u | (1u << 24));
}

TEST_F(StoreTest, FadedInstancesListTheirSolidPartsByKindAndGeometry) {
  Scene scene = make();
  const std::optional<DrawMaterial> mixed[] = {DrawMaterial{30, PipelineKind::TwoSided},
                                               DrawMaterial{31, PipelineKind::OneSided},
                                               DrawMaterial{32, PipelineKind::Translucent}};
  const MeshId first = add(scene, around_origin(), mixed);  // indices from 0
  const std::optional<DrawMaterial> plain[] = {DrawMaterial{33, PipelineKind::OneSided}};
  MeshData small;
  small.sphere = {{0, 0, 0}, 1};
  small.submeshes = {{std::nullopt, 0, 6, 0, Sides::One}};
  const MeshId second = add(scene, small, plain);  // indices from 0 too: no geometry
  scene.raise_degrade_mode(second, 2);

  Instance faded_first = placed(first, {0, 5, 0});
  faded_first.cell = scene::faded(0, 0.5f);
  const std::uint32_t a = *scene.add_instance(faded_first);
  Instance faded_second = placed(second, {0, 6, 0});
  faded_second.cell = scene::faded(0, 0.25f);
  const std::uint32_t b = *scene.add_instance(faded_second);
  const std::uint32_t c = *scene.add_dynamic(faded_first);
  const std::uint32_t unfaded = *scene.add_instance(placed(first, {0, 7, 0}));
  const std::uint32_t later = *scene.add_instance(placed(first, {0, 8, 0}));
  scene.set_cell(later, scene::faded(0, 1.0f));
  scene.set_cell(unfaded, 0);

  const std::uint32_t one = 1u << 24;
  // Sorted by kind, then first index, then count; equal keys in index order (b's part starts
  // at 0 with 6 indices, before the first mesh's part at 3).
  const std::vector<FadedDraw> expected = {
      {b, {0, 6, 33 | (2u << 24), PipelineKind::OneSided}},
      {a, {3, 6, 31 | one, PipelineKind::OneSided}},
      {later, {3, 6, 31 | one, PipelineKind::OneSided}},
      {c, {3, 6, 31 | one, PipelineKind::OneSided}},
      {a, {0, 3, 30 | one, PipelineKind::TwoSided}},
      {later, {0, 3, 30 | one, PipelineKind::TwoSided}},
      {c, {0, 3, 30 | one, PipelineKind::TwoSided}},
  };
  EXPECT_EQ(scene.sorted_faded(kEverywhere, 100), expected);
  EXPECT_EQ(scene.sorted_faded(kEverywhere, 3),
            std::vector<FadedDraw>(expected.begin(), expected.begin() + 3));
  EXPECT_TRUE(scene.sorted_faded(kEverywhere, 0).empty());
}

}  // namespace
}  // namespace ostrel::engine

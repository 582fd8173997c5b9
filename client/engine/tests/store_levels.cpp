// Level-of-detail chains: the chain itself, the sphere around it, and the level an instance is
// drawn at in a view (the processor's twin of the cull's choice).

#include "store_test.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace ostrel::engine {
namespace {

using testing::placed;
using testing::StoreTest;

// A mesh with no geometry and the given sphere.
MeshData sphere_only(glm::vec3 centre, float radius) {
  MeshData data;
  data.sphere = {centre, radius};
  return data;
}

MeshId add_sphere(Scene& scene, gpu::Queue& queue, glm::vec3 centre = {0, 0, 0},
                  float radius = 1.0f) {
  return scene.add_mesh(queue, sphere_only(centre, radius), MeshDraws::none()).value_or(LOD_NONE);
}

TEST_F(StoreTest, TheLevelChainStopsAtARepeatAtNothingAndAtNineIds) {
  Scene scene = make();
  std::vector<MeshId> ids;
  for (int i = 0; i < 12; ++i) {
    ids.push_back(add_sphere(scene, queue()));
  }
  // a → b → a
  scene.link_level(ids[0], ids[1], 10);
  scene.link_level(ids[1], ids[0], 20);
  EXPECT_EQ(scene.lod_chain(ids[0]), (std::vector<MeshId>{ids[0], ids[1]}));
  // 2 → 3 → … → 11: ten ids, of which the chain holds nine.
  for (int i = 2; i < 11; ++i) {
    scene.link_level(ids[i], ids[i + 1], 10.0f * static_cast<float>(i));
  }
  const std::vector<MeshId> long_chain(ids.begin() + 2, ids.begin() + 11);
  EXPECT_EQ(scene.lod_chain(ids[2]), long_chain);
  // A link to nothing ends the chain before it; a link outside the table is its last member.
  const MeshId lone = add_sphere(scene, queue());
  const MeshId outside = add_sphere(scene, queue());
  scene.link_level(lone, LOD_NOTHING, 5);
  scene.link_level(outside, 200, 5);
  EXPECT_EQ(scene.lod_chain(lone), (std::vector<MeshId>{lone}));
  EXPECT_EQ(scene.lod_chain(outside), (std::vector<MeshId>{outside, 200}));
  EXPECT_EQ(scene.lod_chain(300), (std::vector<MeshId>{300}));
  // A mesh is never linked to itself, and a linked one keeps its link.
  scene.link_level(lone, ids[3], 7);
  EXPECT_EQ(scene.meshes()[lone].lod_next, LOD_NOTHING);
  const MeshId self = add_sphere(scene, queue());
  scene.link_level(self, self, 7);
  EXPECT_EQ(scene.meshes()[self].lod_next, LOD_NONE);
}

TEST_F(StoreTest, TheChainSphereEnclosesEveryLevel) {
  struct Case {
    const char* what;
    Sphere near;
    Sphere far;
    Sphere chain;
  };
  const std::vector<Case> cases = {
      {"the coarser level inside", {{0, 0, 0}, 5}, {{1, 0, 0}, 2}, {{0, 0, 0}, 5}},
      {"the coarser level around it", {{1, 0, 0}, 1}, {{0, 0, 0}, 4}, {{0, 0, 0}, 4}},
      // d = 3, R = (1 + 3 + 1) / 2 = 2.5, the centre moved 1.5 / 3 of the way.
      {"side by side", {{0, 0, 0}, 1}, {{3, 0, 0}, 1}, {{1.5f, 0, 0}, 2.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene = make();
    const MeshId near = add_sphere(scene, queue(), c.near.centre, c.near.radius);
    const MeshId far = add_sphere(scene, queue(), c.far.centre, c.far.radius);
    scene.link_level(near, far, 50);
    EXPECT_EQ(scene.chain_sphere(near), c.chain);
    EXPECT_EQ(scene.chain_sphere(far), c.far);
  }
  Scene scene = make();
  EXPECT_EQ(scene.chain_sphere(3), (Sphere{}));
}

TEST_F(StoreTest, TheDrawnLevelFollowsTheCullsChoice) {
  Scene scene = make();
  // `fading` draws nothing past 100; `near` turns into `far` at 50.
  const MeshId fading = add_sphere(scene, queue());
  scene.link_level(fading, LOD_NOTHING, 100);
  const MeshId near = add_sphere(scene, queue());
  const MeshId far = add_sphere(scene, queue());
  scene.link_level(near, far, 50);

  const auto add = [&](Instance instance) { return *scene.add_instance(instance); };
  const std::uint32_t at_150 = add(placed(fading, {0, 150, 0}));
  const std::uint32_t at_99 = add(placed(fading, {0, 99, 0}));
  Instance tall = placed(fading, {0, 150, 0});
  tall.transform[2] = {0, 0, 2};
  const std::uint32_t tall_at_150 = add(tall);
  Instance wide = placed(fading, {0, 0, -2.5f});
  wide.transform[0] = {3, 0, 0};
  const std::uint32_t wide_below = add(wide);
  const std::uint32_t below = add(placed(fading, {0, 0, -2.5f}));
  Instance in_room = placed(fading, {0, 10, 0});
  in_room.cell = 1;
  const std::uint32_t in_unseen_room = add(in_room);
  in_room.cell = 9;
  const std::uint32_t in_unlisted_room = add(in_room);
  const std::uint32_t left = add(placed(fading, {-5, 0, 0}));
  const std::uint32_t right = add(placed(fading, {0.5f, 0, 0}));
  const std::uint32_t near_at_60 = add(placed(near, {60, 0, 0}));
  const std::uint32_t near_at_40 = add(placed(near, {40, 0, 0}));

  const glm::vec4 whole{-1, -1, 1, 1};
  const glm::vec4 rects[] = {whole, {0.5f, 0, 0.5f, 1}, {0, -1, 1, 1}};
  const glm::vec4 above[] = {{0, 0, 1, 0}};
  // With an identity view-projection, clip space is the world: rectangle 2 is x ≥ 0.
  const auto view = [&](std::span<const glm::vec4> planes, float scale = 1.0f) {
    return View{{0, 0, 0}, planes, rects, glm::mat4(1.0f), scale};
  };
  Instance right_half = placed(fading, {0.5f, 0, 0});
  right_half.cell = 2;
  const std::uint32_t seen_right = add(right_half);
  right_half.transform[3] = {-5, 0, 0};
  const std::uint32_t hidden_left = add(right_half);
  const std::uint32_t removed = add(placed(fading, {0, 1, 0}));
  scene.remove_instance(removed);

  struct Case {
    const char* what;
    std::uint32_t instance;
    View view;
    std::optional<DrawnLevel> drawn;
  };
  const std::vector<Case> cases = {
      {"past a switch to nothing", at_150, view({}), std::nullopt},
      {"short of it", at_99, view({}), DrawnLevel{99, fading}},
      {"a degrade scale of 2 takes it past", at_99, view({}, 2.0f), std::nullopt},
      {"twice as tall: half the degrade distance", tall_at_150, view({}), DrawnLevel{150, fading}},
      {"culled by the widest axis's radius only", wide_below, view(above),
       DrawnLevel{2.5f, fading}},
      {"culled by a plane", below, view(above), std::nullopt},
      {"in a room not seen", in_unseen_room, view({}), std::nullopt},
      {"in a room past the rectangles: the whole screen", in_unlisted_room, view({}),
       DrawnLevel{10, fading}},
      {"inside its room's rectangle", seen_right, view({}), DrawnLevel{0.5f, fading}},
      {"outside its room's rectangle", hidden_left, view({}), std::nullopt},
      {"outdoors, anywhere", left, view({}), DrawnLevel{5, fading}},
      {"outdoors, near", right, view({}), DrawnLevel{0.5f, fading}},
      {"past a switch to a coarser mesh", near_at_60, view({}), DrawnLevel{60, far}},
      {"short of it", near_at_40, view({}), DrawnLevel{40, near}},
      {"an emptied slot", removed, view({}), std::nullopt},
      {"past the slots", 40, view({}), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scene.drawn_level(c.instance, c.view), c.drawn) << c.what;
  }
}

TEST_F(StoreTest, TheDrawnLevelStopsAtALevelOutsideTheTable) {
  Scene scene = make();
  const MeshId mesh = add_sphere(scene, queue());
  scene.link_level(mesh, 17, 10);
  const std::uint32_t index = *scene.add_instance(placed(mesh, {0, 20, 0}));
  const std::uint32_t nowhere = *scene.add_instance(placed(23, {0, 20, 0}));
  const View view{{0, 0, 0}, {}, {}, glm::mat4(1.0f), 1.0f};
  EXPECT_EQ(scene.drawn_level(index, view), (DrawnLevel{20, 17}));
  EXPECT_EQ(scene.drawn_level(nowhere, view), std::nullopt);
}

TEST_F(StoreTest, TheDistanceIsFromTheInstanceMeshsOwnCentre) {
  Scene scene = make();
  const MeshId near = add_sphere(scene, queue(), {0, 0, 4}, 1);
  const MeshId far = add_sphere(scene, queue(), {0, 0, -40}, 1);
  scene.link_level(near, far, 1000);
  Instance instance = placed(near, {3, 0, 0});
  const std::uint32_t index = *scene.add_instance(instance);
  // From (3, 0, 4), whatever the chain's sphere.
  const auto drawn = scene.drawn_level(index, View{{0, 0, 0}, {}, {}, glm::mat4(1.0f), 1.0f});
  ASSERT_TRUE(drawn.has_value());
  EXPECT_EQ(drawn->distance, 5.0f);
}

}  // namespace
}  // namespace ostrel::engine

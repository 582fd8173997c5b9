// Object parts and degrade chains read from a data set written by the test.

#include <ostrel/engine/store/asset/object.hpp>

#include "store_files.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

namespace ostrel::engine {
namespace {

using testing::Payload;

constexpr std::uint32_t kA = 0x01000001;
constexpr std::uint32_t kB = 0x01000002;
constexpr std::uint32_t kGone = 0x01000003;    // its near level is nothing
constexpr std::uint32_t kFlat = 0x01000004;    // every ideal distance 0
constexpr std::uint32_t kHuge = 0x01000005;    // an ideal distance of 3.0e38
constexpr std::uint32_t kRepeat = 0x01000006;  // the same mesh twice in a row
constexpr std::uint32_t kBroken = 0x01000007;  // its table does not decode
constexpr std::uint32_t kTableA = 0x11000001;
constexpr std::uint32_t kTableGone = 0x11000002;
constexpr std::uint32_t kTableFlat = 0x11000003;
constexpr std::uint32_t kTableHuge = 0x11000004;
constexpr std::uint32_t kTableRepeat = 0x11000005;
constexpr std::uint32_t kTableBroken = 0x11000006;
constexpr std::uint32_t kSetup101 = 0x02000001;
constexpr std::uint32_t kSetup0 = 0x02000002;
constexpr std::uint32_t kSetupBare = 0x02000003;

// A mesh without vertices or polygons, with a degrade table or not.
std::vector<std::uint8_t> gfxobj(std::uint32_t id, std::optional<std::uint32_t> table) {
  Payload p;
  p.u32(id).u32(table ? 0x8 : 0x0).compressed(0);
  p.u32(1).u32(0);    // vertex type, no vertices
  p.f32s({0, 0, 0});  // sort centre
  if (table) {
    p.u32(*table);
  }
  return p.bytes;
}

struct Entry {
  std::uint32_t mesh;
  std::int32_t mode;
  float ideal;
};

std::vector<std::uint8_t> degrade_table(std::uint32_t id, const std::vector<Entry>& entries) {
  Payload p;
  p.u32(id).u32(static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    p.u32(e.mesh).i32(e.mode).f32s({0.0f, e.ideal, e.ideal + 10.0f});
  }
  return p.bytes;
}

struct FrameRow {
  float ox, oy, oz, w, x, y, z;
};

std::vector<std::uint8_t> setup(
    std::uint32_t id, const std::vector<std::uint32_t>& parts,
    const std::vector<std::array<float, 3>>& scales,
    const std::vector<std::pair<std::uint32_t, std::vector<FrameRow>>>& placements) {
  Payload p;
  p.u32(id).u32(scales.empty() ? 0 : 0x2).u32(static_cast<std::uint32_t>(parts.size()));
  for (const std::uint32_t part : parts) {
    p.u32(part);
  }
  for (const auto& scale : scales) {
    p.f32s({scale[0], scale[1], scale[2]});
  }
  p.u32(0).u32(0);  // holding locations, connection points
  p.u32(static_cast<std::uint32_t>(placements.size()));
  for (const auto& [key, frames] : placements) {
    p.u32(key);
    for (const FrameRow& f : frames) {
      p.frame(f.ox, f.oy, f.oz, f.w, f.x, f.y, f.z);
    }
    p.u32(0);  // hooks
  }
  p.u32(0).u32(0);  // cylinder spheres, spheres
  p.f32s({1, 1, 0, 0}).f32s({0, 0, 0, 1}).f32s({0, 0, 0, 1});
  p.u32(0);  // lights
  p.zeros(20);
  return p.bytes;
}

class ObjectParts : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Records records;
    records[kA] = gfxobj(kA, kTableA);
    records[kB] = gfxobj(kB, std::nullopt);
    records[kGone] = gfxobj(kGone, kTableGone);
    records[kFlat] = gfxobj(kFlat, kTableFlat);
    records[kHuge] = gfxobj(kHuge, kTableHuge);
    records[kRepeat] = gfxobj(kRepeat, kTableRepeat);
    records[kBroken] = gfxobj(kBroken, kTableBroken);
    records[kTableA] = degrade_table(kTableA, {{kA, 1, 0}, {kA, 2, 20}, {kB, 3, 60}, {0, 4, 200}});
    records[kTableGone] = degrade_table(kTableGone, {{0, 1, 5}});
    records[kTableFlat] = degrade_table(kTableFlat, {{kA, 1, 0}, {kB, 5, 0}});
    records[kTableHuge] =
        degrade_table(kTableHuge, {{kA, -2, 10}, {kB, -7, 3.0e38f}, {kA, 1, 3.0e38f}});
    records[kTableRepeat] = degrade_table(kTableRepeat, {{kA, 1, 10}, {kA, 1, 30}, {kB, 1, 40}});
    records[kTableBroken] = {1, 2, 3};
    const FrameRow shifted{1, 2, 3, 1, 0, 0, 0};
    const FrameRow turned{0, 0, 0, std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};
    const FrameRow zero{4, 5, 6, 0, 0, 0, 0};
    records[kSetup101] = setup(kSetup101, {kA, kB, kGone}, {{1, 1, 1}, {2, 3, 4}, {1, 1, 1}},
                               {{0, {zero, zero, zero}}, {101, {shifted, turned, shifted}}});
    records[kSetup0] = setup(kSetup0, {kB, kA}, {}, {{0, {zero, shifted}}, {7, {turned, turned}}});
    records[kSetupBare] = setup(kSetupBare, {kB}, {{2, 2, 2}}, {});
    store_ = files_.modern(records);
    ASSERT_NE(store_, nullptr);
  }

  testing::StoreFiles files_;
  std::shared_ptr<const dat::RetailDatStore> store_;
};

void expect_near(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_LT(glm::distance(a, b), 1e-6f) << a.x << " " << a.y << " " << a.z;
}

TEST_F(ObjectParts, TheWorkedChainSwitchesToBAt70AndToNothingAt110) {
  EXPECT_EQ(near_mesh(*store_, kA), kA);
  EXPECT_EQ(near_mode(*store_, kA), 2u);
  EXPECT_EQ(degrade_chain(*store_, kA),
            (std::vector<DegradeLevel>{{true, kB, 70.0f, 3}, {false, 0, 110.0f, 4}}));
}

TEST_F(ObjectParts, MeshesWithoutATableOrWithABrokenOneAreTheirOwnNearMesh) {
  for (const std::uint32_t id : {kB, kBroken}) {
    EXPECT_EQ(near_mesh(*store_, id), id);
    EXPECT_EQ(near_mode(*store_, id), 1u);
    EXPECT_TRUE(degrade_chain(*store_, id).empty());
  }
  // A record that is not there: itself, mode 1, no chain.
  EXPECT_EQ(near_mesh(*store_, 0x01000099), 0x01000099u);
  EXPECT_TRUE(degrade_chain(*store_, 0x01000099).empty());
  EXPECT_EQ(near_mesh(*store_, kGone), std::nullopt);
}

TEST_F(ObjectParts, ChainsEndAtFlatTablesHugeDistancesAndSkipRepeats) {
  // Every ideal distance 0: the near level is the last entry, nothing after it.
  EXPECT_EQ(near_mesh(*store_, kFlat), kB);
  EXPECT_EQ(near_mode(*store_, kFlat), 5u);
  EXPECT_TRUE(degrade_chain(*store_, kFlat).empty());
  // 3.0e38 ends the chain at the entry after it; negative modes count as 1.
  EXPECT_EQ(near_mode(*store_, kHuge), 1u);
  EXPECT_EQ(degrade_chain(*store_, kHuge), (std::vector<DegradeLevel>{{true, kB, 60.0f, 1}}));
  // The same mesh again is passed over, its ideal distance carried to the next.
  EXPECT_EQ(degrade_chain(*store_, kRepeat), (std::vector<DegradeLevel>{{true, kB, 80.0f, 1}}));
}

TEST_F(ObjectParts, FramesBecomeRotationsAndZeroQuaternionsTheIdentity) {
  const Affine zero = frame_affine({{4, 5, 6}, {0, 0, 0, 0}});
  EXPECT_EQ(zero, (Affine{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 6}}));
  // Not normalised: the length is divided out.
  EXPECT_EQ(frame_affine({{0, 0, 0}, {2, 0, 0, 0}}), Affine{});
  // A quarter turn about z takes x to y.
  const float h = std::sqrt(0.5f);
  const Affine turned = frame_affine({{0, 0, 0}, {h, 0, 0, h}});
  expect_near(turned.x, {0, 1, 0});
  expect_near(turned.y, {-1, 0, 0});
  expect_near(turned.z, {0, 0, 1});
  const Affine scaled = object_affine({{1, 1, 1}, {h, 0, 0, h}}, 2.0f);
  expect_near(scaled.x, {0, 2, 0});
  expect_near(scaled.z, {0, 0, 2});
  EXPECT_EQ(scaled.translation, glm::vec3(1, 1, 1));
}

TEST_F(ObjectParts, SetupsPlacePartsWithPlacement101ElseZero) {
  // 101 over 0; the third part's near level is nothing, so it is dropped.
  const std::vector<Part> parts = object_parts(*store_, kSetup101);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].gfxobj, kA);
  EXPECT_EQ(parts[0].transform, (Affine{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}}));
  EXPECT_EQ(parts[1].gfxobj, kB);
  expect_near(parts[1].transform.x, {0, 2, 0});
  expect_near(parts[1].transform.y, {-3, 0, 0});
  expect_near(parts[1].transform.z, {0, 0, 4});

  // Placement 0 when 101 is missing; its zero quaternion is the identity.
  const std::vector<Part> fallback = object_parts(*store_, kSetup0);
  ASSERT_EQ(fallback.size(), 2u);
  EXPECT_EQ(fallback[0].transform, (Affine{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 6}}));
  EXPECT_EQ(fallback[1].gfxobj, kA);
  EXPECT_EQ(fallback[1].transform.translation, glm::vec3(1, 2, 3));

  // No placement: the identity with the default scale.
  const std::vector<Part> bare = object_parts(*store_, kSetupBare);
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].transform, (Affine{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 0}}));

  // A GfxObj is one part; other kinds and missing records none.
  EXPECT_EQ(object_parts(*store_, kB), (std::vector<Part>{{Affine{}, kB}}));
  EXPECT_TRUE(object_parts(*store_, kGone).empty());
  EXPECT_TRUE(object_parts(*store_, 0x08000001).empty());
  EXPECT_TRUE(object_parts(*store_, 0x02000099).empty());
}

TEST_F(ObjectParts, APartPastItsPlacementsFramesKeepsTheIdentityAndItsScale) {
  assets::Setup three;
  three.parts = {primitives::DataId{kA}, primitives::DataId{kB}, primitives::DataId{kB}};
  three.default_scale = std::vector<primitives::Vec3>{{1, 1, 1}, {1, 1, 1}, {5, 6, 7}};
  assets::Placement placement;
  placement.frames = {primitives::Frame{{1, 0, 0}, {1, 0, 0, 0}},
                      primitives::Frame{{0, 1, 0}, {1, 0, 0, 0}}};
  three.placement_frames[101] = placement;
  const std::vector<Part> parts = setup_parts(*store_, three);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[1].transform.translation, glm::vec3(0, 1, 0));
  EXPECT_EQ(parts[2].transform, (Affine{{5, 0, 0}, {0, 6, 0}, {0, 0, 7}, {0, 0, 0}}));
}

}  // namespace
}  // namespace ostrel::engine

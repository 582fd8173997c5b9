#include <ostrel/object-identity/shapes.hpp>

#include "era_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace ostrel::object_identity::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

primitives::Quat turn_about_z(double degrees) {
  const double half = degrees * std::numbers::pi / 360.0;
  return primitives::Quat{static_cast<float>(std::cos(half)), 0, 0,
                          static_cast<float>(std::sin(half))};
}

TEST(MeshEquality, PositionsAndDrawingAreJudgedApart) {
  const auto base = mesh_at(0x01000001, cube());
  struct Case {
    const char* name;
    void (*change)(assets::GfxObj&);
    MeshEquality expected;
  };
  const Case cases[] = {
      {"identical", [](assets::GfxObj&) {}, {true, true}},
      {"texture coordinates",
       [](assets::GfxObj& m) { m.vertex_array.vertices[2].uvs[0].first = 0.25F; },
       {true, false}},
      {"normal", [](assets::GfxObj& m) { m.vertex_array.vertices[0].normal.x = 1; }, {true, false}},
      {"vertex id", [](assets::GfxObj& m) { m.vertex_array.vertices[4].id = 40; }, {true, false}},
      {"stippling", [](assets::GfxObj& m) { m.polygons[0].stippling = 1; }, {true, false}},
      {"polygon count",
       [](assets::GfxObj& m) { m.polygons.push_back(m.polygons[0]); },
       {true, false}},
      {"one position",
       [](assets::GfxObj& m) { m.vertex_array.vertices[7].position.z = 1.5F; },
       {false, false}},
      {"vertex count",
       [](assets::GfxObj& m) { m.vertex_array.vertices.pop_back(); },
       {false, false}},
      {"surfaces and sort centre",
       [](assets::GfxObj& m) {
         m.surfaces = {DataId{0x08000009}};
         m.sort_center = Vec3{1, 1, 1};
         m.did_degrade = DataId{0x11000001};
       },
       {true, true}},
      {"negative zero",
       [](assets::GfxObj& m) { m.vertex_array.vertices[0].position = Vec3{-0.0F, -0.0F, -0.0F}; },
       {true, true}},
  };
  for (const auto& c : cases) {
    auto other = base;
    c.change(other);
    EXPECT_EQ(mesh_equality(base, other), c.expected) << c.name;
  }
  auto with_nan = base;
  with_nan.vertex_array.vertices[1].position.y = kNaN;
  EXPECT_EQ(mesh_equality(with_nan, with_nan), (MeshEquality{false, false}));
  const auto empty = mesh_at(0x01000002, {});
  EXPECT_EQ(mesh_equality(empty, empty), (MeshEquality{true, true}));
}

TEST(VertexBox, SpansThePositionsAndIsNoneWithoutVertices) {
  const auto mesh = mesh_at(0x01000001, {{1, -2, 3}, {-4, 5, 0.5F}, {kNaN, 0, 9}});
  EXPECT_EQ(vertex_box(mesh), (Box{{-4, -2, 0.5F}, {1, 5, 9}}));
  EXPECT_EQ(vertex_box(mesh_at(0x01000002, {})), std::nullopt);
}

TEST(BoxMeasure, ShiftsCountAgainstTheLargerExtentWithAFloor) {
  const Box unit{{0, 0, 0}, {2, 2, 2}};
  EXPECT_EQ(box_measure(unit, unit), 0.0F);
  // A corner moved by half a unit along x on a box two units wide.
  EXPECT_EQ(box_measure(unit, Box{{0.5F, 0, 0}, {2, 2, 2}}), 0.5F / 2.0F);
  // The larger extent counts: the other box is four wide.
  EXPECT_EQ(box_measure(unit, Box{{0, 0, 0}, {4, 2, 2}}), 2.0F / 4.0F);
  // Flat on z in both: measured against the floor.
  const Box flat{{0, 0, 1}, {2, 2, 1}};
  EXPECT_EQ(box_measure(flat, Box{{0, 0, 1.01F}, {2, 2, 1.01F}}), std::fabs(1.0F - 1.01F) / 0.05F);
  EXPECT_NEAR(box_measure(flat, Box{{0, 0, 1.01F}, {2, 2, 1.01F}}), 0.2F, 1e-4F);
  // A NaN quotient is passed over.
  EXPECT_EQ(box_measure(unit, Box{{kNaN, 0, 0}, {2, 2, 2.5F}}), 0.5F / 2.5F);
}

class SetupBoxTest : public ::testing::Test {
 protected:
  std::shared_ptr<const dat::DatFile> file_with(const Records& extra = {}) {
    Records records{{0x01000001, gfxobj_bytes(ContainerEra::Modern, mesh_at(0x01000001, cube()))},
                    {0x01000002, gfxobj_bytes(ContainerEra::Modern, mesh_at(0x01000002, {}))}};
    records.insert(extra.begin(), extra.end());
    return files_.open(ContainerEra::Modern, records);
  }
  Containers files_;
};

TEST_F(SetupBoxTest, RestsOnPlacement101ThenPlacement0ThenTheIdentity) {
  const auto file = file_with();
  const auto both = setup_of(0x02000001, {0x01000001},
                             {{0, {frame_at({10, 0, 0})}}, {101, {frame_at({5, 0, 0})}}});
  EXPECT_EQ(setup_box(*file, both), (Box{{5, 0, 0}, {6, 1, 1}}));
  const auto only_default = setup_of(0x02000001, {0x01000001}, {{0, {frame_at({10, 0, 0})}}});
  EXPECT_EQ(setup_box(*file, only_default), (Box{{10, 0, 0}, {11, 1, 1}}));
  const auto neither = setup_of(0x02000001, {0x01000001}, {{3, {frame_at({10, 0, 0})}}});
  EXPECT_EQ(setup_box(*file, neither), (Box{{0, 0, 0}, {1, 1, 1}}));
}

TEST_F(SetupBoxTest, CarriesEveryCornerThroughThePartsFrame) {
  const auto file = file_with();
  // Half a turn about z takes (x, y, z) to (-x, -y, z).
  const auto turned = setup_of(0x02000001, {0x01000001},
                               {{101, {frame_at({0, 0, 2}, primitives::Quat{0, 0, 0, 1})}}});
  EXPECT_EQ(setup_box(*file, turned), (Box{{-1, -1, 2}, {0, 0, 3}}));
}

TEST_F(SetupBoxTest, PartsPastTheFrameListRestAtTheIdentityAndEmptyPartsAreSkipped) {
  const auto file = file_with();
  // Three parts, one frame: the second cube sits at the origin; the empty mesh and a part
  // that does not read add nothing.
  const auto setup = setup_of(0x02000001, {0x01000001, 0x01000002, 0x01000009, 0x01000001},
                              {{101, {frame_at({4, 4, 4})}}});
  EXPECT_EQ(setup_box(*file, setup), (Box{{0, 0, 0}, {5, 5, 5}}));
  const auto hollow = setup_of(0x02000002, {0x01000002, 0x01000009});
  EXPECT_EQ(setup_box(*file, hollow), std::nullopt);
}

TEST(RemodelParts, ComparesTheOtherErasPartsFramesWithinTheTolerances) {
  const auto world = setup_of(0x02000001, {1, 2, 3, 4, 5},
                              {{101,
                                {frame_at({0, 0, 0}), frame_at({1, 0, 0}), frame_at({0, 2, 0}),
                                 frame_at({9, 9, 9}), frame_at({8, 8, 8})}}});
  // Only the first three frames count; the other era's own part ids come back. The first
  // part moved by exactly the tolerance still counts.
  const auto other = setup_of(
      0x02000001, {11, 12, 13},
      {{0,
        {frame_at({0.1F, 0, 0}), frame_at({1, 0.05F, 0}), frame_at({0, 2, 0}, turn_about_z(9))}}});
  EXPECT_EQ(remodel_parts(world, other), (std::vector<DataId>{DataId{11}, DataId{12}, DataId{13}}));

  auto moved = other;
  moved.placement_frames[0].frames[1].origin.x = 1.11F;
  EXPECT_EQ(remodel_parts(world, moved), std::nullopt);
  auto turned = other;
  turned.placement_frames[0].frames[2].rotation = turn_about_z(11);
  EXPECT_EQ(remodel_parts(world, turned), std::nullopt);
  // The same rotation with the opposite sign is the same turn.
  auto negated = other;
  auto& q = negated.placement_frames[0].frames[2].rotation;
  q = primitives::Quat{-q.w, -q.x, -q.y, -q.z};
  EXPECT_TRUE(remodel_parts(world, negated).has_value());
  auto not_a_number = other;
  not_a_number.placement_frames[0].frames[0].origin.y = kNaN;
  EXPECT_EQ(remodel_parts(world, not_a_number), std::nullopt);

  EXPECT_EQ(remodel_parts(world, setup_of(0x02000001, {})), std::nullopt);
  EXPECT_EQ(remodel_parts(setup_of(0x02000001, {1, 2}), other), std::nullopt);
}

}  // namespace
}  // namespace ostrel::object_identity::test

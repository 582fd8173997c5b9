#include <ostrel/object-identity/comparison.hpp>

#include "era_records.hpp"

#include <gtest/gtest.h>

namespace ostrel::object_identity::test {
namespace {

using dat::DbType;

constexpr std::uint32_t kM1 = 0x01000001, kM2 = 0x01000002, kM3 = 0x01000003, kM4 = 0x01000004,
                        kM5 = 0x01000005, kM6 = 0x01000006, kM7 = 0x01000007, kM8 = 0x01000008,
                        kM9 = 0x01000009, kM10 = 0x0100000A, kM11 = 0x0100000B;
constexpr std::uint32_t kWorldPart = 0x01000020, kOtherPart = 0x01000021, kFarPart = 0x01000022,
                        kHollowPart = 0x01000023;
constexpr std::uint32_t kP1 = 0x02000001, kP2 = 0x02000002, kP3 = 0x02000003, kP4 = 0x02000004,
                        kP5 = 0x02000005, kP6 = 0x02000006, kP7 = 0x02000007;
constexpr std::uint32_t kS1 = 0x08000001, kS2 = 0x08000002, kS3 = 0x08000003;
constexpr std::uint32_t kT1 = 0x05000001, kT2 = 0x05000002, kT3 = 0x05000003, kT4 = 0x05000004;
constexpr std::uint32_t kPal1 = 0x04000001, kPal2 = 0x04000002, kPal3 = 0x04000003;

struct Eras {
  std::shared_ptr<const dat::DatFile> world;
  std::shared_ptr<const dat::DatFile> other;
};

Bytes texture_in(ContainerEra era, std::uint32_t id) {
  return modern(era) ? texture_bytes(id, {}) : classic_texture_bytes(id, std::nullopt);
}

Eras fixture(Containers& files, ContainerEra world_era, bool other_meshes = true) {
  const ContainerEra other_era =
      world_era == ContainerEra::Modern ? ContainerEra::Classic : ContainerEra::Modern;
  const auto w = world_era;
  const auto o = other_era;
  auto uv_changed = mesh_at(kM2, cube());
  uv_changed.vertex_array.vertices[3].uvs[0] = {0.0F, 1.0F};
  Records world{{kM1, gfxobj_bytes(w, mesh_at(kM1, cube(), {DataId{kS1}}))},
                {kM2, gfxobj_bytes(w, mesh_at(kM2, cube(), {DataId{kS2}}))},
                {kM3, gfxobj_bytes(w, mesh_at(kM3, {}))},
                {kM4, gfxobj_bytes(w, mesh_at(kM4, {}))},
                {kM5, gfxobj_bytes(w, mesh_at(kM5, cube()))},
                {kM6, gfxobj_bytes(w, mesh_at(kM6, cube(), {DataId{kS3}}))},
                {kM7, gfxobj_bytes(w, mesh_at(kM7, cube()))},
                {kM8, gfxobj_bytes(w, mesh_at(kM8, cube()))},
                {kM10, gfxobj_bytes(w, mesh_at(kM10, cube()))},
                {kM11, gfxobj_bytes(w, mesh_at(kM11, cube()))},
                {kWorldPart, gfxobj_bytes(w, mesh_at(kWorldPart, cube()))},
                {kHollowPart, gfxobj_bytes(w, mesh_at(kHollowPart, {}))},
                {kP1, setup_bytes(setup_of(kP1, {kM5}))},
                {kP2, setup_bytes(setup_of(kP2, {}))},
                {kP3, setup_bytes(setup_of(kP3, {kM1, kM10}))},
                {kP4, setup_bytes(setup_of(kP4, {kWorldPart, kWorldPart}))},
                {kP5, setup_bytes(setup_of(kP5, {kWorldPart}))},
                {kP6, setup_bytes(setup_of(kP6, {kHollowPart}))},
                {kP7, setup_bytes(setup_of(kP7, {kM1}))},
                {kS1, surface_bytes(w, kT1, kPal1)},
                {kS2, surface_bytes(w, kT2, kPal1)},
                {kS3, surface_bytes(w, kT3, kPal1)},
                {kT1, texture_in(w, kT1)},
                {kT2, texture_in(w, kT2)},
                {kT3, texture_in(w, kT3)},
                {kT4, texture_in(w, kT4)},
                {kPal1, palette_bytes(kPal1)},
                {kPal2, palette_bytes(kPal2)}};
  Records other{{kP1, setup_bytes(setup_of(kP1, {kM5}))},
                {kP2, setup_bytes(setup_of(kP2, {}))},
                {kP3, setup_bytes(setup_of(kP3, {kM10, kM6}))},
                // Half a unit off the world's cube: rough; its one part rests where the world's
                // first part rests.
                {kP4, setup_bytes(setup_of(kP4, {kOtherPart}))},
                {kP5, setup_bytes(setup_of(kP5, {kFarPart}))},
                {kP6, setup_bytes(setup_of(kP6, {kOtherPart}))},
                {kOtherPart, gfxobj_bytes(o, mesh_at(kOtherPart, cube(1.0F, {0.5F, 0, 0})))},
                {kFarPart, gfxobj_bytes(o, mesh_at(kFarPart, cube(1.0F, {3.0F, 0, 0})))},
                {kS1, surface_bytes(o, kT1, kPal1)},
                {kS3, surface_bytes(o, kT3, kPal1)},
                {kT1, texture_in(o, kT1)},
                {kT2, texture_in(o, kT2)},
                {kT3, texture_in(o, kT3)},
                {kPal1, palette_bytes(kPal1)},
                {kPal2, palette_bytes(kPal2)},
                {kPal3, palette_bytes(kPal3)}};
  if (other_meshes) {
    const Records meshes{
        {kM1, gfxobj_bytes(o, mesh_at(kM1, cube(), {DataId{kS1}}))},
        {kM2, gfxobj_bytes(o, uv_changed)},
        {kM3, gfxobj_bytes(o, mesh_at(kM3, cube()))},
        {kM4, gfxobj_bytes(o, mesh_at(kM4, {}))},
        {kM5, gfxobj_bytes(o, mesh_at(kM5, cube(2.0F)))},
        {kM6, gfxobj_bytes(o, mesh_at(kM6, cube(1.0F, {0.2F, 0, 0})))},
        {kM7, gfxobj_bytes(o, mesh_at(kM7, cube(1.0F, {0.5F, 0, 0}), {DataId{kS3}}))},
        {kM8, gfxobj_bytes(o, mesh_at(kM8, cube(1.0F, {2.0F, 0, 0})))},
        {kM9, gfxobj_bytes(o, mesh_at(kM9, cube()))},
        {kM11, {0xDE, 0xAD}}};
    other.insert(meshes.begin(), meshes.end());
  }
  return {files.open(w, world), files.open(o, other)};
}

const VerdictMap& expected_verdicts() {
  static const VerdictMap verdicts{
      {{DbType::GfxObj, kM1}, Verdict::Same},
      {{DbType::GfxObj, kM2}, Verdict::NearShape},
      {{DbType::GfxObj, kM3}, Verdict::Different},
      {{DbType::GfxObj, kM4}, Verdict::Same},
      {{DbType::GfxObj, kM5}, Verdict::UsedTogether},
      {{DbType::GfxObj, kM6}, Verdict::NearShape},
      {{DbType::GfxObj, kM7}, Verdict::RoughShape},
      {{DbType::GfxObj, kM8}, Verdict::Different},
      {{DbType::Setup, kP1}, Verdict::Same},
      {{DbType::Setup, kP2}, Verdict::Same},
      {{DbType::Setup, kP3}, Verdict::UsedTogether},
      {{DbType::Setup, kP4}, Verdict::RoughShape},
      {{DbType::Setup, kP5}, Verdict::Different},
      {{DbType::Setup, kP6}, Verdict::Different},
      // The surface at place 0 of the same mesh in both eras.
      {{DbType::SurfaceTexture, kT1}, Verdict::SameUse},
      // Used by the world only.
      {{DbType::SurfaceTexture, kT2}, Verdict::NoUse},
      // Shown by another mesh in each era.
      {{DbType::SurfaceTexture, kT3}, Verdict::OtherUse},
      {{DbType::Palette, kPal1}, Verdict::SameUse},
      // Used in neither era.
      {{DbType::Palette, kPal2}, Verdict::NoUse},
  };
  return verdicts;
}

TEST(Comparison, GivesEveryRecordBothErasHoldItsVerdict) {
  for (const auto era : {ContainerEra::Modern, ContainerEra::Classic}) {
    SCOPED_TRACE(modern(era) ? "modern world" : "classic world");
    Containers files;
    const auto eras = fixture(files, era);
    Pace pace(still_clock());
    const auto result = run_whole(compare(*eras.world, *eras.other, pace), pace);
    EXPECT_EQ(result.verdicts, expected_verdicts());

    IdSet kept;
    for (const auto& [key, verdict] : expected_verdicts()) {
      if (verdict != Verdict::Different) {
        kept.insert(key.second);
      }
    }
    EXPECT_EQ(result.index.kept_ids, kept);
    // Equal positions, whatever else differs; two meshes without vertices too.
    EXPECT_EQ(result.index.same_shape, (IdSet{kM1, kM2, kM4}));
    // Only the rough setup whose parts rest alike gets the other era's parts.
    EXPECT_EQ(result.index.remodel_parts,
              (std::map<std::uint32_t, std::vector<std::uint32_t>>{{kP4, {kOtherPart}}}));
    EXPECT_TRUE(result.index.rooms.empty());
    // Records of one era only are in no table.
    for (const auto id : {kM9, kM10, kP7, kT4, kPal3}) {
      EXPECT_FALSE(result.index.kept_ids.contains(id)) << id;
      EXPECT_FALSE(result.index.same_shape.contains(id)) << id;
    }
  }
}

TEST(Comparison, AnOtherEraWithoutMeshesGivesNoMeshVerdicts) {
  Containers files;
  const auto eras = fixture(files, ContainerEra::Modern, false);
  Pace pace(still_clock());
  const auto result = run_whole(compare(*eras.world, *eras.other, pace), pace);
  for (const auto& [key, verdict] : result.verdicts) {
    EXPECT_NE(key.first, DbType::GfxObj) << key.second;
  }
  EXPECT_TRUE(result.index.same_shape.empty());
  EXPECT_EQ(result.verdicts.at({DbType::Setup, kP1}), Verdict::Same);
}

TEST(Comparison, TheIndexIsTheSameInAnySlicingAndBuildGivesIt) {
  Containers files;
  const auto eras = fixture(files, ContainerEra::Classic);
  Pace whole_pace(still_clock());
  const auto whole = run_whole(compare(*eras.world, *eras.other, whole_pace), whole_pace);
  Pace sliced_pace(still_clock());
  std::uint64_t slices = 0;
  const auto sliced =
      run_tick_by_tick(compare(*eras.world, *eras.other, sliced_pace), sliced_pace, slices);
  EXPECT_EQ(sliced.verdicts, whole.verdicts);
  EXPECT_EQ(sliced.index, whole.index);
  EXPECT_EQ(slices, whole_pace.units());
  EXPECT_EQ(sliced_pace.units(), whole_pace.units());

  Pace build_pace(still_clock());
  EXPECT_EQ(run_whole(build(*eras.world, *eras.other, build_pace), build_pace), whole.index);
  EXPECT_EQ(build_pace.units(), whole_pace.units());
}

TEST(KeptIds, EveryVerdictButDifferentOfAllKindsTogether) {
  const VerdictMap verdicts{{{DbType::GfxObj, 1}, Verdict::Different},
                            {{DbType::Setup, 1}, Verdict::RoughShape},
                            {{DbType::Palette, 2}, Verdict::OtherUse},
                            {{DbType::SurfaceTexture, 3}, Verdict::Different}};
  EXPECT_EQ(kept_ids(verdicts), (IdSet{1, 2}));
}

}  // namespace
}  // namespace ostrel::object_identity::test

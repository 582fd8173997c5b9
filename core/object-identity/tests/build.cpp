#include <ostrel/client-config/files.hpp>
#include <ostrel/object-identity/build.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "era_records.hpp"
#include "identity_support.hpp"

namespace ostrel::object_identity {
namespace {

using primitives::ContainerEra;
using primitives::DataId;
using test::Records;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One era's records of a small world: models equal and unequal between the eras, a setup,
// a surface with its texture, an environment and two rooms.
Records portal_records(ContainerEra era, bool world) {
  Records records;
  records[0x01000001] =
      test::gfxobj_bytes(era, test::mesh_at(0x01000001, test::cube(), {DataId{0x08000001}}));
  records[0x01000002] = test::gfxobj_bytes(
      era, test::mesh_at(0x01000002, test::cube(world ? 1.0F : 3.0F), {DataId{0x08000001}}));
  records[0x02000001] = test::setup_bytes(test::setup_of(0x02000001, {0x01000001}));
  records[0x08000001] = test::surface_bytes(era, 0x05000001, 0);
  if (era == ContainerEra::Modern) {
    records[0x05000001] = test::texture_bytes(0x05000001, {0x06000001});
    records[0x06000001] = test::picture_bytes(0x06000001, std::nullopt);
  } else {
    records[0x05000001] = test::classic_texture_bytes(0x05000001, std::nullopt);
  }
  records[0x0D000001] = test::environment_bytes(era, 0x0D000001, {test::cube()});
  return records;
}

Records cell_records(ContainerEra era) {
  Records records;
  for (const std::uint32_t id : {0x01010100U, 0x01010101U}) {
    assets::EnvCell cell;
    cell.id = DataId{id};
    cell.environment = DataId{0x0D000001};
    cell.surfaces = {DataId{0x08000001}};
    records[id] = test::env_cell_bytes(era, cell);
  }
  return records;
}

ContainerEra other_of(ContainerEra era) {
  return era == ContainerEra::Modern ? ContainerEra::Classic : ContainerEra::Modern;
}

// A data-file set of the world's era with the other era's companions.
struct TwoEras {
  test::Containers containers;
  dat::SharedDat world_portal;
  dat::SharedDat world_cell;
  dat::SharedDat other_portal;
  dat::SharedDat other_cell;

  explicit TwoEras(ContainerEra world_era) {
    world_portal = containers.open(world_era, portal_records(world_era, true));
    world_cell = containers.open(world_era, cell_records(world_era));
    other_portal = containers.open(other_of(world_era), portal_records(other_of(world_era), false));
    other_cell = containers.open(other_of(world_era), cell_records(other_of(world_era)));
  }

  std::filesystem::path cache() const { return containers.folder() / "caches" / "object-identity"; }

  // The store with the companions (the other era's cell container only with `cells`),
  // its portal seen through `portal` when given.
  dat::RetailDatStore store(bool cells = true, dat::SharedDat portal = nullptr) const {
    const auto world = portal ? portal : world_portal;
    if (world->era() == ContainerEra::Classic) {
      auto classic = dat::RetailDatStore::classic_of(world, world_cell);
      EXPECT_TRUE(classic.has_value());
      auto both = std::move(*classic).beside_modern(other_portal, other_portal,
                                                    cells ? other_cell : nullptr);
      EXPECT_TRUE(both.has_value());
      return std::move(*both);
    }
    const auto folder = containers.folder() / ("modern" + std::to_string(++opened_));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(world->path(), folder / "client_portal.dat");
    std::filesystem::copy_file(world_cell->path(), folder / "client_cell_1.dat");
    std::filesystem::copy_file(world->path(), folder / "client_local_English.dat");
    auto modern = dat::RetailDatStore::open_dir(folder);
    EXPECT_TRUE(modern.has_value());
    auto both = std::move(*modern).beside_classic(other_portal, cells ? other_cell : nullptr);
    EXPECT_TRUE(both.has_value());
    return std::move(*both);
  }

  mutable int opened_ = 0;
};

struct Finished {
  SharedIndex index;
  std::uint64_t hashed_whole = 0;
  bool from_cache = false;
  std::uint64_t steps = 0;
};

Finished run_build(IdentityBuild build, Budget budget = identitytest::kWholeSlice) {
  SharedIndex index;
  while (!index) {
    index = build.step(budget);
  }
  return {index, build.result()->hashed_whole, build.result()->from_cache, build.steps()};
}

// A clock that moves on by one nanosecond whenever it is read.
NowFn step_clock() {
  auto reads = std::make_shared<std::int64_t>(0);
  return [reads] { return Instant(std::chrono::nanoseconds(++*reads)); };
}

class Eras : public ::testing::TestWithParam<ContainerEra> {};

TEST_P(Eras, TheSecondBuildReadsTheIndexTheFirstWorkedOut) {
  TwoEras set(GetParam());
  auto first_build = IdentityBuild::for_store(set.store(), set.cache());
  ASSERT_TRUE(first_build.has_value());
  const Finished first = run_build(std::move(*first_build));
  EXPECT_FALSE(first.from_cache);
  EXPECT_EQ(first.hashed_whole, 4U);
  // The comparison found something to keep: the equal model and the rooms.
  EXPECT_TRUE(first.index->kept_ids.contains(0x01000001));
  EXPECT_TRUE(first.index->same_shape.contains(0x01000001));
  EXPECT_FALSE(first.index->same_shape.contains(0x01000002));
  EXPECT_FALSE(first.index->rooms.empty());

  // Its file: four groups, the index's own text.
  std::vector<std::filesystem::path> index_files;
  for (const auto& entry : std::filesystem::directory_iterator(set.cache())) {
    if (entry.path().extension() == ".txt") {
      index_files.push_back(entry.path());
    }
  }
  ASSERT_EQ(index_files.size(), 1U);
  EXPECT_EQ(std::ranges::count(index_files[0].filename().string(), '-'), 3);
  const auto parsed = identitytest::run(
      [&](Pace& pace) { return ObjectIdentity::parse_paced(read_file(index_files[0]), pace); });
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, *first.index);

  auto second_build = IdentityBuild::for_store(set.store(), set.cache());
  ASSERT_TRUE(second_build.has_value());
  const Finished second = run_build(std::move(*second_build));
  EXPECT_TRUE(second.from_cache);
  EXPECT_EQ(second.hashed_whole, 0U);
  EXPECT_EQ(*second.index, *first.index);
}

TEST_P(Eras, WithoutTheOtherCellContainerTheNameHasTwoGroupsAndNoRooms) {
  TwoEras set(GetParam());
  auto build = IdentityBuild::for_store(set.store(false), set.cache());
  ASSERT_TRUE(build.has_value());
  const Finished done = run_build(std::move(*build));
  EXPECT_TRUE(done.index->rooms.empty());
  EXPECT_EQ(done.hashed_whole, 2U);
  for (const auto& entry : std::filesystem::directory_iterator(set.cache())) {
    if (entry.path().extension() == ".txt") {
      EXPECT_EQ(std::ranges::count(entry.path().filename().string(), '-'), 1);
    }
  }
}

TEST_P(Eras, EverySliceSizeGivesTheIndexOfOneSlice) {
  TwoEras set(GetParam());
  auto whole = IdentityBuild::for_store(set.store(), std::nullopt);
  ASSERT_TRUE(whole.has_value());
  const Finished reference = run_build(std::move(*whole));
  EXPECT_EQ(reference.steps, 1U);
  std::uint64_t previous_steps = 0;
  for (std::int64_t budget = 0; budget < 40; ++budget) {
    auto build = IdentityBuild::for_store(set.store(), std::nullopt, step_clock());
    ASSERT_TRUE(build.has_value());
    const Finished sliced = run_build(std::move(*build), Budget{budget});
    EXPECT_EQ(*sliced.index, *reference.index) << budget;
    if (budget > 0) {
      EXPECT_LE(sliced.steps, previous_steps) << budget;
    }
    previous_steps = sliced.steps;
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, Eras,
                         ::testing::Values(ContainerEra::Modern, ContainerEra::Classic));

TEST(IdentityBuild, ABudgetOfZeroRunsToTheFirstTick) {
  TwoEras set(ContainerEra::Classic);
  auto build = IdentityBuild::for_store(set.store(), set.cache());
  ASSERT_TRUE(build.has_value());
  EXPECT_EQ(build->units(), 0U);
  EXPECT_EQ(build->step(Budget{0}), nullptr);
  EXPECT_EQ(build->units(), 1U);
  EXPECT_EQ(build->steps(), 1U);
  EXPECT_EQ(build->step(Budget{0}), nullptr);
  EXPECT_EQ(build->units(), 2U);
}

TEST(IdentityBuild, StepAfterTheEndGivesTheSameIndexWithoutCounting) {
  TwoEras set(ContainerEra::Modern);
  auto build = IdentityBuild::for_store(set.store(), std::nullopt);
  ASSERT_TRUE(build.has_value());
  const SharedIndex index = build->step(identitytest::kWholeSlice);
  ASSERT_NE(index, nullptr);
  const std::uint64_t steps = build->steps();
  const std::uint64_t units = build->units();
  EXPECT_EQ(build->step(identitytest::kWholeSlice), index);
  EXPECT_EQ(build->step(Budget{0}), index);
  EXPECT_EQ(build->steps(), steps);
  EXPECT_EQ(build->units(), units);
}

TEST(IdentityBuild, NoCompanionsNoBuild) {
  TwoEras set(ContainerEra::Classic);
  auto classic = dat::RetailDatStore::classic_of(set.world_portal, set.world_cell);
  ASSERT_TRUE(classic.has_value());
  EXPECT_FALSE(IdentityBuild::for_store(*classic, set.cache()).has_value());
}

TEST(IdentityBuild, ARefusedCacheFileIsWorkedOutAfreshAndRewritten) {
  TwoEras set(ContainerEra::Classic);
  const Finished first = run_build(*IdentityBuild::for_store(set.store(), set.cache()));
  std::filesystem::path index_file;
  for (const auto& entry : std::filesystem::directory_iterator(set.cache())) {
    if (entry.path().extension() == ".txt") {
      index_file = entry.path();
    }
  }
  ASSERT_FALSE(index_file.empty());
  const std::string good = read_file(index_file);
  std::ofstream(index_file, std::ios::trunc) << good << "c 01010100 65279\n";
  const Finished again = run_build(*IdentityBuild::for_store(set.store(), set.cache()));
  EXPECT_FALSE(again.from_cache);
  EXPECT_EQ(*again.index, *first.index);
  EXPECT_EQ(read_file(index_file), good);
}

TEST(IdentityBuild, AnUnwritableCacheStillGivesTheIndexAndSaysSo) {
  TwoEras set(ContainerEra::Classic);
  const Finished reference = run_build(*IdentityBuild::for_store(set.store(), std::nullopt));
  // The index file's place is taken by a folder, which cannot be replaced by a file.
  const Finished named = run_build(*IdentityBuild::for_store(set.store(), set.cache()));
  std::filesystem::path index_file;
  for (const auto& entry : std::filesystem::directory_iterator(set.cache())) {
    if (entry.path().extension() == ".txt") {
      index_file = entry.path();
    }
  }
  ASSERT_FALSE(index_file.empty());
  std::filesystem::remove(index_file);
  std::filesystem::create_directories(index_file / "blocked");
  primitives::log::Capture capture;
  const Finished blocked = run_build(*IdentityBuild::for_store(set.store(), set.cache()));
  EXPECT_EQ(*blocked.index, *reference.index);
  EXPECT_EQ(*named.index, *reference.index);
  bool warned = false;
  for (const auto& line : capture.lines()) {
    warned = warned || line.text.starts_with("the object identity cache " + index_file.string() +
                                             " was not written: ");
  }
  EXPECT_TRUE(warned);
}

TEST(IdentityBuild, TheCacheHoldsTheIndexBeforePinningAndTheVerdictsAreLogged) {
  TwoEras set(ContainerEra::Classic);
  // The world's overlay replaces the surface every model and room is drawn with.
  auto layer_file = set.containers.open(
      ContainerEra::Classic,
      {{0x08000001, test::surface_bytes(ContainerEra::Classic, 0x05000001, 0)}});
  auto layer = std::make_shared<dat::Layer>(*layer_file);
  layer->base = *set.world_portal;
  const auto overlaid = std::make_shared<const dat::DatFile>(set.world_portal->layered(layer));

  primitives::log::Capture plain_capture;
  const Finished plain = run_build(*IdentityBuild::for_store(set.store(), set.cache()));
  for (const auto& line : plain_capture.lines()) {
    EXPECT_FALSE(line.text.starts_with("object identity: ")) << line.text;
  }
  plain_capture.stop();

  primitives::log::Capture capture;
  const Finished pinned =
      run_build(*IdentityBuild::for_store(set.store(true, overlaid), set.cache()));
  // The same containers as the data files hold them: the index comes from the cache, and
  // pinning takes from it what the overlay changes.
  EXPECT_TRUE(pinned.from_cache);
  EXPECT_FALSE(pinned.index->kept_ids.contains(0x01000001));
  EXPECT_TRUE(pinned.index->rooms.empty());
  const std::uint64_t verdicts = plain.index->kept_ids.size() + plain.index->rooms.size() -
                                 pinned.index->kept_ids.size() - pinned.index->rooms.size();
  ASSERT_GT(verdicts, 0U);
  std::vector<std::string> texts;
  for (const auto& line : capture.lines()) {
    texts.push_back(line.text);
  }
  EXPECT_NE(std::ranges::find(texts, "object identity: " + std::to_string(verdicts) +
                                         " verdict(s) keep the world's own look, which its "
                                         "overlay changes"),
            texts.end());
}

}  // namespace
}  // namespace ostrel::object_identity

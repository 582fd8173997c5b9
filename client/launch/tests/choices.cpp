#include <ostrel/launch/choices.hpp>
#include <ostrel/launch/paths.hpp>

#include <gtest/gtest.h>

namespace ostrel::launch {
namespace {

namespace fs = std::filesystem;
using Kind = LaunchError::Kind;
using choices::DatDirs;

World world_with(std::optional<std::string> base, std::optional<std::string> era) {
  World world = World::make("w", "W");
  world.world_base = std::move(base);
  world.era = std::move(era);
  return world;
}

TEST(SamePath, ComparesComponentByComponent) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool same;
  };
  const Case cases[] = {
      {"/games/eor", "/games/eor/", true},
      {"/games/eor", "/games//eor", true},
      {"/games/eor", "/games/./eor", true},
      {"games/eor", "games/eor/.", true},
      {"./eor", "./eor/", true},
      {"./eor", "eor", false},
      {"/games/eor", "games/eor", false},
      {"/games/eor", "/games/EOR", false},
      {"/games/x/../eor", "/games/eor", false},
      {"/games/eor", "/games/eor2", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    EXPECT_EQ(same_path(c.a, c.b), c.same);
    EXPECT_EQ(same_path(c.b, c.a), c.same);
  }
}

TEST(DataFolderChoices, RequiredKindComesFromTheBaseThenTheEra) {
  struct Case {
    std::optional<std::string> base;
    std::optional<std::string> era;
    SetKind required;
    SetKind pair;
  };
  const Case cases[] = {
      {"Classic", std::nullopt, SetKind::Classic, SetKind::Classic},
      {"ORIGINAL", "eor", SetKind::Original, SetKind::Original},
      {"modern", "launch", SetKind::Modern, SetKind::Classic},
      {"retail", "launch", SetKind::Original, SetKind::Original},
      {" classic", "eor", SetKind::Modern, SetKind::Classic},
      {std::nullopt, " Infiltration ", SetKind::Classic, SetKind::Classic},
      {std::nullopt, "eor", SetKind::Modern, SetKind::Classic},
      {std::nullopt, "1999", SetKind::Modern, SetKind::Classic},
      {std::nullopt, std::nullopt, SetKind::Modern, SetKind::Classic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base.value_or("-") + " / " + c.era.value_or("-"));
    const World world = world_with(c.base, c.era);
    EXPECT_EQ(choices::required_set_for(world), c.required);
    EXPECT_EQ(choices::pair_kind_for(world), c.pair);
  }
}

TEST(DataFolderChoices, FoldersForAnEra) {
  const fs::path eor = "/games/eor";
  const fs::path feb = "/games/feb";
  struct Case {
    std::optional<std::string_view> era;
    std::optional<fs::path> eor;
    std::optional<fs::path> older;
    std::expected<DatDirs, LaunchError> result;
  };
  const Case cases[] = {
      {"launch", eor, feb, DatDirs{eor, feb}},
      {"Infiltration", eor, feb, DatDirs{eor, feb}},
      // One folder chosen for both is the End of Retail folder alone.
      {"launch", eor, fs::path("/games/eor/"), DatDirs{eor, std::nullopt}},
      {"launch", std::nullopt, feb, std::unexpected(LaunchError::of(Kind::NoEorFolder))},
      {"launch", eor, std::nullopt, std::unexpected(LaunchError::of(Kind::NeedsOriginal))},
      {"launch", std::nullopt, std::nullopt, std::unexpected(LaunchError::of(Kind::NeedsOriginal))},
      {"infiltration", eor, std::nullopt, std::unexpected(LaunchError::of(Kind::NeedsClassic))},
      {"eor", eor, feb, DatDirs{eor, feb}},
      {"eor", eor, eor, DatDirs{eor, eor}},
      {"eor", eor, std::nullopt, DatDirs{eor, std::nullopt}},
      {"eor", std::nullopt, feb, std::unexpected(LaunchError::of(Kind::NoEorFolder))},
      {"unknown", eor, feb, DatDirs{eor, feb}},
      {std::nullopt, std::nullopt, std::nullopt,
       std::unexpected(LaunchError::of(Kind::NoEorFolder))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.era.value_or("-")));
    EXPECT_EQ(choices::dat_dirs(c.era, c.eor, c.older), c.result);
  }
}

TEST(DataFolderChoices, FoldersForAWorld) {
  const fs::path eor = "/games/eor";
  const fs::path old = "/games/old";
  EXPECT_EQ(choices::dat_dirs_for(world_with("original", "eor"), eor, std::nullopt),
            std::unexpected(LaunchError::of(Kind::NeedsOriginal)));
  EXPECT_EQ(choices::dat_dirs_for(world_with(std::nullopt, "infiltration"), eor, std::nullopt),
            std::unexpected(LaunchError::of(Kind::NeedsClassic)));
  EXPECT_EQ(choices::dat_dirs_for(world_with(std::nullopt, "launch"), eor, eor),
            (DatDirs{eor, std::nullopt}));
  // An End of Retail world given an older folder starts with both.
  EXPECT_EQ(choices::dat_dirs_for(world_with(std::nullopt, "eor"), eor, old), (DatDirs{eor, old}));
  EXPECT_EQ(choices::dat_dirs_for(world_with(std::nullopt, std::nullopt), std::nullopt, old),
            std::unexpected(LaunchError::of(Kind::NoEorFolder)));
}

TEST(DataFolderChoices, Sentences) {
  EXPECT_EQ(sentence(Kind::NoEorFolder), "Choose the End of Retail folder in Data Files.");
  EXPECT_EQ(sentence(Kind::NeedsClassic),
            "This world needs the February 2005 files. Choose that folder in Data Files.");
  EXPECT_EQ(sentence(Kind::NeedsOriginal),
            "This world needs the 1999 Retail CD files. Choose that folder in Data Files.");
  EXPECT_EQ(static_cast<int>(Kind::NeedsOriginal), 2);
}

}  // namespace
}  // namespace ostrel::launch

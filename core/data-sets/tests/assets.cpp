#include <ostrel/data-sets/assets.hpp>

#include <ostrel/dat/shared.hpp>
#include <ostrel/data-sets/log_targets.hpp>

#include "support.hpp"

#include <gtest/gtest.h>

namespace datasets_test {
namespace {

namespace assets = ostrel::data_sets::assets;
using ostrel::data_sets::log_targets::kAssets;
using ostrel::primitives::ContainerEra;
using ostrel::primitives::EraId;
using Level = ostrel::primitives::log::Level;
using Capture = ostrel::primitives::log::Capture;

constexpr std::uint32_t kClassicPicture = 0x060069AE;
constexpr std::uint32_t kLargerClassicPicture = 0x06006A6C;

std::string unknown_set(const fs::path& folder, std::string_view numbers) {
  return "the data files in " + folder.string() + " are none of the sets Ostrel plays (" +
         std::string(numbers) +
         "): the end of retail files, the February 2005 files and the 1999 launch files";
}

TEST(PlayedSet, NamesTheReleaseOrRefusesWithTheNumbers) {
  dattest::TempFolder temp;
  struct Case {
    std::string name;
    bool modern;
    Iterations numbers;
    ContainerEra read_as;
    std::optional<EraId> era;
    std::string numbers_text;
  };
  const std::vector<Case> cases = {
      {"eor", true, kEndOfRetail, ContainerEra::Modern, EraId::Eor, ""},
      {"launch", false, kLaunch, ContainerEra::Classic, EraId::Launch, ""},
      {"infiltration", false, kFebruary2005, ContainerEra::Classic, EraId::Infiltration, ""},
      {"no-local",
       true,
       {2072, 982, std::nullopt},
       ContainerEra::Modern,
       std::nullopt,
       "portal Some(2072), cell Some(982), local None"},
      {"other-local",
       true,
       {2072, 982, 995},
       ContainerEra::Modern,
       std::nullopt,
       "portal Some(2072), cell Some(982), local Some(995)"},
      {"other-cell",
       false,
       {102, 68, std::nullopt},
       ContainerEra::Classic,
       std::nullopt,
       "portal Some(102), cell Some(68), local None"},
      {"classic-read-as-modern", false, kLaunch, ContainerEra::Modern, std::nullopt,
       "portal None, cell None, local None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = temp.sub(c.name);
    if (c.modern) {
      write_modern(folder, c.numbers);
    } else {
      write_classic(folder, c.numbers);
    }
    auto era = assets::played_set(folder, c.read_as);
    if (c.era) {
      ASSERT_TRUE(era.has_value()) << era.error().text;
      EXPECT_EQ(*era, *c.era);
    } else {
      ASSERT_FALSE(era.has_value());
      EXPECT_EQ(era.error().kind, ostrel::data_sets::DataSetError::Kind::UnknownSet);
      EXPECT_EQ(era.error().text, unknown_set(folder, c.numbers_text));
    }
  }
}

TEST(OpenWorldFiles, ModernSetTakesTheHighResolutionFileAndTheOlderPortal) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  const fs::path classic = temp.sub("classic");
  write_modern(data, kEndOfRetail, {{0x06000001, pattern(40, 1)}});
  write_container(data / "client_highres.dat", dattest::Era::Modern, 1024,
                  {{0x06000001, pattern(50, 2)}}, 5);
  write_classic(classic, kLaunch, {{0x06000001, pattern(30, 3)}});
  Capture capture;
  auto store = assets::open_world_files(data, classic, ContainerEra::Modern);
  ASSERT_TRUE(store.has_value()) << store.error().text;
  EXPECT_TRUE(lines_at(capture, Level::Warn, kAssets).empty());
  EXPECT_EQ(store->container_era(), ContainerEra::Modern);
  ASSERT_TRUE(store->highres());
  EXPECT_EQ(*store->read_portal(DataId{0x06000001}), pattern(50, 2));
  ASSERT_TRUE(store->companions().classic_portal);
  // The client's pictures lie over the older portal, which reads them like its own.
  auto older = store->object_files(ContainerEra::Classic);
  ASSERT_TRUE(older.has_value());
  EXPECT_EQ(*older->read_portal(DataId{0x06000001}), pattern(30, 3));
  EXPECT_EQ(older->read_portal(DataId{kClassicPicture})->size(), 2766U);
  EXPECT_FALSE(store->portal()->contains(DataId{kClassicPicture}));
}

TEST(OpenWorldFiles, TheHighResolutionFileIsOptionalAndADamagedOneOnlyWarns) {
  dattest::TempFolder temp;
  const fs::path plain = temp.sub("plain");
  write_modern(plain);
  {
    Capture capture;
    auto store = assets::open_world_files(plain, std::nullopt, std::nullopt);
    ASSERT_TRUE(store.has_value()) << store.error().text;
    EXPECT_FALSE(store->highres());
    EXPECT_TRUE(lines_at(capture, Level::Warn, kAssets).empty());
  }
  const fs::path damaged = temp.sub("damaged");
  write_modern(damaged);
  write_text(damaged / "client_highres.dat", std::string(2000, 'x'));
  auto reason = dat::store::shared::open(damaged / "client_highres.dat");
  ASSERT_FALSE(reason.has_value());
  Capture capture;
  auto store = assets::open_world_files(damaged, std::nullopt, std::nullopt);
  ASSERT_TRUE(store.has_value()) << store.error().text;
  EXPECT_FALSE(store->highres());
  EXPECT_EQ(lines_at(capture, Level::Warn, kAssets),
            std::vector<std::string>{"client_highres.dat in " + damaged.string() +
                                     " will not open: " + reason.error().message()});
}

TEST(OpenWorldFiles, AClassicWorldWithoutClassicFilesFails) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  const fs::path empty = temp.sub("empty");
  write_modern(data);
  client_config::Config config = quiet_config();
  config.dat_dir = data;
  config.era = EraId::Launch;
  auto store = assets::open_locked_store(config);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind, ostrel::data_sets::DataSetError::Kind::NoClassicFiles);
  EXPECT_EQ(store.error().text,
            "the world's era is before Corvessa and no portal.dat and cell.dat were found in " +
                data.string());

  config.classic_dat_dir = empty;
  Capture capture;
  store = assets::open_locked_store(config);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().text,
            "the world's era is before Corvessa and no portal.dat and cell.dat were found in " +
                data.string() + " or " + empty.string());
  EXPECT_EQ(lines_at(capture, Level::Warn, kAssets),
            std::vector<std::string>{"--classic-dat-dir " + empty.string() +
                                     " holds no portal.dat from before Corvessa"});
}

TEST(OpenWorldFiles, AClassicWorldReadsTheClassicFilesBesideTheModernOnes) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  const fs::path classic = temp.sub("classic");
  write_modern(data, kEndOfRetail, {{0x06000010, pattern(20, 1)}});
  write_classic(classic, kFebruary2005, {{0x06000001, pattern(30, 2)}});
  auto store = assets::open_world_files(data, classic, ContainerEra::Classic);
  ASSERT_TRUE(store.has_value()) << store.error().text;
  EXPECT_EQ(store->container_era(), ContainerEra::Classic);
  ASSERT_TRUE(store->companions().modern_portal);
  EXPECT_EQ(*store->read_portal(DataId{0x06000001}), pattern(30, 2));
  EXPECT_EQ(*store->read_portal(DataId{0x06000010}), pattern(20, 1));
  EXPECT_EQ(store->read_portal(DataId{kLargerClassicPicture})->size(), 3084U);

  // Without a layout, classic files and no modern ones are read alone.
  const fs::path alone = temp.sub("alone");
  auto only = assets::open_world_files(alone, classic, std::nullopt);
  ASSERT_TRUE(only.has_value()) << only.error().text;
  EXPECT_EQ(only->container_era(), ContainerEra::Classic);
  EXPECT_FALSE(only->companions().modern_portal);
}

TEST(OpenWorldFiles, RefusesSetsItDoesNotKnow) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  write_modern(data, {2072, 982, 995});
  auto store = assets::open_world_files(data, std::nullopt, std::nullopt);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().text,
            unknown_set(data, "portal Some(2072), cell Some(982), local Some(995)"));

  // A classic world's modern companions must be a known set too.
  const fs::path classic = temp.sub("classic");
  write_classic(classic);
  store = assets::open_world_files(data, classic, ContainerEra::Classic);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().text,
            unknown_set(data, "portal Some(2072), cell Some(982), local Some(995)"));
  const fs::path odd_classic = temp.sub("odd-classic");
  write_classic(odd_classic, {102, 66, std::nullopt});
  store = assets::open_world_files(temp.sub("nothing"), odd_classic, ContainerEra::Classic);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().text,
            unknown_set(odd_classic, "portal Some(102), cell Some(66), local None"));
}

TEST(OpenWorldFiles, AFolderThatWillNotOpenNamesItself) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  write_modern(data, {2072, std::nullopt, 994});
  auto reason = dat::RetailDatStore::open_dir(data);
  ASSERT_FALSE(reason.has_value());
  auto store = assets::open_world_files(data, std::nullopt, ContainerEra::Modern);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind, ostrel::data_sets::DataSetError::Kind::WillNotOpen);
  EXPECT_EQ(store.error().text, data.string() + ": " + reason.error().message());
}

TEST(OpenWorldFiles, AnOlderPortalOfNoKnownSetIsLeftOut) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  const fs::path classic = temp.sub("classic");
  write_modern(data);
  write_classic(classic, {2112, 1594, std::nullopt});
  Capture capture;
  auto store = assets::open_world_files(data, classic, std::nullopt);
  ASSERT_TRUE(store.has_value()) << store.error().text;
  EXPECT_FALSE(store->companions().classic_portal);
  EXPECT_EQ(lines_at(capture, Level::Warn, kAssets),
            std::vector<std::string>{
                unknown_set(classic, "portal Some(2112), cell Some(1594), local None") +
                "; the classic interface and the older looks are left out"});
}

TEST(ClassicSetDir, PrefersTheNamedFolderWhenItHoldsClassicFiles) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  const fs::path other = temp.sub("other");
  const fs::path bare = temp.sub("bare");
  const fs::path modern_only = temp.sub("modern");
  write_classic(data);
  write_classic(other);
  write_modern(modern_only);
  struct Case {
    std::string name;
    fs::path data;
    std::optional<fs::path> named;
    std::optional<fs::path> answer;
    std::vector<std::string> infos;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"unnamed, classic data", data, std::nullopt, data, {}, {}},
      {"unnamed, modern data", modern_only, std::nullopt, std::nullopt, {}, {}},
      // The same folder, written differently but equal component by component.
      {"named data itself", data, data / "." / "", data / "." / "", {}, {}},
      {"named other",
       data,
       other,
       other,
       {"the files from before Corvessa are read from " + other.string() +
        " (--classic-dat-dir), not the ones in " + data.string()},
       {}},
      {"named without portal, classic data",
       data,
       bare,
       data,
       {},
       {"--classic-dat-dir " + bare.string() +
        " holds no portal.dat from before Corvessa; the "
        "one in " +
        data.string() + " is read instead"}},
      {"named without portal, modern data",
       modern_only,
       bare,
       std::nullopt,
       {},
       {"--classic-dat-dir " + bare.string() + " holds no portal.dat from before Corvessa"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capture capture;
    EXPECT_EQ(assets::classic_set_dir(c.data, c.named), c.answer);
    EXPECT_EQ(lines_at(capture, Level::Info, kAssets), c.infos);
    EXPECT_EQ(lines_at(capture, Level::Warn, kAssets), c.warnings);
  }
}

TEST(WorldSet, TheOverlaysLayoutWinsOverTheConfiguredOne) {
  dattest::TempFolder temp;
  const fs::path classic = temp.sub("classic");
  const fs::path modern = temp.sub("modern");
  write_classic(classic);
  write_modern(modern);
  auto classic_store = dat::RetailDatStore::open_classic_dir(classic);
  ASSERT_TRUE(classic_store.has_value());
  const fs::path over_classic = temp.sub("over-classic");
  const fs::path over_modern = temp.sub("over-modern");
  make_overlay(overlay_at(over_classic), *classic_store, dat::ModernDat::Portal, "w");
  make_overlay(overlay_at(over_modern), open_modern(modern), dat::ModernDat::Cell, "w");

  using client_config::WorldBase;
  struct Case {
    std::string name;
    std::optional<fs::path> overlay;
    std::optional<WorldBase> base;
    std::optional<EraId> era;
    std::optional<ContainerEra> answer;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"classic overlay, modern named",
       over_classic,
       WorldBase::Modern,
       EraId::Eor,
       ContainerEra::Classic,
       {"the world's overlay was made against the classic files, not the modern ones "
        "--world-base names; the overlay's are read"}},
      {"modern overlay", over_modern, std::nullopt, EraId::Launch, ContainerEra::Modern, {}},
      {"empty overlay folder",
       temp.sub("empty"),
       WorldBase::Classic,
       std::nullopt,
       ContainerEra::Classic,
       {}},
      {"launch", std::nullopt, std::nullopt, EraId::Launch, ContainerEra::Classic, {}},
      {"february 2005", std::nullopt, std::nullopt, EraId::Infiltration, ContainerEra::Classic, {}},
      {"end of retail", std::nullopt, std::nullopt, EraId::Eor, ContainerEra::Modern, {}},
      {"nothing says", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_config::Config config = quiet_config();
    config.overlay_dat_dir = c.overlay;
    config.world_base = c.base;
    config.era = c.era;
    Capture capture;
    EXPECT_EQ(assets::world_set(config), c.answer);
    EXPECT_EQ(lines_at(capture, Level::Warn, kAssets), c.warnings);
  }
}

TEST(OpenStoreNoting, WithoutADataFolderTheStoreIsEmptyAndTheOverlayIsStillChecked) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  write_modern(data);
  const fs::path overlay = temp.sub("overlay");
  make_overlay(overlay_at(overlay), open_modern(data), dat::ModernDat::Portal, "alpha");
  write_text(temp.path() / "settings" / "overlay-blocklist.txt", "alpha\n");
  client_config::Config config = quiet_config();
  config.overlay_dat_dir = overlay;
  config.prefs_path = temp.path() / "settings" / "UserPreferences.ini";

  auto opened = assets::open_store_noting(config);
  ASSERT_TRUE(opened.has_value()) << opened.error().text;
  EXPECT_TRUE(opened->store.portal()->dir().entries.empty());
  EXPECT_FALSE(opened->store.has_overlay());
  ASSERT_TRUE(opened->refusal.has_value());
  EXPECT_EQ(*opened->refusal, ostrel::data_sets::Refusal::blocked("alpha"));
}

}  // namespace
}  // namespace datasets_test

#include <ostrel/client-link/testing/data_set.hpp>
#include <ostrel/data-sets/assets.hpp>
#include <ostrel/data-sets/log_targets.hpp>

#include "support.hpp"

#include <gtest/gtest.h>

// The data-file set the test world writes for a client to play from: recognised as the end
// of retail files and opened as the world's base.

namespace datasets_test {
namespace {

namespace assets = ostrel::data_sets::assets;
namespace testing = ostrel::client_link::testing;
using ostrel::data_sets::log_targets::kAssets;
using ostrel::primitives::ContainerEra;
using ostrel::primitives::EraId;
using Level = ostrel::primitives::log::Level;
using Capture = ostrel::primitives::log::Capture;

TEST(TestWorldDataSet, IsRecognisedAsTheEndOfRetailFilesAndOpens) {
  dattest::TempFolder temp;
  const fs::path folder = temp / "world data";
  ASSERT_TRUE(testing::write_end_of_retail_set(folder));
  EXPECT_TRUE(assets::holds_modern_files(folder));
  EXPECT_FALSE(assets::holds_classic_files(folder));
  auto era = assets::played_set(folder, ContainerEra::Modern);
  ASSERT_TRUE(era.has_value()) << era.error().text;
  EXPECT_EQ(*era, EraId::Eor);
  Capture capture;
  auto store = assets::open_world_files(folder, std::nullopt, std::nullopt);
  ASSERT_TRUE(store.has_value()) << store.error().text;
  EXPECT_EQ(store->container_era(), ContainerEra::Modern);
  EXPECT_FALSE(store->highres());
  EXPECT_TRUE(lines_at(capture, Level::Warn, kAssets).empty());
}

TEST(TestWorldDataSet, WritingAgainReplacesTheSetAndAFolderThatCannotBeMadeIsAnError) {
  dattest::TempFolder temp;
  const fs::path folder = temp.sub("set");
  // Another release's portal file in the way: the written set replaces it.
  write_modern(folder, {2071, 982, 994});
  EXPECT_FALSE(assets::played_set(folder, ContainerEra::Modern).has_value());
  ASSERT_TRUE(testing::write_end_of_retail_set(folder));
  auto era = assets::played_set(folder, ContainerEra::Modern);
  ASSERT_TRUE(era.has_value()) << era.error().text;
  EXPECT_EQ(*era, EraId::Eor);

  write_text(temp / "a file", "not a folder");
  auto refused = testing::write_end_of_retail_set(temp / "a file" / "set");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("a file"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace datasets_test

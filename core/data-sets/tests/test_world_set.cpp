#include <ostrel/client-link/testing/data_set.hpp>
#include <ostrel/client-link/testing/login_script.hpp>
#include <ostrel/data-sets/assets.hpp>
#include <ostrel/data-sets/ddd.hpp>
#include <ostrel/data-sets/log_targets.hpp>
#include <ostrel/data-sets/overlay_target.hpp>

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

// The world's patch, taken by the data patcher over the written set, lands in the world's
// overlay: the records a client reads afterwards are the patch's.
TEST(TestWorldDataSet, TakesTheWorldsPatchIntoAnOverlay) {
  using ostrel::data_sets::DddPatcher;
  using ostrel::data_sets::OverlayTarget;
  dattest::TempFolder temp;
  const fs::path data = temp / "data";
  const fs::path overlay = temp / "overlay";
  ASSERT_TRUE(testing::write_end_of_retail_set(data));
  DddPatcher patcher(OverlayTarget::make(overlay_at(overlay), open_modern(data), "test world"),
                     fixed_clock());
  patcher.answered_for("test world");
  const auto began = patcher.on_begin(testing::patch_begin());
  EXPECT_FALSE(began.end_due);
  const auto records = testing::patch_records();
  ASSERT_FALSE(records.empty());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto result = patcher.on_data(records[i]);
    ASSERT_TRUE(std::holds_alternative<ostrel::data_sets::outcome::Applied>(result.outcome))
        << (std::holds_alternative<ostrel::data_sets::outcome::Refused>(result.outcome)
                ? std::get<ostrel::data_sets::outcome::Refused>(result.outcome).refusal.message()
                : std::string("kept an older or its own iteration"));
    // The client owes the end of the patch after the last record, and only then.
    EXPECT_EQ(result.end_due, i + 1 == records.size());
  }
  const auto summary = patcher.on_end();
  EXPECT_EQ(summary.applied, records.size());
  EXPECT_EQ(summary.pending, 0U);
  EXPECT_FALSE(patcher.refusal().has_value());

  auto reopened = open_modern(data).with_overlay(overlay_at(overlay), std::nullopt);
  ASSERT_TRUE(reopened.has_value()) << reopened.error().message();
  for (const auto& record : records) {
    auto read = reopened->read_portal(ostrel::primitives::DataId{record.resource_id});
    ASSERT_TRUE(read.has_value()) << std::hex << record.resource_id;
    EXPECT_EQ(*read, record.data);
  }
}

}  // namespace
}  // namespace datasets_test

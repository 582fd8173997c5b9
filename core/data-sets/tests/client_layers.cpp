#include <ostrel/data-sets/client_layers.hpp>

#include <ostrel/assets/material.hpp>
#include <ostrel/dat/container.hpp>
#include <ostrel/dat/manifest.hpp>
#include <ostrel/data-sets/log_targets.hpp>

#include "support.hpp"

#include <gtest/gtest.h>

namespace datasets_test {
namespace {

using ostrel::data_sets::classic_portal_image;
using ostrel::data_sets::client_layers;
using ostrel::data_sets::CompiledLayer;
using ostrel::data_sets::open_client_layers;
using ostrel::primitives::ContainerEra;

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

TEST(ClassicPortalLayer, HoldsSevenClassicPicturesAndItsManifest) {
  const std::span<const std::uint8_t> image = classic_portal_image();
  ASSERT_EQ(image.size(), 42752U);
  auto file = dat::DatFile::header_only("classic-portal",
                                        std::make_shared<dat::SliceStorage>(image), dat::MODERN);
  ASSERT_TRUE(file.has_value()) << file.error().message();
  ASSERT_TRUE(file->load_directory().has_value());
  EXPECT_EQ(file->header().block_size, 256U);
  EXPECT_EQ(file->header().file_size, 42752U);

  const std::map<std::uint32_t, std::size_t> pictures = {
      {0x060069AE, 2766}, {0x060069AF, 2766}, {0x06006A6C, 3084}, {0x06006BEF, 3084},
      {0x06006BF0, 3084}, {0x06006BF1, 3084}, {0x0600708F, 3084}};
  std::vector<std::uint32_t> ids;
  for (const auto& entry : file->dir().entries) {
    ids.push_back(entry.id.value);
  }
  std::vector<std::uint32_t> expected_ids;
  for (const auto& [id, size] : pictures) {
    expected_ids.push_back(id);
  }
  expected_ids.push_back(dat::kManifestId.value);
  EXPECT_EQ(ids, expected_ids);

  auto manifest_bytes = file->read(dat::kManifestId);
  ASSERT_TRUE(manifest_bytes.has_value());
  ASSERT_GE(manifest_bytes->size(), 8U);
  EXPECT_EQ(std::string(manifest_bytes->begin(), manifest_bytes->begin() + 4), "VOVL");
  EXPECT_EQ(le32(*manifest_bytes, 4), 1U);
  auto manifest = dat::ContainerManifest::decode(*manifest_bytes);
  ASSERT_TRUE(manifest.has_value());
  EXPECT_EQ(manifest->world_key, "(the client's own records)");
  EXPECT_EQ(manifest->base_name, "portal.dat");

  for (const auto& [id, size] : pictures) {
    SCOPED_TRACE(id);
    auto bytes = file->read(DataId{id});
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), size);
    // Read as the classic files' pictures are: id, width, height, three bytes a pixel.
    auto picture =
        ostrel::assets::RenderSurface::decode_payload_in(ContainerEra::Classic, DataId{id}, *bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->id.value, id);
    EXPECT_EQ(12 + 3 * picture->width * picture->height, size);
    EXPECT_EQ(manifest->hashes.at(id), sha256(*bytes));
  }
}

TEST(ClientLayers, TheProcessListHoldsTheClassicPortalLayerOnce) {
  const auto& layers = client_layers();
  ASSERT_EQ(layers.size(), 1U);
  EXPECT_EQ(layers[0].era, ContainerEra::Classic);
  EXPECT_EQ(&client_layers(), &layers);
  EXPECT_TRUE(layers[0].layer->file.contains(DataId{0x0600708F}));
}

TEST(ClientLayers, ALayerThatWillNotOpenIsLeftOutWithAWarning) {
  const std::vector<std::uint8_t> broken(4096, 0x5A);
  const std::vector<CompiledLayer> images = {{"broken", broken},
                                             {"classic-portal", classic_portal_image()}};
  auto reason = dat::ClientLayer::from_static("broken", broken);
  ASSERT_FALSE(reason.has_value());
  ostrel::primitives::log::Capture capture;
  auto layers = open_client_layers(images);
  ASSERT_EQ(layers.size(), 1U);
  EXPECT_EQ(layers[0].era, ContainerEra::Classic);
  EXPECT_EQ(lines_at(capture, ostrel::primitives::log::Level::Warn,
                     ostrel::data_sets::log_targets::kAssets),
            std::vector<std::string>{"the client's broken layer will not open: " +
                                     reason.error().message()});
}

}  // namespace
}  // namespace datasets_test

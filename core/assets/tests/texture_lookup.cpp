#include <ostrel/assets/texture_lookup.hpp>

#include <ostrel/primitives/record_form.hpp>

#include "payload_builder.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ostrel::assets {
namespace {

using test::id;
using test::Payload;

// Records in memory with the era of the container each is said to be in; counts reads.
class MemoryTextures final : public TextureSource {
 public:
  bool granted = false;
  mutable std::map<DataId, int> reads;

  void add(DataId record, Payload payload, ContainerEra era = ContainerEra::Modern) {
    records_[record] = {std::move(payload.bytes), era};
  }

  dat::DatResult<std::vector<std::uint8_t>> read_typed(dat::DbType, DataId record) const override {
    ++reads[record];
    auto found = records_.find(record);
    if (found == records_.end()) {
      return std::unexpected(dat::DatError::not_found(record));
    }
    return found->second.first;
  }
  ContainerEra era_of(DataId record) const override {
    auto found = records_.find(record);
    return found == records_.end() ? ContainerEra::Modern : found->second.second;
  }
  bool highres_granted() const override { return granted; }

 private:
  std::map<DataId, std::pair<std::vector<std::uint8_t>, ContainerEra>> records_;
};

Payload surface(std::uint32_t texture, std::uint32_t palette = 0) {
  Payload p;
  return p.u32(0x2).u32(texture).u32(palette).f32s({0, 1, 1});
}

Payload solid_surface() {
  Payload p;
  return p.u32(0x1).u32(0xFF00FF00).f32s({0, 1, 1});
}

Payload texture(std::uint32_t self, std::initializer_list<std::uint32_t> levels) {
  Payload p;
  p.u32(self).u32(0).u8(0).u32(static_cast<std::uint32_t>(levels.size()));
  for (std::uint32_t level : levels) {
    p.u32(level);
  }
  return p;
}

// A 2 by 2 picture of the given format: 21 (four bytes a pixel) or 20 (three).
Payload picture(std::uint32_t self, std::uint32_t format, std::uint32_t palette = 0) {
  const std::uint32_t size = format == 21 ? 16 : format == 41 ? 4 : 12;
  Payload p;
  p.u32(self).u32(0).u32(2).u32(2).u32(format).u32(size).zeros(size);
  if (format == 41) {
    p.u32(palette);
  }
  return p;
}

Payload palette(std::uint32_t self) {
  Payload p;
  return p.u32(self).u32(1).u32(0xFF000000);
}

constexpr std::uint32_t kSurface = 0x08000001;
constexpr std::uint32_t kTexture = 0x05000001;
constexpr std::uint32_t kRegular = 0x06000001;
constexpr std::uint32_t kHigh = 0x06000002;

TEST(TextureLookup, SurfaceTexturePictureChainResolves) {
  MemoryTextures store;
  store.add(id(kSurface), surface(kTexture));
  store.add(id(kTexture), texture(kTexture, {kRegular}));
  store.add(id(kRegular), picture(kRegular, 21));
  TextureLookup lookup(store, HighRes::Allowed);
  auto resolved = lookup.resolve(id(kSurface));
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message();
  EXPECT_EQ(resolved->id, id(kRegular));
  EXPECT_EQ(resolved->picture.data_offset, 24U);
  EXPECT_EQ(resolved->payload.size(), 40U);
}

TEST(TextureLookup, DepthBudgetCountsRecords) {
  MemoryTextures store;
  store.add(id(kSurface), surface(kTexture));
  store.add(id(kRegular), picture(kRegular, 21));
  TextureLookup lookup(store, HighRes::Allowed);
  EXPECT_EQ(lookup.resolve_within(id(kRegular), 0).error(), AssetError::no_picture(id(kRegular)));
  EXPECT_TRUE(lookup.resolve_within(id(kRegular), 1).has_value());
  EXPECT_EQ(lookup.resolve_within(id(kSurface), 1).error(), AssetError::no_picture(id(kTexture)));
  EXPECT_EQ(lookup.resolve(id(0)).error(), AssetError::no_picture(id(0)));
}

TEST(TextureLookup, SolidSurfacesAndMissingRecords) {
  MemoryTextures store;
  store.add(id(kSurface), solid_surface());
  store.add(id(0x08000002), surface(kTexture));
  TextureLookup lookup(store, HighRes::Allowed);
  EXPECT_EQ(lookup.resolve(id(kSurface)).error(), AssetError::no_picture(id(kSurface)));
  auto missing = lookup.resolve(id(0x08000002));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, AssetError::Kind::ReadFailed);
  EXPECT_EQ(missing.error().id, id(kTexture));
  EXPECT_EQ(lookup.surface_palette(id(kSurface)), std::nullopt);
}

TEST(TextureLookup, HighResolutionChoiceBetweenTwoLevels) {
  struct Case {
    bool granted;
    std::uint32_t high_format;  // 0: the high-resolution record is missing
    bool regular_present;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {false, 21, true, kRegular}, {true, 21, true, kHigh},  {true, 20, true, kRegular},
      {true, 0, true, kRegular},   {true, 21, false, kHigh}, {false, 21, false, std::nullopt},
  };
  for (const Case& c : cases) {
    MemoryTextures store;
    store.granted = c.granted;
    store.add(id(kTexture), texture(kTexture, {kHigh, kRegular}));
    if (c.high_format != 0) {
      store.add(id(kHigh), picture(kHigh, c.high_format));
    }
    if (c.regular_present) {
      store.add(id(kRegular), picture(kRegular, 21));
    }
    TextureLookup lookup(store, HighRes::Allowed);
    auto resolved = lookup.resolve(id(kTexture));
    if (c.expected) {
      ASSERT_TRUE(resolved.has_value()) << resolved.error().message();
      EXPECT_EQ(resolved->id, id(*c.expected));
    } else {
      EXPECT_FALSE(resolved.has_value());
    }
    if (!c.granted) {
      EXPECT_EQ(store.reads.count(id(kHigh)), 0U) << "the high-resolution record was read";
    }
  }
  MemoryTextures forbidden;
  forbidden.granted = true;
  EXPECT_FALSE(TextureLookup(forbidden, HighRes::Forbidden).highres());
}

TEST(TextureLookup, ClassicTextureIsItsOwnPicture) {
  MemoryTextures store;
  Payload classic;
  classic.u32(kTexture).u32(10).u32(2).u32(1).zeros(6).align4();
  store.add(id(kTexture), classic, ContainerEra::Classic);
  TextureLookup lookup(store, HighRes::Allowed);
  auto resolved = lookup.resolve(id(kTexture));
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message();
  EXPECT_EQ(resolved->id, id(kTexture));
  EXPECT_EQ(resolved->picture.data_offset, 16U);
  EXPECT_EQ(resolved->picture.format, 243U);
  EXPECT_EQ(lookup.era_of(id(kTexture)), ContainerEra::Classic);
}

TEST(TextureLookup, SelfReferenceEndsWhenTheBudgetIsSpent) {
  MemoryTextures store;
  store.add(id(kTexture), texture(kTexture, {kTexture}));
  TextureLookup lookup(store, HighRes::Allowed);
  EXPECT_EQ(lookup.resolve(id(kTexture)).error(), AssetError::no_picture(id(kTexture)));
  EXPECT_EQ(store.reads[id(kTexture)], 4);
  store.add(id(kTexture), texture(kTexture, {}));
  EXPECT_EQ(lookup.resolve(id(kTexture)).error(), AssetError::no_picture(id(kTexture)));
}

TEST(TextureLookup, BrokenRecordsAreDecodeFailures) {
  MemoryTextures store;
  Payload broken = picture(kRegular, 21);
  broken.u8(0);
  store.add(id(kRegular), broken);
  TextureLookup lookup(store, HighRes::Allowed);
  auto resolved = lookup.resolve(id(kRegular));
  ASSERT_FALSE(resolved.has_value());
  EXPECT_EQ(resolved.error().kind, AssetError::Kind::DecodeFailed);
  EXPECT_EQ(resolved.error().message(),
            "decoding 0x06000001 failed: decoder stopped 1 bytes before the end of the payload");
}

TEST(TextureLookup, SurfacePalettePrefersThePicturesOwn) {
  constexpr std::uint32_t kOwn = 0x04000010;
  constexpr std::uint32_t kSurfaceOwn = 0x04000020;
  MemoryTextures store;
  store.add(id(kSurface), surface(kTexture, kSurfaceOwn));
  store.add(id(kTexture), texture(kTexture, {kRegular}));
  store.add(id(kRegular), picture(kRegular, 41, kOwn));
  store.add(id(kOwn), palette(kOwn));
  TextureLookup lookup(store, HighRes::Allowed);
  EXPECT_EQ(lookup.surface_palette(id(kSurface)), id(kOwn));
  // A picture palette that does not decode falls back to the surface's.
  store.add(id(kOwn), palette(kOwn + 1));
  EXPECT_EQ(lookup.surface_palette(id(kSurface)), id(kSurfaceOwn));
  // A picture palette of 0 and a surface palette of 0 give none.
  store.add(id(kSurface), surface(kTexture, 0));
  store.add(id(kRegular), picture(kRegular, 41, 0));
  EXPECT_EQ(lookup.surface_palette(id(kSurface)), std::nullopt);
  auto read = lookup.palette(id(0x04000099));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, AssetError::Kind::ReadFailed);
}

TEST(TextureLookup, WalkFailuresKeepTheirTextsAndForms) {
  const dat::DatError short_read = dat::DatError::overrun(4);
  const std::string cause = short_read.message();
  struct Case {
    AssetError error;
    std::string message;
    std::string form;
  };
  const Case cases[] = {
      {AssetError::read_failed(id(0x05000001), short_read), "reading 0x05000001 failed: " + cause,
       "ReadFailed { id: DataId(0x05000001), cause: \"" + cause + "\" }"},
      {AssetError::decode_failed(id(0x06000002), AssetError(short_read)),
       "decoding 0x06000002 failed: " + cause,
       "DecodeFailed { id: DataId(0x06000002), cause: \"" + cause + "\" }"},
      {AssetError::no_picture(id(0x08000001)), "0x08000001 leads to no picture",
       "NoPicture(DataId(0x08000001))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(primitives::to_form(c.error), c.form);
  }
}

}  // namespace
}  // namespace ostrel::assets

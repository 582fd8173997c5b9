// Material descriptions from game surfaces and art-pack maps, and the 80-byte records made
// from them.

#include <ostrel/engine/store/asset/material.hpp>

#include <ostrel/engine/render/shader_records.hpp>

#include "store_files.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using namespace shader;

assets::Surface solid(std::uint32_t colour, std::uint32_t type = 0x1) {
  assets::Surface s;
  s.surface_type = type;
  s.color_value = colour;
  return s;
}

assets::Surface pictured(std::uint32_t type, std::uint32_t picture) {
  assets::Surface s;
  s.surface_type = type;
  s.orig_texture_id = primitives::DataId{picture};
  return s;
}

double linear(std::uint8_t byte) {
  const double c = byte / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A maker that answers slot 10 + the order it was asked in, and records the keys.
struct CountingMaker {
  std::vector<TextureKey> asked;
  std::map<std::size_t, std::optional<std::uint32_t>> answers;
  TextureMaker maker() {
    return [this](const TextureKey& key) -> std::optional<std::uint32_t> {
      asked.push_back(key);
      const std::size_t n = asked.size() - 1;
      if (auto found = answers.find(n); found != answers.end()) {
        return found->second;
      }
      return static_cast<std::uint32_t>(10 + n);
    };
  }
};

TEST(SurfaceKinds, TerrainNamesAreTestedInOrder) {
  const std::pair<std::string, SurfaceKind> cases[] = {
      {"Seashore", SurfaceKind::Water},
      {"Iceberg Lava", SurfaceKind::Ice},
      {"Obsidian Plain", SurfaceKind::Stone},
      {"LUSH grass", SurfaceKind::Foliage},
      {"", SurfaceKind::Soil},
      {"Volcano Rim", SurfaceKind::Molten},
      {"Snowy Rock", SurfaceKind::Snow},
      {"Dirt Road", SurfaceKind::Soil},
      {"Dense Forest", SurfaceKind::Foliage},
      {"Rocky Lava", SurfaceKind::Molten},
  };
  for (const auto& [name, kind] : cases) {
    EXPECT_EQ(surface_kind::of_terrain_name(name), kind) << name;
  }
  EXPECT_EQ(surface_kind::ALL.size(), 11u);
  for (std::size_t k = 0; k < surface_kind::ALL.size(); ++k) {
    EXPECT_EQ(static_cast<std::size_t>(surface_kind::ALL[k]), k);
  }
  EXPECT_FLOAT_EQ(surface_kind::roughness(SurfaceKind::Water), 0.06f);
  EXPECT_FLOAT_EQ(surface_kind::metal(SurfaceKind::Metal), 1.0f);
  EXPECT_FLOAT_EQ(surface_kind::metal(SurfaceKind::Stone), 0.0f);
}

TEST(DescribeSurface, SolidColourIsInLinearLightWithoutABasePicture) {
  const MaterialDesc d = describe_surface(solid(0xFF808080), false, std::nullopt, {}, {});
  EXPECT_NEAR(d.base_color[0], 0.2159, 5e-5);
  EXPECT_NEAR(d.base_color[1], 0.2159, 5e-5);
  EXPECT_NEAR(d.base_color[2], linear(0x80), 1e-6);
  EXPECT_FLOAT_EQ(d.base_color[3], 1.0f);
  EXPECT_FALSE(d.base.has_value());
  EXPECT_EQ(d.flags & M_HAS_BASE, 0u);
  const MaterialRecord r = MaterialRecord::from(d, [](const TextureKey&) { return 5u; });
  EXPECT_EQ(r.tex_base, NO_TEXTURE);
  EXPECT_FLOAT_EQ(r.alpha_cutoff, 0.5f);
  EXPECT_EQ(r.kind, static_cast<std::uint32_t>(SurfaceKind::Plain));
  EXPECT_FLOAT_EQ(r.roughness, 0.8f);
}

TEST(DescribeSurface, BlendingCutoutsAndIce) {
  struct Case {
    std::uint32_t type;
    bool glacier;
    std::optional<float> clear;
    std::uint32_t set;
    std::uint32_t clear_bits;
  };
  const Case cases[] = {
      // Clip map alone is cut out; with an alpha bit it blends instead.
      {0x4, false, {}, M_CUTOUT | M_HAS_BASE, M_TRANSLUCENT | M_ALPHA},
      {0x4 | 0x100, false, {}, M_TRANSLUCENT | M_ALPHA, M_CUTOUT},
      {0x2 | 0x10000, false, {}, M_TRANSLUCENT | M_ADDITIVE, M_ALPHA | M_CUTOUT},
      {0x2 | 0x10, false, {}, M_TRANSLUCENT, M_ADDITIVE},
      // Glacier ice never blends, whatever its bits, and keeps writing depth.
      {0x2 | 0x10 | 0x10000 | 0x200,
       true,
       {},
       M_ICE,
       M_TRANSLUCENT | M_ADDITIVE | M_ALPHA | M_TINTED_ICE | M_SEE_THROUGH},
      // Ice in its picture's colour shows what lies behind it.
      {0x2 | 0x10, false, 0.4f, M_ICE | M_TINTED_ICE | M_SEE_THROUGH, M_TRANSLUCENT},
      {0x4 | 0x10, true, {}, M_ICE | M_CUTOUT, M_TRANSLUCENT},
  };
  for (const Case& c : cases) {
    assets::Surface s = pictured(c.type, 0x05000010);
    s.translucency = 0.25f;
    PackMaps maps;
    maps.glacier_ice = c.glacier;
    maps.matter.clear = c.clear;
    const MaterialDesc d = describe_surface(s, false, std::nullopt, {}, maps);
    EXPECT_EQ(d.flags & c.set, c.set) << std::hex << c.type;
    EXPECT_EQ(d.flags & c.clear_bits, 0u) << std::hex << c.type;
    const bool blended = (d.flags & M_TRANSLUCENT) != 0;
    const bool translucent_bit = (c.type & 0x10) != 0 && !c.glacier && !c.clear;
    EXPECT_FLOAT_EQ(d.base_color[3], translucent_bit ? 0.75f : 1.0f) << std::hex << c.type;
    EXPECT_EQ(blended, (c.set & M_TRANSLUCENT) != 0);
    const MaterialRecord r = MaterialRecord::from(d, [](const TextureKey&) { return 3u; });
    EXPECT_EQ((r.flags & M_SEE_THROUGH) != 0, (r.flags & M_TINTED_ICE) != 0);
  }
}

TEST(DescribeSurface, PicturesKeysKindsAndSwaps) {
  const PaletteSwap swap{0x04000001, {{0x04000002, 0, 4}}, true};
  const MaterialDesc keyed = describe_surface(pictured(0x4, 0x05000010), true, swap, {}, {});
  ASSERT_TRUE(keyed.base.has_value());
  EXPECT_EQ(*keyed.base, (TextureKey{texture_key::GamePicture{swap, 0x05000010, true}}));
  EXPECT_FLOAT_EQ(keyed.base_color[0], 1.0f);
  EXPECT_NE(keyed.flags & M_TWO_SIDED, 0u);

  // The two molten pictures; a classed clip picture; 255 counts as Plain.
  const ClipKinds kinds{{0x05000020, static_cast<std::uint8_t>(SurfaceKind::Foliage)},
                        {0x05000021, 255}};
  EXPECT_EQ(describe_surface(pictured(0x2, 0x5001824), false, {}, {}, {}).kind,
            SurfaceKind::Molten);
  const MaterialDesc leaf = describe_surface(pictured(0x4, 0x05000020), false, {}, kinds, {});
  EXPECT_EQ(leaf.kind, SurfaceKind::Foliage);
  EXPECT_NE(leaf.flags & M_FOLIAGE, 0u);
  EXPECT_FLOAT_EQ(leaf.roughness, 0.7f);
  EXPECT_EQ(describe_surface(pictured(0x4, 0x05000021), false, {}, kinds, {}).kind,
            SurfaceKind::Plain);
  // A pack's kind wins; metal matter makes metal; gloss sets the roughness.
  PackMaps maps;
  maps.kind = SurfaceKind::Water;
  maps.matter.gloss = 0.9f;
  const MaterialDesc water = describe_surface(pictured(0x2, 0x05000020), false, {}, kinds, maps);
  EXPECT_EQ(water.kind, SurfaceKind::Water);
  EXPECT_NE(water.flags & M_WATER, 0u);
  EXPECT_NEAR(water.roughness, 0.1f, 1e-6);
  maps.matter.metal = 0.5f;
  const MaterialDesc metal = describe_surface(pictured(0x2, 0x05000020), false, {}, kinds, maps);
  EXPECT_EQ(metal.kind, SurfaceKind::Metal);
  EXPECT_FLOAT_EQ(metal.metal, 1.0f);
  // Without a metal map the colour takes the metal value, and the tint is 1.
  EXPECT_FLOAT_EQ(metal.base_color[0], 0.5f);
  EXPECT_FLOAT_EQ(metal.emissive[3], 1.0f);
}

TEST(DescribeSurface, ProjectedMapsOnSurfacesWithoutAPicture) {
  PackMaps maps;
  maps.base = texture_key::Pack{"material:1:0"};
  maps.projected_size = 2.5f;
  const MaterialDesc coloured = describe_surface(solid(0xFF404040), false, {}, {}, maps);
  EXPECT_NE(coloured.flags & M_HAS_BASE, 0u);
  EXPECT_NE(coloured.flags & M_PROJECTED, 0u);
  EXPECT_NEAR(coloured.base_color[0], linear(0x40), 1e-6);
  EXPECT_EQ(coloured.projected_size, 2.5f);
  const MaterialRecord record =
      MaterialRecord::from(coloured, [](const TextureKey&) { return 4u; });
  EXPECT_FLOAT_EQ(record.alpha_cutoff, 2.5f);

  assets::Surface bare;
  bare.surface_type = 0x1;
  const MaterialDesc uncoloured = describe_surface(bare, false, {}, {}, maps);
  EXPECT_EQ(uncoloured.flags & M_HAS_BASE, 0u);
  EXPECT_NE(uncoloured.flags & M_PROJECTED, 0u);
  EXPECT_FLOAT_EQ(uncoloured.base_color[0], 1.0f);
}

TEST(DescribeSurface, PoolsWaterBodiesWetAndGlow) {
  // The game's untextured pool: solid and translucent, cyan, 0.65.
  assets::Surface pool = solid(0xFF00FFFF, 0x1 | 0x10);
  pool.translucency = 0.652f;
  EXPECT_NE(describe_surface(pool, false, {}, {}, {}).flags & M_POOL, 0u);
  pool.translucency = 0.66f;
  EXPECT_EQ(describe_surface(pool, false, {}, {}, {}).flags & M_POOL, 0u);
  EXPECT_NE(describe_surface(pictured(0x2, 0x50001B6), false, {}, {}, {}).flags & M_POOL, 0u);
  EXPECT_EQ(describe_surface(pictured(0x2 | 0x10000, 0x50001B6), false, {}, {}, {}).flags & M_POOL,
            0u);

  PackMaps stream;
  stream.matter.water_terrain = 16;
  const MaterialDesc running = describe_surface(solid(0xFF000000), false, {}, {}, stream);
  EXPECT_EQ(running.flags & (M_BODY | M_POOL | M_STREAM), M_BODY | M_POOL | M_STREAM);
  EXPECT_EQ(running.body_terrain, 16);
  const MaterialRecord record = MaterialRecord::from(running, [](const TextureKey&) { return 1u; });
  EXPECT_EQ(record.views, 16u);
  stream.matter.water_terrain = 21;
  EXPECT_EQ(describe_surface(solid(0xFF000000), false, {}, {}, stream).flags & M_BODY, 0u);

  PackMaps wet;
  wet.matter.wet = 1.0f;
  const MaterialDesc soaked = describe_surface(solid(0xFFFFFFFF), false, {}, {}, wet);
  EXPECT_NEAR(soaked.base_color[0], 0.45f, 1e-6);
  EXPECT_NEAR(soaked.roughness, 0.04f, 1e-6);

  assets::Surface glowing = solid(0xFF000000);
  glowing.luminosity = 3.0f;
  const MaterialDesc lit = describe_surface(glowing, false, {}, {}, {});
  EXPECT_FLOAT_EQ(lit.emissive[0], 1.0f);
  EXPECT_NE(lit.flags & M_LUMINOUS, 0u);
  PackMaps night;
  night.matter.night_glow = 0.3f;
  night.matter.refraction = 1.33f;
  const MaterialDesc dusk = describe_surface(glowing, false, {}, {}, night);
  EXPECT_FLOAT_EQ(dusk.emissive[0], 0.3f);
  EXPECT_FLOAT_EQ(dusk.emissive[2], 1.33f);
  EXPECT_NE(dusk.flags & M_NIGHT_GLOW, 0u);
  EXPECT_EQ(dusk.flags & M_LUMINOUS, 0u);
}

TEST(MaterialRecords, MakerOrderAndLostMaps) {
  PackMaps maps;
  maps.normal = texture_key::Pack{"n"};
  maps.height = texture_key::Pack{"h"};
  maps.rough_metal = texture_key::Pack{"r"};
  maps.occlusion = texture_key::Pack{"o"};
  maps.metal = texture_key::Pack{"m"};
  maps.clear = texture_key::Pack{"c"};
  maps.matter.clear = 0.5f;
  MaterialDesc d = describe_surface(pictured(0x2, 0x05000030), false, {}, {}, maps);
  // The clear map is dropped while there is a metal map.
  EXPECT_FALSE(d.clear.has_value());
  EXPECT_EQ(d.flags & M_HAS_CLEAR, 0u);
  d.flags |= M_FACE;
  d.face_maps = FaceMaps{texture_key::FaceMap{1}, texture_key::EdgeMap{1}, texture_key::FaceTile{}};

  CountingMaker counting;
  counting.answers[0] = std::nullopt;  // the base picture fails
  const MaterialRecord r = MaterialRecord::from(d, counting.maker());
  ASSERT_EQ(counting.asked.size(), 9u);
  EXPECT_EQ(counting.asked[0], (TextureKey{texture_key::GamePicture{{}, 0x05000030, false}}));
  EXPECT_EQ(counting.asked[1], (TextureKey{texture_key::Pack{"n"}}));
  EXPECT_EQ(counting.asked[4], (TextureKey{texture_key::Pack{"o"}}));
  EXPECT_EQ(counting.asked[5], (TextureKey{texture_key::Pack{"m"}}));
  EXPECT_EQ(counting.asked[8], (TextureKey{texture_key::FaceTile{}}));
  // The failed base keeps its colour but loses its bit.
  EXPECT_EQ(r.tex_base, NO_TEXTURE);
  EXPECT_EQ(r.flags & M_HAS_BASE, 0u);
  EXPECT_FLOAT_EQ(r.base_color[0], 1.0f);
  EXPECT_EQ(r.tex_normal, 11u);
  EXPECT_EQ(r.tex_occlusion, 14u);
  EXPECT_EQ(r.tex_metal, 15u);
  // A metal map rules out face detail.
  EXPECT_EQ(r.flags & M_FACE, 0u);
}

TEST(MaterialRecords, FaceDetailNeedsAllThreeMapsInSixteenBitSlots) {
  MaterialDesc d = describe_surface(pictured(0x2, 0x05000031), false, {}, {}, {});
  d.flags |= M_FACE;
  d.face_maps = FaceMaps{texture_key::FaceMap{7}, texture_key::EdgeMap{7}, texture_key::FaceTile{}};
  const auto maker = [](std::uint32_t edge) {
    return [edge](const TextureKey& key) -> std::optional<std::uint32_t> {
      if (std::holds_alternative<texture_key::FaceMap>(key)) {
        return 300u;
      }
      if (std::holds_alternative<texture_key::EdgeMap>(key)) {
        return edge;
      }
      if (std::holds_alternative<texture_key::FaceTile>(key)) {
        return 500u;
      }
      return 2u;
    };
  };
  const MaterialRecord face = MaterialRecord::from(d, maker(400));
  EXPECT_NE(face.flags & M_FACE, 0u);
  EXPECT_EQ(face.views, 300u | (400u << 16));
  EXPECT_EQ(face.tex_metal, 500u);
  EXPECT_EQ(face.tex_base, 2u);

  const MaterialRecord far = MaterialRecord::from(d, maker(70000));
  EXPECT_EQ(far.flags & M_FACE, 0u);
  EXPECT_EQ(far.flags, face.flags & ~M_FACE);
  EXPECT_EQ(far.views, 0u);
  EXPECT_EQ(far.tex_metal, NO_TEXTURE);
  EXPECT_EQ(far.tex_base, 2u);
  EXPECT_EQ(far.base_color, face.base_color);
}

TEST(MaterialRecords, EightyBytesInTheTablesOrder) {
  MaterialRecord a;
  a.base_color = {0.25f, 0.5f, 0.75f, 1.0f};
  a.emissive = {2.0f, 0.125f, 1.33f, -1.0f};
  a.tex_base = 7;
  a.tex_normal = 8;
  a.tex_height = 9;
  a.tex_rough_metal = 10;
  a.tex_occlusion = 11;
  a.tex_metal = NO_TEXTURE;
  a.flags = M_HAS_BASE | M_STREAM;
  a.kind = 9;
  a.roughness = 0.35f;
  a.metal = 1.0f;
  a.alpha_cutoff = 0.5f;
  a.views = 0x00120034;
  MaterialRecord b;
  b.base_color = {1.0f, 0.0f, 0.0f, 0.5f};
  b.flags = M_TRANSLUCENT;
  b.kind = 10;
  b.alpha_cutoff = 3.0f;

  std::vector<std::byte> out;
  a.write(out);
  b.write(out);
  testing::RecordWords words;
  for (const MaterialRecord* r : {&a, &b}) {
    for (const float v : r->base_color) {
      words.f32(v);
    }
    for (const float v : r->emissive) {
      words.f32(v);
    }
    words.u32(r->tex_base).u32(r->tex_normal).u32(r->tex_height).u32(r->tex_rough_metal);
    words.u32(r->tex_occlusion).u32(r->tex_metal).u32(r->flags).u32(r->kind);
    words.f32(r->roughness).f32(r->metal).f32(r->alpha_cutoff).u32(r->views);
  }
  ASSERT_EQ(out.size(), 160u);
  EXPECT_EQ(out, words.bytes);
}

TEST(MoltenDress, FingerprintsOfTheKnownPicturesMatchWithinTenBits) {
  const Fingerprint known = *Fingerprint::parse("picture 128x128 0c1966a006f9ffae");
  const auto source = [](std::optional<Fingerprint> answer) {
    return FingerprintSource([answer](std::uint32_t) { return answer; });
  };
  const std::vector<std::uint32_t> with = {0x04000001, 0x4000BA5};
  const std::vector<std::uint32_t> without = {0x04000001};
  // 0x5001310 only in its palette.
  EXPECT_TRUE(molten_dress(0x5001310, with, source(known)));
  EXPECT_FALSE(molten_dress(0x5001310, without, source(known)));
  // Ten bits apart still match, eleven do not; the same aspect at another size matches.
  Fingerprint near = known;
  near.hash ^= 0x3FF;
  EXPECT_TRUE(molten_dress(0x5001310, with, source(near)));
  near.hash ^= 0x400;
  EXPECT_FALSE(molten_dress(0x5001310, with, source(near)));
  Fingerprint larger = known;
  larger.width = 256;
  larger.height = 256;
  EXPECT_TRUE(molten_dress(0x5001310, with, source(larger)));
  larger.height = 128;
  EXPECT_FALSE(molten_dress(0x5001310, with, source(larger)));
  const Fingerprint small = *Fingerprint::parse("picture 64x64 fc0428dad040317f");
  EXPECT_TRUE(molten_dress(0x50018B6, without, source(small)));
  EXPECT_FALSE(molten_dress(0x50018B5, without, source(small)));
  EXPECT_FALSE(molten_dress(0x50018B6, without, source(std::nullopt)));
  EXPECT_FALSE(molten_dress(0x05000001, with, source(known)));
  EXPECT_FALSE(molten_dress(std::nullopt, with, source(known)));
  // A model fingerprint matches only a model of an equal hash.
  const Fingerprint model = *Fingerprint::parse("model 0c1966a006f9ffae");
  EXPECT_FALSE(molten_dress(0x5001310, with, source(model)));
  EXPECT_TRUE(fingerprints_match(model, model));
  Fingerprint other_model = model;
  other_model.hash ^= 1;
  EXPECT_FALSE(fingerprints_match(model, other_model));
}

TEST(Fingerprints, TextFormsParse) {
  const auto picture = Fingerprint::parse("picture 128x64 0c1966a006f9ffae");
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->kind, Fingerprint::Kind::Picture);
  EXPECT_EQ(picture->width, 128u);
  EXPECT_EQ(picture->height, 64u);
  EXPECT_EQ(picture->hash, 0x0c1966a006f9ffaeull);
  const auto model = Fingerprint::parse("model FFFFFFFFFFFFFFFF");
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ(model->kind, Fingerprint::Kind::Model);
  EXPECT_EQ(model->hash, ~0ull);
  for (const char* bad :
       {"", "model", "model 0c1966a006f9ffa", "model 0c1966a006f9ffae0", "picture 0c1966a006f9ffae",
        "picture 128 0c1966a006f9ffae", "picture x128 0c1966a006f9ffae",
        "picture 128x-1 0c1966a006f9ffae", "picture 128x128 0c1966a006f9ffag",
        "image 128x128 0c1966a006f9ffae", "picture 99999999999x1 0c1966a006f9ffae"}) {
    EXPECT_FALSE(Fingerprint::parse(bad).has_value()) << bad;
  }
}

TEST(TextureKeys, EqualityAndHashCoverTheVariantAndEveryField) {
  const std::vector<TextureKey> keys = {
      texture_key::GamePicture{{}, 5, false},
      texture_key::GamePicture{{}, 5, true},
      texture_key::GamePicture{PaletteSwap{1, {}, true}, 5, false},
      texture_key::GamePicture{PaletteSwap{1, {}, false}, 5, false},
      texture_key::Pack{"image:1:0"},
      texture_key::Pack{"image:1:1"},
      texture_key::Ground{5, 1},
      texture_key::Ground{5, 2},
      texture_key::Unkeyed{5},
      texture_key::Graded{5, std::nullopt},
      texture_key::Graded{5, ColourGrade{}},
      texture_key::Graded{5, ColourGrade{1024, 1, 1024, 0, 1024, 0}},
      texture_key::FaceMap{5},
      texture_key::EdgeMap{5},
      texture_key::FaceTile{},
      texture_key::GradedKeyed{5, true, std::nullopt},
      texture_key::GradedKeyed{5, false, std::nullopt},
  };
  EXPECT_EQ(TextureKey{texture_key::Unkeyed{}}.index(), 3u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(hash_of(keys[i]), hash_of(TextureKey(keys[i])));
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      EXPECT_NE(keys[i], keys[j]) << i << " " << j;
      EXPECT_NE(hash_of(keys[i]), hash_of(keys[j])) << i << " " << j;
    }
  }
}

TEST(PackMapsValues, EmptyMapsOfferNothingAndCompareWhole) {
  const PackMaps empty = PackMaps::empty();
  EXPECT_FALSE(empty.base || empty.normal || empty.height || empty.rough_metal || empty.occlusion ||
               empty.metal || empty.clear || empty.projected_size || empty.kind ||
               empty.matter.water_terrain);
  EXPECT_FLOAT_EQ(empty.matter.refraction, 0.0f);
  const NoOverrides none;
  const assets::Surface surface = solid(0xFF000000);
  EXPECT_EQ(none.maps(surface), empty);
  EXPECT_EQ(none.solid_maps(0x08000001, 1), empty);
  EXPECT_EQ(none.maps_for(surface, {}, false, {}), empty);
  PackMaps other = empty;
  other.matter.refraction = 1.0f;
  EXPECT_NE(other, empty);
  other = empty;
  other.packed_surface = true;
  EXPECT_NE(other, empty);
}

}  // namespace
}  // namespace ostrel::engine

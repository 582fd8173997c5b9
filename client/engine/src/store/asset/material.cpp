#include <ostrel/engine/store/asset/material.hpp>

#include <ostrel/engine/render/shader_records.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace ostrel::engine {

using namespace shader;

namespace {

// Surface type bits.
constexpr std::uint32_t kSolidColour = 0x1;
constexpr std::uint32_t kPicture = 0x2;
constexpr std::uint32_t kClipMap = 0x4;
constexpr std::uint32_t kTranslucent = 0x10;
constexpr std::uint32_t kAlphaBits = 0x100 | 0x200;
constexpr std::uint32_t kAdditive = 0x10000;

// The two game pictures of molten rock without a fingerprint test.
constexpr std::uint32_t kMoltenPictures[] = {0x5001824, 0x5002A45};
// The basins' water pictures, and the colour and translucency of the game's untextured pools.
constexpr std::uint32_t kPoolPictures[] = {0x50001B6, 0x5002921};
constexpr std::uint32_t kPoolColour = 0xFF00FFFF;
constexpr float kPoolTranslucency = 0.65f;
constexpr float kPoolSlack = 0.005f;
// The water terrain types of a model's water; 16 is running water.
constexpr std::uint8_t kFirstWaterType = 16;
constexpr std::uint8_t kLastWaterType = 20;
constexpr std::uint8_t kStreamType = 16;
// A clip kinds entry of this value counts as Plain.
constexpr std::uint8_t kNoKind = 255;
// Face-map and edge-map slots share the views word, 16 bits each.
constexpr std::uint32_t kFaceSlotLimit = 65536;
// Fingerprint hashes at most this many bits apart still match.
constexpr int kMatchBits = 10;

constexpr std::array<float, 11> kRoughness{0.8f, 0.75f, 0.7f,  0.35f, 0.95f, 0.95f,
                                           0.7f, 0.06f, 0.55f, 0.8f,  0.3f};
static_assert(kNoTextureSlot == NO_TEXTURE);
static_assert(kRoughness == KIND_ROUGHNESS, "the shaders read the same roughness table");

std::size_t mix(std::size_t h, std::uint64_t value) {
  h ^= value + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

std::size_t mix_grade(std::size_t h, const std::optional<ColourGrade>& grade) {
  h = mix(h, grade.has_value() ? 1 : 0);
  if (grade) {
    for (const std::int16_t v : {grade->red_scale, grade->red_offset, grade->green_scale,
                                 grade->green_offset, grade->blue_scale, grade->blue_offset}) {
      h = mix(h, static_cast<std::uint16_t>(v));
    }
  }
  return h;
}

struct KeyHasher {
  std::size_t h;
  std::size_t operator()(const texture_key::GamePicture& k) const {
    std::size_t out = mix(h, k.swap.has_value() ? 1 : 0);
    if (k.swap) {
      out = mix(out, hash_of(*k.swap));
    }
    return mix(mix(out, k.id), k.keyed ? 1 : 0);
  }
  std::size_t operator()(const texture_key::Pack& k) const {
    return mix(h, std::hash<std::string>{}(k.name));
  }
  std::size_t operator()(const texture_key::Ground& k) const {
    return mix(mix(h, k.id), k.terrain_type);
  }
  std::size_t operator()(const texture_key::Unkeyed& k) const { return mix(h, k.id); }
  std::size_t operator()(const texture_key::Graded& k) const {
    return mix_grade(mix(h, k.id), k.grade);
  }
  std::size_t operator()(const texture_key::FaceMap& k) const { return mix(h, k.id); }
  std::size_t operator()(const texture_key::EdgeMap& k) const { return mix(h, k.id); }
  std::size_t operator()(const texture_key::FaceTile&) const { return h; }
  std::size_t operator()(const texture_key::GradedKeyed& k) const {
    return mix_grade(mix(mix(h, k.id), k.keyed ? 1 : 0), k.grade);
  }
};

bool contains(std::span<const std::uint32_t> list, std::uint32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The slot the maker gives for an optional key: none when there is no key or no slot.
std::optional<std::uint32_t> slot_for(const std::optional<TextureKey>& key,
                                      const TextureMaker& maker) {
  if (!key) {
    return std::nullopt;
  }
  return maker(*key);
}

}  // namespace

namespace surface_kind {

float roughness(SurfaceKind kind) {
  return kRoughness[static_cast<std::size_t>(kind)];
}

float metal(SurfaceKind kind) {
  return kind == SurfaceKind::Metal ? 1.0f : 0.0f;
}

std::optional<SurfaceKind> from_byte(std::uint8_t value) {
  if (value >= ALL.size()) {
    return std::nullopt;
  }
  return ALL[value];
}

SurfaceKind of_terrain_name(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
  if (has("water") || has("sea")) {
    return SurfaceKind::Water;
  }
  if (has("snow")) {
    return SurfaceKind::Snow;
  }
  if (has("ice")) {
    return SurfaceKind::Ice;
  }
  if (has("volcano") || has("lava")) {
    return SurfaceKind::Molten;
  }
  if (has("rock") || has("obsidian")) {
    return SurfaceKind::Stone;
  }
  if (has("grass") || has("forest") || has("lush")) {
    return SurfaceKind::Foliage;
  }
  return SurfaceKind::Soil;
}

}  // namespace surface_kind

std::size_t hash_of(const TextureKey& key) {
  return std::visit(KeyHasher{mix(0, key.index())}, key);
}

MaterialDesc describe_surface(const assets::Surface& s, bool two_sided,
                              std::optional<PaletteSwap> swap, const ClipKinds& clip_kinds,
                              const PackMaps& m) {
  MaterialDesc d;
  const std::uint32_t type = s.surface_type;
  const Matter& matter = m.matter;
  std::uint32_t flags = 0;

  // 1. A picture to draw.
  const bool textured = (type & (kPicture | kClipMap)) != 0 && s.orig_texture_id.has_value();
  const std::uint32_t picture = textured ? s.orig_texture_id->value : 0;

  // 2. The kind.
  SurfaceKind kind = SurfaceKind::Plain;
  if (m.kind) {
    kind = *m.kind;
  } else if (textured) {
    if (auto entry = clip_kinds.find(picture); entry != clip_kinds.end()) {
      kind = entry->second == kNoKind
                 ? SurfaceKind::Plain
                 : surface_kind::from_byte(entry->second).value_or(SurfaceKind::Plain);
    } else if (contains(kMoltenPictures, picture)) {
      kind = SurfaceKind::Molten;
    }
  }

  // 3. Roughness and metal.
  if (matter.metal) {
    kind = SurfaceKind::Metal;
    d.roughness = 0.35f;
    d.metal = 1.0f;
  } else {
    d.roughness = surface_kind::roughness(kind);
    d.metal = surface_kind::metal(kind);
  }
  if (matter.gloss) {
    d.roughness = 1.0f - *matter.gloss;
  }
  d.kind = kind;

  // 4. The base picture; a swap not used is dropped.
  if (m.base) {
    d.base = m.base;
  } else if (textured) {
    d.base = texture_key::GamePicture{std::move(swap), picture, (type & kClipMap) != 0};
  }

  // 5, 6. Projected maps and the base colour.
  const bool projected = !textured && m.projected_size.has_value();
  Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  if (d.base && !projected) {
    flags |= M_HAS_BASE;
  } else if (s.color_value) {
    const std::uint32_t c = *s.color_value;
    colour[0] = srgb_to_linear(static_cast<std::uint8_t>(c >> 16));
    colour[1] = srgb_to_linear(static_cast<std::uint8_t>(c >> 8));
    colour[2] = srgb_to_linear(static_cast<std::uint8_t>(c));
    if (d.base) {
      flags |= M_HAS_BASE;
    }
  }
  if (projected) {
    flags |= M_PROJECTED;
    d.projected_size = m.projected_size;
  }

  // 7. Ice, blending and cut-outs.
  const bool ice = m.glacier_ice || matter.clear.has_value();
  bool blended = false;
  if (ice) {
    flags |= M_ICE;
    if (matter.clear) {
      flags |= M_TINTED_ICE;
    }
  } else {
    if ((type & kTranslucent) != 0) {
      colour[3] = std::clamp(1.0f - s.translucency, 0.0f, 1.0f);
    }
    blended = (type & (kTranslucent | kAdditive | kAlphaBits)) != 0;
    if (blended) {
      flags |= M_TRANSLUCENT;
    }
    if ((type & kAdditive) != 0) {
      flags |= M_ADDITIVE;
    }
    if ((type & kAlphaBits) != 0) {
      flags |= M_ALPHA;
    }
  }
  if ((type & kClipMap) != 0 && !blended) {
    flags |= M_CUTOUT;
  }

  // 8. The clear map.
  if (m.clear && matter.clear && !m.metal) {
    d.clear = m.clear;
    flags |= M_HAS_CLEAR | M_TINTED_ICE;
  }

  // 9. Basins.
  if ((type & kAdditive) == 0 && !ice) {
    const bool pool_picture = textured && contains(kPoolPictures, picture);
    const bool pool_colour = (type & kSolidColour) != 0 && (type & kTranslucent) != 0 &&
                             s.color_value == kPoolColour &&
                             std::abs(s.translucency - kPoolTranslucency) < kPoolSlack;
    if (pool_picture || pool_colour) {
      flags |= M_POOL;
    }
  }

  // 10. A model's water.
  if (!ice && matter.water_terrain && *matter.water_terrain >= kFirstWaterType &&
      *matter.water_terrain <= kLastWaterType) {
    flags |= M_BODY | M_POOL;
    if (*matter.water_terrain == kStreamType) {
      flags |= M_STREAM;
    }
    d.body_terrain = matter.water_terrain;
  }

  // 11. Metal tint.
  const float v = matter.metal.value_or(1.0f);
  if (!m.metal) {
    colour[0] *= v;
    colour[1] *= v;
    colour[2] *= v;
  }
  d.emissive[3] = m.metal ? v : 1.0f;

  // 12. Wet.
  if (matter.wet) {
    const float w = *matter.wet;
    for (int c = 0; c < 3; ++c) {
      colour[c] *= 1.0f - 0.55f * w;
    }
    d.roughness = std::min(d.roughness, 0.3f - 0.26f * w);
  }

  // 13. Sides, kinds and maps.
  if (two_sided) {
    flags |= M_TWO_SIDED;
  }
  if (kind == SurfaceKind::Foliage) {
    flags |= M_FOLIAGE;
  }
  if (kind == SurfaceKind::Water) {
    flags |= M_WATER;
  }
  if (m.normal) {
    flags |= M_HAS_NORMAL;
  }
  if (m.height) {
    flags |= M_HAS_HEIGHT;
  }
  if (m.rough_metal) {
    flags |= M_HAS_ROUGH_METAL;
  }
  if (m.occlusion) {
    flags |= M_HAS_OCCLUSION;
  }
  if (m.metal) {
    flags |= M_HAS_METAL;
  }
  if (m.packed_surface) {
    flags |= M_PACKED_SURFACE;
  }

  // 14. Glow.
  if (matter.night_glow) {
    d.emissive[0] = *matter.night_glow;
    flags |= M_NIGHT_GLOW;
  } else {
    d.emissive[0] = std::max(std::min(s.luminosity, 1.0f), matter.glow.value_or(0.0f));
    if (d.emissive[0] > 0.0f) {
      flags |= M_LUMINOUS;
    }
  }

  // 15. Clearness and refraction.
  d.emissive[1] = matter.clear.value_or(0.0f);
  d.emissive[2] = matter.refraction;

  // 16. The other maps.
  d.normal = m.normal;
  d.height = m.height;
  d.rough_metal = m.rough_metal;
  d.occlusion = m.occlusion;
  d.metal_map = m.metal;

  if ((flags & M_TINTED_ICE) != 0) {
    flags |= M_SEE_THROUGH;
  }
  d.base_color = colour;
  d.flags = flags;
  return d;
}

bool fingerprints_match(const Fingerprint& expected, const Fingerprint& own) {
  if (expected.kind != own.kind) {
    return false;
  }
  if (expected.kind == Fingerprint::Kind::Model) {
    return expected.hash == own.hash;
  }
  const bool same_aspect =
      std::uint64_t{expected.width} * own.height == std::uint64_t{own.width} * expected.height;
  return same_aspect && std::popcount(expected.hash ^ own.hash) <= kMatchBits;
}

bool molten_dress(std::optional<std::uint32_t> texture, std::span<const std::uint32_t> palettes,
                  const FingerprintSource& fingerprints) {
  if (!texture) {
    return false;
  }
  std::string_view expected;
  switch (*texture) {
    case 0x5001310:
      if (!contains(palettes, 0x4000BA5)) {
        return false;
      }
      expected = "picture 128x128 0c1966a006f9ffae";
      break;
    case 0x50018B4:
      expected = "picture 128x128 b2a82a60277c2808";
      break;
    case 0x50018B5:
      expected = "picture 128x128 b2a902642d3e2420";
      break;
    case 0x50018B6:
      expected = "picture 64x64 fc0428dad040317f";
      break;
    default:
      return false;
  }
  const auto wanted = Fingerprint::parse(expected);
  if (!wanted || !fingerprints) {
    return false;
  }
  const auto own = fingerprints(*texture);
  return own && fingerprints_match(*wanted, *own);
}

MaterialRecord MaterialRecord::from(const MaterialDesc& d, const TextureMaker& maker) {
  MaterialRecord r;
  std::uint32_t flags = d.flags;
  // 1. The five maps in order, each losing its bit when not made.
  const struct {
    const std::optional<TextureKey>* key;
    std::uint32_t* slot;
    std::uint32_t bit;
  } maps[] = {{&d.base, &r.tex_base, M_HAS_BASE},
              {&d.normal, &r.tex_normal, M_HAS_NORMAL},
              {&d.height, &r.tex_height, M_HAS_HEIGHT},
              {&d.rough_metal, &r.tex_rough_metal, M_HAS_ROUGH_METAL},
              {&d.occlusion, &r.tex_occlusion, M_HAS_OCCLUSION}};
  for (const auto& map : maps) {
    if (auto slot = slot_for(*map.key, maker)) {
      *map.slot = *slot;
    } else {
      *map.slot = NO_TEXTURE;
      flags &= ~map.bit;
    }
  }
  // 2. The metal slot: the metal map, else the clear map.
  if (d.metal_map) {
    if (auto slot = maker(*d.metal_map)) {
      r.tex_metal = *slot;
    } else {
      flags &= ~M_HAS_METAL;
    }
  } else if (auto slot = slot_for(d.clear, maker)) {
    r.tex_metal = *slot;
  } else {
    flags &= ~M_HAS_CLEAR;
  }
  // 3. A model water's terrain type.
  r.views = (flags & M_BODY) != 0 && d.body_terrain ? *d.body_terrain : 0;
  // 4. Face detail only with all three face pictures in slots the views word holds.
  if ((flags & M_FACE) != 0) {
    bool face = false;
    if (d.face_maps) {
      const auto face_map = maker(d.face_maps->face_map);
      const auto edge_map = maker(d.face_maps->edge_map);
      const auto tile = maker(d.face_maps->face_tile);
      if (face_map && edge_map && tile && (flags & M_HAS_METAL) == 0 &&
          *face_map < kFaceSlotLimit && *edge_map < kFaceSlotLimit) {
        r.views = *face_map | (*edge_map << 16);
        r.tex_metal = *tile;
        face = true;
      }
    }
    if (!face) {
      flags &= ~M_FACE;
    }
  }
  // 5. The cut-off, or the metres of a projected material.
  r.alpha_cutoff = (flags & M_PROJECTED) != 0 && d.projected_size ? *d.projected_size : 0.5f;
  // 6. The rest as described.
  if ((flags & M_TINTED_ICE) != 0) {
    flags |= M_SEE_THROUGH;
  }
  r.base_color = d.base_color;
  r.emissive = d.emissive;
  r.kind = static_cast<std::uint32_t>(d.kind);
  r.roughness = d.roughness;
  r.metal = d.metal;
  r.flags = flags;
  return r;
}

void MaterialRecord::write_at(std::span<std::byte, kMaterialRecordBytes> out) const {
  const Material record{base_color,      emissive,      tex_base,     tex_normal, tex_height,
                        tex_rough_metal, tex_occlusion, tex_metal,    flags,      kind,
                        roughness,       metal,         alpha_cutoff, views};
  write_record(record, out);
}

void MaterialRecord::write(std::vector<std::byte>& out) const {
  const std::size_t at = out.size();
  out.resize(at + kMaterialRecordBytes);
  write_at(std::span<std::byte, kMaterialRecordBytes>(out.data() + at, kMaterialRecordBytes));
}

}  // namespace ostrel::engine

#include <ostrel/terrain/ground_plan.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::terrain {

namespace {

// A terrain overlay the corner pattern asks for: its type and the corner code it covers.
struct Wanted {
  std::uint32_t type = 0;
  std::uint32_t code = 0;
};

struct Pattern {
  std::uint32_t base = 0;
  std::array<Wanted, 3> overlays{};
  std::uint8_t count = 0;
};

constexpr Pattern pattern_of(std::uint32_t t0, std::uint32_t t1, std::uint32_t t2,
                             std::uint32_t t3) {
  auto make = [](std::uint32_t base, std::initializer_list<Wanted> overlays) {
    Pattern p;
    p.base = base;
    for (const Wanted& w : overlays) {
      p.overlays[p.count++] = w;
    }
    return p;
  };
  if (t0 == t1) {
    if (t2 == t0 && t3 == t0) {
      return make(t0, {});
    }
    if (t2 == t0) {
      return make(t0, {{t3, 8}});
    }
    if (t3 == t0) {
      return make(t0, {{t2, 4}});
    }
    if (t2 == t3) {
      return make(t0, {{t2, 12}});
    }
    return make(t0, {{t2, 4}, {t3, 8}});
  }
  if (t0 == t2) {
    if (t3 == t0) {
      return make(t0, {{t1, 2}});
    }
    // t1 = t3 included: two separate corner overlays of that type.
    return make(t0, {{t1, 2}, {t3, 8}});
  }
  if (t0 == t3) {
    if (t1 == t2) {
      return make(t0, {{t1, 6}});
    }
    return make(t0, {{t1, 2}, {t2, 4}});
  }
  // t0 differs from the other three.
  if (t1 == t2 && t2 == t3) {
    return make(t1, {{t0, 1}});
  }
  if (t1 == t2) {
    return make(t1, {{t0, 1}, {t3, 8}});
  }
  if (t1 == t3) {
    return make(t1, {{t0, 1}, {t2, 4}});
  }
  if (t2 == t3) {
    return make(t2, {{t0, 1}, {t1, 2}});
  }
  return make(t0, {{t1, 2}, {t2, 4}, {t3, 8}});
}

// Which corners hold the same type: bit 0 for corners 0 and 1, then 0 and 2, 0 and 3, 1 and
// 2, 1 and 3, 2 and 3.
constexpr std::uint32_t equal_corners(const std::array<std::uint32_t, 4>& t) {
  return (t[0] == t[1] ? 1U : 0U) | (t[0] == t[2] ? 2U : 0U) | (t[0] == t[3] ? 4U : 0U) |
         (t[1] == t[2] ? 8U : 0U) | (t[1] == t[3] ? 16U : 0U) | (t[2] == t[3] ? 32U : 0U);
}

// A pattern with the corner whose type each part takes in place of the type.
struct PatternShape {
  std::uint8_t base = 0;
  std::uint8_t count = 0;
  std::array<std::uint8_t, 3> corners{};
  std::array<std::uint8_t, 3> codes{};
};

// The pattern depends only on which corners share a type: the shape of every sharing, made by
// pattern_of from corner types that share just so.
constexpr std::array<PatternShape, 64> kPatternShapes = [] {
  std::array<PatternShape, 64> shapes{};
  for (std::uint32_t labels = 0; labels < 256; ++labels) {
    const std::array<std::uint32_t, 4> t{labels & 3, (labels >> 2) & 3, (labels >> 4) & 3,
                                         (labels >> 6) & 3};
    const Pattern pattern = pattern_of(t[0], t[1], t[2], t[3]);
    auto corner_of = [&t](std::uint32_t type) {
      std::uint8_t corner = 0;
      while (t[corner] != type) {
        ++corner;
      }
      return corner;
    };
    PatternShape& shape = shapes[equal_corners(t)];
    shape.base = corner_of(pattern.base);
    shape.count = pattern.count;
    for (std::uint8_t k = 0; k < pattern.count; ++k) {
      shape.corners[k] = corner_of(pattern.overlays[k].type);
      shape.codes[k] = static_cast<std::uint8_t>(pattern.overlays[k].code);
    }
  }
  return shapes;
}();

Pattern pattern_of(const std::array<std::uint32_t, 4>& t) {
  const PatternShape& shape = kPatternShapes[equal_corners(t)];
  Pattern pattern;
  pattern.base = t[shape.base];
  pattern.count = shape.count;
  for (std::uint8_t k = 0; k < shape.count; ++k) {
    pattern.overlays[k] = Wanted{t[shape.corners[k]], shape.codes[k]};
  }
  return pattern;
}

// How many one-step rotations (0 to 3) turn `code` into `wanted`, or none.
constexpr std::optional<std::uint8_t> rotations_by_steps(std::uint32_t code, std::uint32_t wanted) {
  for (std::uint8_t r = 0; r < 4; ++r) {
    if (code == wanted) {
      return r;
    }
    code = rotate_code(code);
  }
  return std::nullopt;
}

// The rotations between every two 4-bit codes, 4 for none.
constexpr std::array<std::array<std::uint8_t, 16>, 16> kRotations = [] {
  std::array<std::array<std::uint8_t, 16>, 16> table{};
  for (std::uint32_t code = 0; code < 16; ++code) {
    for (std::uint32_t wanted = 0; wanted < 16; ++wanted) {
      table[code][wanted] = rotations_by_steps(code, wanted).value_or(4);
    }
  }
  return table;
}();

std::optional<std::uint8_t> rotations_to(std::uint32_t code, std::uint32_t wanted) {
  if (code < 16 && wanted < 16) {
    const std::uint8_t r = kRotations[code][wanted];
    return r < 4 ? std::optional<std::uint8_t>(r) : std::nullopt;
  }
  return rotations_by_steps(code, wanted);
}

// The number of corners a code covers.
int corners_in(std::uint32_t code) {
  constexpr std::array<std::uint8_t, 16> kCorners{0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  return kCorners[code & 15U];
}

// The terrain types (all below 64) a merge record's descriptions name, as bits.
std::uint64_t described_types(const assets::TexMerge& tex_merge) {
  std::uint64_t types = 0;
  for (const assets::TerrainDesc& d : tex_merge.terrain_desc) {
    types |= d.terrain_type < 64 ? std::uint64_t{1} << d.terrain_type : 0;
  }
  return types;
}

// The road's overlay for one road code: the first alpha map from the picked one on (wrapping)
// that some rotation turns into the code.
void add_road(GroundPlan& plan, const assets::TexMerge& tex_merge, std::uint32_t road_type,
              std::size_t start, std::uint32_t code) {
  const auto& maps = tex_merge.road_maps;
  std::size_t at = start % maps.size();
  for (std::size_t offset = 0; offset < maps.size(); ++offset) {
    const assets::CodeTexture& entry = maps[at];
    if (const auto rotation = rotations_to(entry.code, code)) {
      plan.add(GroundOverlay{1, road_type, entry.tex_gid.value, *rotation});
      return;
    }
    at = at + 1 == maps.size() ? 0 : at + 1;
  }
}

}  // namespace

namespace {

// The road codes of the mask of road corners (corner k as bit k).
constexpr RoadCodes road_codes_of(std::uint32_t mask) {
  switch (mask) {
    case 0:
      return {};
    case 15:
      return {.all_road = true};
    case 7:
      return {.first = 3, .second = 6};
    case 11:
      return {.first = 9, .second = 3};
    case 13:
      return {.first = 9, .second = 12};
    case 14:
      return {.first = 6, .second = 12};
    default:
      return {.first = mask};
  }
}

constexpr std::array<RoadCodes, 16> kRoadCodes = [] {
  std::array<RoadCodes, 16> table{};
  for (std::uint32_t mask = 0; mask < 16; ++mask) {
    table[mask] = road_codes_of(mask);
  }
  return table;
}();

}  // namespace

RoadCodes get_road_code(MergeKey key) {
  std::uint32_t mask = 0;
  for (std::uint32_t corner = 0; corner < 4; ++corner) {
    mask |= (key_road(key, corner) != 0 ? 1U : 0U) << corner;
  }
  return kRoadCodes[mask];
}

const assets::TerrainDesc* get_terrain_tex(const assets::TexMerge& tex_merge, std::uint32_t type) {
  const auto& descs = tex_merge.terrain_desc;
  if (descs.empty()) {
    return nullptr;
  }
  const auto found = std::find_if(descs.begin(), descs.end(), [type](const assets::TerrainDesc& d) {
    return d.terrain_type == type;
  });
  return found != descs.end() ? &*found : &descs.front();
}

float pick_fraction(MergeKey key) {
  const std::uint32_t h = key * 0x523AA99EU + 0xAE3618B6U;
  return static_cast<float>(h) * 0x1p-32F;
}

std::size_t pick_index(float fraction, std::size_t n) {
  // ⌊scaled⌋ lies in [0, n) exactly when scaled does (n as a float is a whole number), and
  // there it is scaled cut to a whole number.
  const float scaled = fraction * static_cast<float>(n);
  if (!(scaled >= 0.0F && scaled < static_cast<float>(n))) {
    return 0;
  }
  return static_cast<std::size_t>(scaled);
}

GroundPlan ground_plan(const assets::TexMerge& tex_merge, MergeKey key) {
  GroundPlan plan;
  const Pattern pattern =
      pattern_of({key_type(key, 0), key_type(key, 1), key_type(key, 2), key_type(key, 3)});
  const RoadCodes roads = get_road_code(key);
  const auto& descs = tex_merge.terrain_desc;
  const bool described = !descs.empty();
  // get_terrain_tex's type: the type itself where a description names it, else the first
  // description's. Every type a key asks for is below 64.
  const std::uint64_t named = described_types(tex_merge);
  auto described_type = [&](std::uint32_t type) {
    return ((named >> type) & 1U) != 0 ? type : descs.front().terrain_type;
  };
  if (roads.all_road) {
    if (described) {
      plan.base = described_type(kRoadType);
    }
    return plan;
  }
  if (described) {
    plan.base = described_type(pattern.base);
  }

  // Every overlay of one kind picks the same entry of its list.
  const float fraction = pick_fraction(key);
  const auto& corner_maps = tex_merge.corner_terrain_maps;
  const auto& side_maps = tex_merge.side_terrain_maps;
  const assets::CodeTexture* corner_pick =
      corner_maps.empty() ? nullptr : &corner_maps[pick_index(fraction, corner_maps.size())];
  const assets::CodeTexture* side_pick =
      side_maps.empty() ? nullptr : &side_maps[pick_index(fraction, side_maps.size())];
  for (std::uint8_t k = 0; k < pattern.count; ++k) {
    const Wanted& wanted = pattern.overlays[k];
    const assets::CodeTexture* entry = corners_in(wanted.code) == 1 ? corner_pick : side_pick;
    if (entry == nullptr) {
      continue;
    }
    const auto rotation = rotations_to(entry->code, wanted.code);
    if (!rotation) {
      continue;
    }
    GroundOverlay overlay{0, wanted.type, entry->tex_gid.value, *rotation};
    if (described) {
      overlay.has_terrain = 1;
      if (((named >> wanted.type) & 1U) == 0) {
        overlay.terrain_type = descs.front().terrain_type;
      }
    }
    plan.add(overlay);
  }

  if (described && roads.first != 0 && !tex_merge.road_maps.empty()) {
    const std::uint32_t road_type = described_type(kRoadType);
    const std::size_t start = pick_index(fraction, tex_merge.road_maps.size());
    add_road(plan, tex_merge, road_type, start, roads.first);
    if (roads.second != 0) {
      add_road(plan, tex_merge, road_type, start, roads.second);
    }
  }
  return plan;
}

namespace {

// The palette of a terrain type in a texture's list, if it has one.
std::optional<std::uint32_t> palette_of(const assets::PalShiftTexture& texture,
                                        std::uint32_t type) {
  for (const auto& [t, palette] : texture.terrain_palettes) {
    if (t == type) {
      return palette.value;
    }
  }
  return std::nullopt;
}

bool has_road(MergeKey key) {
  return (key & 0x0FF00000U) != 0;
}

// The corner palettes (t0 to t3 of the rotation-0 key) and the road palette, when the texture
// has a palette for every type the cell needs.
struct CellPalettes {
  std::array<std::uint32_t, 4> corners{};
  std::uint32_t road = 0;
};

std::optional<CellPalettes> palettes_for(const assets::PalShiftTexture& texture, MergeKey key0) {
  CellPalettes out;
  for (std::uint32_t corner = 0; corner < 4; ++corner) {
    const auto palette = palette_of(texture, key_type(key0, corner));
    if (!palette) {
      return std::nullopt;
    }
    out.corners[corner] = *palette;
  }
  if (has_road(key0)) {
    const auto road = palette_of(texture, kRoadType);
    if (!road) {
      return std::nullopt;
    }
    out.road = *road;
  }
  return out;
}

// The roads of a key as the palette-shift road maps number them: the key's corner 0 is 8,
// corner 1 is 4, corner 2 is 2 and corner 3 is 1.
std::uint32_t palette_road_mask(MergeKey key) {
  std::uint32_t mask = 0;
  for (std::uint32_t corner = 0; corner < 4; ++corner) {
    if (key_road(key, corner) != 0) {
      mask |= 8U >> corner;
    }
  }
  return mask;
}

}  // namespace

PaletteSelection select(const assets::PalShift& pal_shift, const std::array<MergeKey, 4>& keys,
                        std::uint32_t x, std::uint32_t y) {
  std::uint8_t r0 = 0;
  for (std::uint8_t r = 1; r < 4; ++r) {
    if (keys[r] < keys[r0]) {
      r0 = r;
    }
  }
  const auto& textures = pal_shift.textures;
  const std::uint64_t n = textures.size();
  const std::uint32_t h = x * (y * 0x9DD24121U - 0x421BE3BDU) + y * 0x6C1AC587U - 0x791C2B27U;
  const std::uint64_t start = (n * h) >> 32;
  const std::array<std::uint8_t, 4> order{r0, static_cast<std::uint8_t>((r0 + 1) % 4),
                                          static_cast<std::uint8_t>(r0 ^ 2),
                                          static_cast<std::uint8_t>((r0 + 3) % 4)};
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t index = (start + i) % n;
    const assets::PalShiftTexture& texture = textures[index];
    const auto palettes = palettes_for(texture, keys[0]);
    if (!palettes) {
      continue;
    }
    for (const std::uint8_t rotation : order) {
      const std::uint32_t mask = palette_road_mask(keys[rotation]);
      const auto& maps = texture.road_maps;
      const auto found =
          std::find_if(maps.begin(), maps.end(),
                       [mask](const assets::PalShiftRoad& m) { return m.road_code == mask; });
      if (found != maps.end()) {
        return PaletteSelection{index,          static_cast<std::uint64_t>(found - maps.begin()),
                                keys[rotation], palettes->corners,
                                palettes->road, rotation};
      }
    }
  }
  PaletteSelection fallback;
  fallback.key = keys[0];
  if (!textures.empty()) {
    if (const auto palettes = palettes_for(textures.front(), keys[0])) {
      fallback.palettes = palettes->corners;
      fallback.road_palette = palettes->road;
    }
  }
  return fallback;
}

std::vector<SubPalette> sub_palettes(const assets::PalShift& pal_shift,
                                     const PaletteSelection& selection) {
  std::vector<SubPalette> out;
  if (selection.texture >= pal_shift.textures.size()) {
    return out;
  }
  const assets::PalShiftTexture& texture = pal_shift.textures[selection.texture];
  if (selection.road_map >= texture.road_maps.size()) {
    return out;
  }
  const auto& types = texture.road_maps[selection.road_map].sub_palette_types;
  const std::size_t count = std::min(texture.sub_palettes.size(), types.size());
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t slot = types[i];
    std::uint32_t palette = 0;
    if (slot < 4) {
      palette = selection.palettes[(selection.rotation + slot) % 4];
    } else if (slot == 4) {
      palette = selection.road_palette;
    }
    out.push_back(SubPalette{palette, texture.sub_palettes[i]});
  }
  return out;
}

std::array<std::uint16_t, kCorners> drawn_words(std::span<const std::uint16_t, kCorners> terrain,
                                                std::span<const std::uint8_t, kCorners> height) {
  constexpr std::uint32_t kDrawnAsWater = 22;
  constexpr std::uint16_t kToWater = 0xFFC3;  // type 22 (0b10110) becomes 16 (0b10000)
  std::array<std::uint16_t, kCorners> out{};
  std::copy(terrain.begin(), terrain.end(), out.begin());
  auto watery = [](std::uint16_t word) {
    const std::uint32_t type = terrain_type_of(word);
    return type == kDrawnAsWater || is_water_type(type);
  };
  for (std::uint32_t i = 0; i < kCornersPerSide; ++i) {
    for (std::uint32_t j = 0; j < kCornersPerSide; ++j) {
      const std::uint32_t self = i * kCornersPerSide + j;
      if (terrain_type_of(terrain[self]) != kDrawnAsWater) {
        continue;
      }
      const std::uint32_t own = height[self];
      const std::uint32_t step_above = std::min<std::uint32_t>(own + 1, 255);
      bool same_height = false;
      bool higher = false;
      for (std::uint32_t a = (i == 0 ? 0 : i - 1); a <= std::min(i + 1, kCornersPerSide - 1); ++a) {
        for (std::uint32_t b = (j == 0 ? 0 : j - 1); b <= std::min(j + 1, kCornersPerSide - 1);
             ++b) {
          const std::uint32_t other = a * kCornersPerSide + b;
          if (!watery(terrain[other])) {
            continue;
          }
          if (other != self && height[other] == own) {
            same_height = true;
          }
          if (height[other] > step_above) {
            higher = true;
          }
        }
      }
      if (same_height || !higher) {
        out[self] = static_cast<std::uint16_t>(terrain[self] & kToWater);
      }
    }
  }
  return out;
}

}  // namespace ostrel::terrain

#pragma once

// Between a game Surface and the 80-byte material record the shaders read lie two steps:
// `describe_surface` turns the Surface, with what an art pack offers for it (`PackMaps`), into
// a `MaterialDesc` (the pictures to make as `TextureKey`s, colours in linear light, roughness,
// metal, surface kind and the shading bits); `MaterialRecord::from` resolves every key to a
// texture slot through the caller's texture maker and packs the record that
// `MaterialRecord::write` lays out for the material table. `MaterialOverrides` is how the
// loader asks for art-pack maps; `NoOverrides` offers none.

#include <ostrel/engine/render/linear.hpp>
#include <ostrel/engine/store/asset/texture.hpp>
#include <ostrel/engine/store/pack_types.hpp>

#include <ostrel/assets/material.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ostrel::engine {

// A texture slot word with no picture (the shaders' `NO_TEXTURE`). The material bits are the
// shaders' own, `M_CUTOUT` to `M_STREAM` in shader_records.hpp; the bit of the value
// 134,217,728 (`M_SEE_THROUGH`) is set on every record of ice in its picture's colour, so that
// such ice is drawn with what lies behind it (and without depth writes) while glacier ice,
// which lacks the bit, keeps writing depth.
inline constexpr std::uint32_t kNoTextureSlot = 0xFFFFFFFFu;

// Surface kinds in the order every per-kind table of the shaders uses.
enum class SurfaceKind : std::uint8_t {
  Plain = 0,
  Stone = 1,
  Fibre = 2,
  Metal = 3,
  Cloth = 4,
  Soil = 5,
  Foliage = 6,
  Water = 7,
  Snow = 8,
  Molten = 9,
  Ice = 10,
};

namespace surface_kind {

inline constexpr std::array<SurfaceKind, 11> ALL{
    SurfaceKind::Plain, SurfaceKind::Stone,  SurfaceKind::Fibre,   SurfaceKind::Metal,
    SurfaceKind::Cloth, SurfaceKind::Soil,   SurfaceKind::Foliage, SurfaceKind::Water,
    SurfaceKind::Snow,  SurfaceKind::Molten, SurfaceKind::Ice};

float roughness(SurfaceKind kind);
// 1 for metal, 0 for every other kind.
float metal(SurfaceKind kind);
// The kind of a byte; none past the last kind.
std::optional<SurfaceKind> from_byte(std::uint8_t value);
// The kind a terrain type's name suggests: the name lower-cased (ASCII letters only) tested
// for "water" or "sea", "snow", "ice", "volcano" or "lava", "rock" or "obsidian", "grass",
// "forest" or "lush", in that order; anything else is soil.
SurfaceKind of_terrain_name(std::string_view name);

}  // namespace surface_kind

// Which picture a material wants; the loader makes it (and caches it by key).
namespace texture_key {
struct GamePicture {
  std::optional<PaletteSwap> swap;
  std::uint32_t id = 0;
  bool keyed = false;
  friend bool operator==(const GamePicture&, const GamePicture&) = default;
};
struct Pack {
  std::string name;
  friend bool operator==(const Pack&, const Pack&) = default;
};
struct Ground {
  std::uint32_t id = 0;
  std::uint32_t terrain_type = 0;
  friend bool operator==(const Ground&, const Ground&) = default;
};
struct Unkeyed {
  std::uint32_t id = 0;
  friend bool operator==(const Unkeyed&, const Unkeyed&) = default;
};
struct Graded {
  std::uint32_t id = 0;
  std::optional<ColourGrade> grade;
  friend bool operator==(const Graded&, const Graded&) = default;
};
struct FaceMap {
  std::uint32_t id = 0;
  friend bool operator==(const FaceMap&, const FaceMap&) = default;
};
struct EdgeMap {
  std::uint32_t id = 0;
  friend bool operator==(const EdgeMap&, const EdgeMap&) = default;
};
struct FaceTile {
  friend bool operator==(const FaceTile&, const FaceTile&) = default;
};
struct GradedKeyed {
  std::uint32_t id = 0;
  bool keyed = false;
  std::optional<ColourGrade> grade;
  friend bool operator==(const GradedKeyed&, const GradedKeyed&) = default;
};
}  // namespace texture_key

using TextureKey =
    std::variant<texture_key::GamePicture, texture_key::Pack, texture_key::Ground,
                 texture_key::Unkeyed, texture_key::Graded, texture_key::FaceMap,
                 texture_key::EdgeMap, texture_key::FaceTile, texture_key::GradedKeyed>;

// Over the variant and every field (a swap over all of it).
std::size_t hash_of(const TextureKey& key);
struct TextureKeyHash {
  std::size_t operator()(const TextureKey& key) const { return hash_of(key); }
};

// What an art pack offers for one surface. The empty value offers nothing.
struct PackMaps {
  std::optional<TextureKey> base;
  std::optional<TextureKey> normal;
  std::optional<TextureKey> height;
  std::optional<TextureKey> rough_metal;
  std::optional<TextureKey> occlusion;
  std::optional<TextureKey> metal;
  std::optional<TextureKey> clear;
  Matter matter;
  // Metres one repeat of maps laid along the world's axes (surfaces without a picture).
  std::optional<float> projected_size;
  // Roughness, occlusion and height in one picture's red, green and blue.
  bool packed_surface = false;
  bool glacier_ice = false;
  std::optional<SurfaceKind> kind;

  static PackMaps empty() { return {}; }
  friend bool operator==(const PackMaps&, const PackMaps&) = default;
};

// How the loader asks for art-pack maps.
class MaterialOverrides {
 public:
  virtual ~MaterialOverrides() = default;
  // A surface in no particular object.
  virtual PackMaps maps(const assets::Surface& surface) const = 0;
  // A solid of that kind laid on an untextured surface.
  virtual PackMaps solid_maps(std::uint32_t surface_id, std::int32_t solid_kind) const = 0;
  // A surface as drawn in an object with those palettes (`laid`: by its palette swaps).
  virtual PackMaps maps_for(const assets::Surface& surface, std::span<const std::uint32_t> palettes,
                            bool laid, const FingerprintSource& fingerprints) const = 0;
};

class NoOverrides final : public MaterialOverrides {
 public:
  PackMaps maps(const assets::Surface&) const override { return {}; }
  PackMaps solid_maps(std::uint32_t, std::int32_t) const override { return {}; }
  PackMaps maps_for(const assets::Surface&, std::span<const std::uint32_t>, bool,
                    const FingerprintSource&) const override {
    return {};
  }
};

// A head's face map, edge map and face tile, asked for together.
struct FaceMaps {
  TextureKey face_map;
  TextureKey edge_map;
  TextureKey face_tile;
  friend bool operator==(const FaceMaps&, const FaceMaps&) = default;
};

struct MaterialDesc {
  std::optional<TextureKey> base;
  std::optional<TextureKey> normal;
  std::optional<TextureKey> height;
  std::optional<TextureKey> rough_metal;
  std::optional<TextureKey> occlusion;
  // The metal map (named apart from the metal value below).
  std::optional<TextureKey> metal_map;
  std::optional<TextureKey> clear;
  std::optional<FaceMaps> face_maps;
  std::optional<float> projected_size;
  // Linear red, green, blue; opacity.
  Vec4 base_color{1.0f, 1.0f, 1.0f, 1.0f};
  // Glow strength, clearness, refraction index, metal tint (or a flag's amount).
  Vec4 emissive{0.0f, 0.0f, 0.0f, 0.0f};
  float roughness = 0.8f;
  float metal = 0.0f;
  std::uint32_t flags = 0;
  std::optional<std::uint8_t> body_terrain;
  SurfaceKind kind = SurfaceKind::Plain;
  friend bool operator==(const MaterialDesc&, const MaterialDesc&) = default;
};

// Picture id → kind byte of the clip-mapped pictures the loader has classed (255: Plain).
using ClipKinds = std::unordered_map<std::uint32_t, std::uint8_t>;

MaterialDesc describe_surface(const assets::Surface& surface, bool two_sided,
                              std::optional<PaletteSwap> swap, const ClipKinds& clip_kinds,
                              const PackMaps& maps);

// Whether the surface's picture is one of the game's molten-rock pictures, told by comparing
// its fingerprint with the known ones (0x5001310 only when drawn in palette 0x4000BA5).
bool molten_dress(std::optional<std::uint32_t> texture, std::span<const std::uint32_t> palettes,
                  const FingerprintSource& fingerprints);
// Picture fingerprints of the same aspect whose hashes differ in at most 10 bits, or model
// fingerprints with equal hashes.
bool fingerprints_match(const Fingerprint& expected, const Fingerprint& own);

// The texture slot made for a key, none when it cannot be made.
using TextureMaker = std::function<std::optional<std::uint32_t>(const TextureKey&)>;

// The GPU material record (80 bytes, little-endian):
//   0 base_color 4 × f32, 16 emissive 4 × f32, 32 tex_base, 36 tex_normal, 40 tex_height,
//   44 tex_rough_metal, 48 tex_occlusion, 52 tex_metal (the metal map, else the clear map, for
//   a face the face tile), 56 flags, 60 kind, 64 roughness, 68 metal, 72 alpha_cutoff (0.5, or
//   metres for a projected material), 76 views (a face's face-map slot | edge-map slot << 16;
//   a model water's terrain type).
inline constexpr std::size_t kMaterialRecordBytes = 80;

struct MaterialRecord {
  Vec4 base_color{};
  Vec4 emissive{};
  std::uint32_t tex_base = kNoTextureSlot;
  std::uint32_t tex_normal = kNoTextureSlot;
  std::uint32_t tex_height = kNoTextureSlot;
  std::uint32_t tex_rough_metal = kNoTextureSlot;
  std::uint32_t tex_occlusion = kNoTextureSlot;
  std::uint32_t tex_metal = kNoTextureSlot;
  std::uint32_t flags = 0;
  std::uint32_t kind = 0;
  float roughness = 0.0f;
  float metal = 0.0f;
  float alpha_cutoff = 0.5f;
  std::uint32_t views = 0;

  // The maker is asked in the order base, normal, height, rough_metal, occlusion, metal (or
  // clear), then the three face keys; a map that is not made loses its bit.
  static MaterialRecord from(const MaterialDesc& desc, const TextureMaker& maker);
  // Appends the 80 bytes.
  void write(std::vector<std::byte>& out) const;
  // Writes the 80 bytes at `out`.
  void write_at(std::span<std::byte, kMaterialRecordBytes> out) const;
  friend bool operator==(const MaterialRecord&, const MaterialRecord&) = default;
};

}  // namespace ostrel::engine

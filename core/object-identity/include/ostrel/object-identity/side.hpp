#pragma once

// One era's record graph: which setups, clothing tables and bodies put a mesh on, which
// meshes show a surface, each setup's parts, and every place a texture or palette is
// referred to. The comparison gathers it once for each era and compares the two.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/divine.hpp>
#include <ostrel/object-identity/get.hpp>
#include <ostrel/object-identity/index.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrel::object_identity {

using primitives::DataId;

// What refers to a texture or a palette.
enum class UseKind : std::uint8_t {
  SurfaceOfMesh = 0,
  ClothingNewTexture = 1,
  ClothingOldTexture = 2,
  BodyNewTexture = 3,
  BodyOldTexture = 4,
  PaletteOfSet = 5,
  PaletteOfTexture = 6,
  BodyBasePalette = 7,
  ClothingPaletteSet = 8,
};

// One reference, ordered field by field.
struct Use {
  UseKind kind = UseKind::SurfaceOfMesh;
  std::uint32_t user = 0;
  std::uint32_t place = 0;
  std::uint32_t detail = 0;

  friend auto operator<=>(const Use&, const Use&) = default;
};

// Where within a body a texture change stands (`Use::place` of the body kinds).
inline constexpr std::uint32_t kBaseDescription = 0;
inline constexpr std::uint32_t kHairStylePlace = 0x10000;
inline constexpr std::uint32_t kEyeStripPlace = 0x20000;
inline constexpr std::uint32_t kNoseStripPlace = 0x30000;
inline constexpr std::uint32_t kMouthStripPlace = 0x40000;

struct Side {
  std::map<DataId, std::set<DataId>> model_users;
  std::map<DataId, std::set<Use>> texture_uses;
  std::map<DataId, std::set<Use>> palette_uses;
  std::map<DataId, std::vector<DataId>> setup_parts;
  std::map<DataId, std::set<DataId>> surface_users;

  friend bool operator==(const Side&, const Side&) = default;
};

// The palette a texture's picture uses by default; none for every failure.
std::optional<DataId> texture_palette(const dat::DatFile& file, DataId texture);

// The container's ids of one kind, as its era numbers them, in directory order.
Paced<std::vector<DataId>> ids(const dat::DatFile& file, dat::DbType kind, Pace& pace);

Paced<Side> side(const dat::DatFile& file, Pace& pace);

}  // namespace ostrel::object_identity

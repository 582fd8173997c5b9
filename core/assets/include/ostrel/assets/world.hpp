#pragma once

// The outdoor and indoor world: landblock terrain (CellLandblock), the objects and
// buildings placed on a landblock (LandblockInfo), interior cells (EnvCell), scenery
// descriptions (Scene) and particle emitters (ParticleEmitterInfo).

#include <ostrel/assets/decode.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/space.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::assets {

using primitives::Frame;
using primitives::Vec3;

// The corner points of a landblock: 9 by 9.
inline constexpr std::size_t kLandblockVertices = 81;

struct CellLandblock : Decode<CellLandblock> {
  DataId id;
  std::uint32_t lbi_exists = 0;
  std::array<std::uint16_t, kLandblockVertices> terrain{};
  std::array<std::uint8_t, kLandblockVertices> height{};

  static AssetResult<CellLandblock> decode(dat::Cursor& cursor);
  friend bool operator==(const CellLandblock&, const CellLandblock&) = default;
};

struct ObjectEntry {
  DataId id;
  Frame frame;
  friend bool operator==(const ObjectEntry&, const ObjectEntry&) = default;
};

struct BuildingPortal {
  std::uint16_t flags = 0;
  std::uint16_t other_cell_id = 0;
  std::int16_t other_portal_id = 0;
  std::vector<std::uint16_t> stab_list;
  friend bool operator==(const BuildingPortal&, const BuildingPortal&) = default;
};

struct BuildInfo {
  DataId id;
  Frame frame;
  std::uint32_t num_leaves = 0;
  std::vector<BuildingPortal> portals;
  friend bool operator==(const BuildInfo&, const BuildInfo&) = default;
};

struct RestrictionTable {
  std::uint32_t buckets = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
  friend bool operator==(const RestrictionTable&, const RestrictionTable&) = default;
};

inline constexpr std::uint16_t kPackMaskRestrictions = 0x0001;

struct LandblockInfo : Decode<LandblockInfo> {
  DataId id;
  std::uint32_t num_cells = 0;
  std::vector<ObjectEntry> objects;
  std::uint16_t pack_mask = 0;
  std::vector<BuildInfo> buildings;
  std::optional<RestrictionTable> restrictions;

  static AssetResult<LandblockInfo> decode(dat::Cursor& cursor);
  friend bool operator==(const LandblockInfo&, const LandblockInfo&) = default;
};

// Bit of `CellPortal::flags`: the portal leads to no other cell.
inline constexpr std::uint16_t kPortalExactMatch = 0x0004;
inline constexpr std::uint32_t kNoOtherCell = 0xFFFFFFFF;

struct CellPortal {
  std::uint16_t flags = 0;
  std::uint16_t polygon_id = 0;
  std::uint32_t other_cell_id = 0;
  std::int16_t other_portal_id = 0;
  friend bool operator==(const CellPortal&, const CellPortal&) = default;
};

// 8 bytes: flags, polygon, the other cell (u16), the other portal.
AssetResult<CellPortal> read_cell_portal(dat::Cursor& cursor);

// Bits of `EnvCell::flags`.
inline constexpr std::uint32_t kEnvCellHasStatics = 0x02;
inline constexpr std::uint32_t kEnvCellHasRestriction = 0x08;

struct EnvCell : Decode<EnvCell> {
  DataId id;
  std::uint32_t flags = 0;
  std::uint32_t cell_id_repeat = 0;
  std::vector<DataId> surfaces;
  DataId environment;
  std::uint16_t cell_struct = 0;
  Frame frame;
  std::vector<CellPortal> portals;
  std::vector<std::uint16_t> visible_cells;
  std::vector<ObjectEntry> static_objects;
  std::optional<std::uint32_t> restriction_obj;

  static AssetResult<EnvCell> decode(dat::Cursor& cursor);
  static AssetResult<EnvCell> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const EnvCell&, const EnvCell&) = default;
};

struct ObjectDesc {
  DataId obj_id;
  Frame base_loc;
  float freq = 0.0F;
  float displace_x = 0.0F;
  float displace_y = 0.0F;
  float min_scale = 0.0F;
  float max_scale = 0.0F;
  float max_rot = 0.0F;
  float min_slope = 0.0F;
  float max_slope = 0.0F;
  std::int32_t align = 0;
  std::int32_t orient = 0;
  std::int32_t weenie_obj = 0;
  friend bool operator==(const ObjectDesc&, const ObjectDesc&) = default;
};

struct Scene : Decode<Scene> {
  DataId id;
  std::vector<ObjectDesc> objects;

  static AssetResult<Scene> decode(dat::Cursor& cursor);
  friend bool operator==(const Scene&, const Scene&) = default;
};

// A fixed 176-byte record; the f64 fields sit at offsets that are not multiples of 8.
struct ParticleEmitterInfo : Decode<ParticleEmitterInfo> {
  DataId id;
  std::uint32_t unknown_skipped = 0;
  std::int32_t emitter_type = 0;
  std::int32_t particle_type = 0;
  DataId gfxobj_id;
  DataId hw_gfxobj_id;
  double birthrate = 0.0;
  std::int32_t max_particles = 0;
  std::int32_t initial_particles = 0;
  std::int32_t total_particles = 0;
  double total_seconds = 0.0;
  double lifespan = 0.0;
  double lifespan_rand = 0.0;
  Vec3 offset_dir;
  float min_offset = 0.0F;
  float max_offset = 0.0F;
  Vec3 a;
  float min_a = 0.0F;
  float max_a = 0.0F;
  Vec3 b;
  float min_b = 0.0F;
  float max_b = 0.0F;
  Vec3 c;
  float min_c = 0.0F;
  float max_c = 0.0F;
  float start_scale = 0.0F;
  float final_scale = 0.0F;
  float scale_rand = 0.0F;
  float start_trans = 0.0F;
  float final_trans = 0.0F;
  float trans_rand = 0.0F;
  std::int32_t is_parent_local = 0;

  static AssetResult<ParticleEmitterInfo> decode(dat::Cursor& cursor);
  friend bool operator==(const ParticleEmitterInfo&, const ParticleEmitterInfo&) = default;
};

void write_form(std::string& out, const CellLandblock& value);
void write_form(std::string& out, const ObjectEntry& value);
void write_form(std::string& out, const BuildingPortal& value);
void write_form(std::string& out, const BuildInfo& value);
void write_form(std::string& out, const RestrictionTable& value);
void write_form(std::string& out, const LandblockInfo& value);
void write_form(std::string& out, const CellPortal& value);
void write_form(std::string& out, const EnvCell& value);
void write_form(std::string& out, const ObjectDesc& value);
void write_form(std::string& out, const Scene& value);
void write_form(std::string& out, const ParticleEmitterInfo& value);

}  // namespace ostrel::assets

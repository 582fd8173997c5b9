#pragma once

// Meshes (GfxObj), the shapes of interior cells (Environment), multi-part objects (Setup),
// their animations, and a mesh's levels of detail (GfxObjDegradeInfo).

#include <ostrel/assets/common.hpp>
#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/hook.hpp>
#include <ostrel/assets/records.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/shape.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::assets {

using primitives::CylSphere;
using primitives::Frame;

// Bits of `GfxObj::flags`.
inline constexpr std::uint32_t kGfxObjHasPhysics = 0x01;
inline constexpr std::uint32_t kGfxObjHasDrawing = 0x02;
inline constexpr std::uint32_t kGfxObjTriangleStrips = 0x04;  // classic only; refused
inline constexpr std::uint32_t kGfxObjHasDegrade = 0x08;      // modern only

struct GfxObj : Decode<GfxObj> {
  DataId id;
  std::uint32_t flags = 0;
  std::vector<DataId> surfaces;
  VertexArray vertex_array;
  std::vector<Polygon> physics_polygons;
  std::optional<BspTree> physics_bsp;
  Vec3 sort_center;
  std::vector<Polygon> polygons;
  std::optional<BspTree> drawing_bsp;
  std::optional<DataId> did_degrade;

  static AssetResult<GfxObj> decode(dat::Cursor& cursor);
  static AssetResult<GfxObj> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const GfxObj&, const GfxObj&) = default;
};

AssetResult<GfxObj> decode_gfxobj(dat::Cursor& cursor, bool modern);
// Modern: the game's compressed u32 (1, 2 or 4 bytes); classic: a plain u32.
AssetResult<std::uint32_t> read_polygon_count(dat::Cursor& cursor, bool modern);

struct CellStruct {
  std::uint32_t cellstruct_id = 0;
  VertexArray vertex_array;
  std::vector<Polygon> polygons;
  std::vector<std::uint16_t> portals;
  BspTree cell_bsp;
  std::vector<Polygon> physics_polygons;
  BspTree physics_bsp;
  std::optional<BspTree> drawing_bsp;
  friend bool operator==(const CellStruct&, const CellStruct&) = default;
};

struct Environment : Decode<Environment> {
  DataId id;
  std::vector<CellStruct> cells;

  static AssetResult<Environment> decode(dat::Cursor& cursor);
  static AssetResult<Environment> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const Environment&, const Environment&) = default;
};

AssetResult<Environment> decode_environment(dat::Cursor& cursor, bool modern);

// Bits of `Setup::flags`.
inline constexpr std::uint32_t kSetupHasParent = 0x01;
inline constexpr std::uint32_t kSetupHasDefaultScale = 0x02;
inline constexpr std::uint32_t kSetupAllowFreeHeading = 0x04;
inline constexpr std::uint32_t kSetupHasPhysicsBsp = 0x08;

struct Placement {
  std::vector<Frame> frames;
  std::vector<AnimHook> hooks;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The keys of the four maps of a setup in the order the payload stores them, repeats kept.
struct SetupOrder {
  std::vector<std::uint32_t> holding_locations;
  std::vector<std::uint32_t> connection_points;
  std::vector<std::uint32_t> placement_frames;
  std::vector<std::uint32_t> lights;
  friend bool operator==(const SetupOrder&, const SetupOrder&) = default;
};

struct Setup : Decode<Setup> {
  DataId id;
  std::uint32_t flags = 0;
  std::vector<DataId> parts;
  std::optional<std::vector<std::uint32_t>> parent_index;
  std::optional<std::vector<Vec3>> default_scale;
  bool allow_free_heading = false;
  bool has_physics_bsp = false;
  std::map<std::uint32_t, records::LocationEntry> holding_locations;
  std::map<std::uint32_t, records::LocationEntry> connection_points;
  std::map<std::uint32_t, Placement> placement_frames;
  std::vector<CylSphere> cylspheres;
  std::vector<Sphere> spheres;
  float height = 0.0F;
  float radius = 0.0F;
  float step_up_height = 0.0F;
  float step_down_height = 0.0F;
  Sphere sorting_sphere;
  Sphere selection_sphere;
  std::map<std::uint32_t, records::LightInfo> lights;
  DataId default_anim_id;
  DataId default_script_id;
  DataId default_mtable_id;
  DataId default_stable_id;
  DataId default_phstable_id;
  SetupOrder written_order;

  static AssetResult<Setup> decode(dat::Cursor& cursor);
  friend bool operator==(const Setup&, const Setup&) = default;
};

// A u32 count, then (key, part id, placed frame) entries; the last entry of a key wins and
// every key is appended to `order`.
AssetResult<std::map<std::uint32_t, records::LocationEntry>> location_table(
    dat::Cursor& cursor, std::vector<std::uint32_t>& order);

struct AnimFrame {
  std::vector<Frame> frames;
  std::vector<AnimHook> hooks;
  friend bool operator==(const AnimFrame&, const AnimFrame&) = default;
};

inline constexpr std::uint32_t kAnimHasPosFrames = 0x01;
inline constexpr std::uint32_t kAnimHasHooks = 0x02;

struct Animation : Decode<Animation> {
  DataId id;
  std::uint32_t flags = 0;
  std::uint32_t num_parts = 0;
  std::uint32_t num_frames = 0;
  bool has_hooks = false;
  std::optional<std::vector<Frame>> pos_frames;
  std::vector<AnimFrame> part_frames;

  static AssetResult<Animation> decode(dat::Cursor& cursor);
  friend bool operator==(const Animation&, const Animation&) = default;
};

struct GfxObjDegradeInfo : Decode<GfxObjDegradeInfo> {
  DataId id;
  std::vector<records::GfxObjInfo> degrades;

  static AssetResult<GfxObjDegradeInfo> decode(dat::Cursor& cursor);
  friend bool operator==(const GfxObjDegradeInfo&, const GfxObjDegradeInfo&) = default;
};

void write_form(std::string& out, const GfxObj& value);
void write_form(std::string& out, const CellStruct& value);
void write_form(std::string& out, const Environment& value);
void write_form(std::string& out, const Placement& value);
void write_form(std::string& out, const SetupOrder& value);
void write_form(std::string& out, const Setup& value);
void write_form(std::string& out, const AnimFrame& value);
void write_form(std::string& out, const Animation& value);
void write_form(std::string& out, const GfxObjDegradeInfo& value);

}  // namespace ostrel::assets

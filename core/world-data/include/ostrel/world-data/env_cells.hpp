#pragma once

// Interior cells (EnvCells, cell numbers 0x0100 and up) and the static objects placed in
// them: a landblock's cells loaded into self-contained decoded values, each turned into the
// physics' collision view of the cell and into its list of statics; the statics registered
// as physics objects cell by cell and released landblock by landblock; and the trunks of
// the trees the renderer draws, from which a static's collision cylinders are rebuilt.
//
// Failures are counted, never returned: a cell that does not read or decode, a model that
// gives no geometry or a static whose cell is not loaded is skipped.

#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/world.hpp>
#include <ostrel/physics/land.hpp>
#include <ostrel/physics/store.hpp>
#include <ostrel/physics/world.hpp>
#include <ostrel/world-data/setup_stats.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::dat {
class RetailDatStore;
}

namespace ostrel::world_data {

using primitives::CellId;
using primitives::DataId;

// The most interior cells one landblock can hold: cell numbers 0x0100 to 0xFFFD. A count
// above it would run into the landblock's own records and then into other blocks' cells.
inline constexpr std::uint32_t kMaxBlockCells = 0xFEFE;
inline constexpr std::uint32_t kFirstInteriorCell = 0x0100;

struct CellLoadStats {
  std::uint64_t blocks = 0;
  std::uint64_t loaded = 0;
  std::uint64_t missing = 0;
  std::uint64_t undecodable = 0;
  std::uint64_t no_environment = 0;
  std::uint64_t released = 0;
  std::uint64_t blocks_released = 0;

  friend constexpr bool operator==(const CellLoadStats&, const CellLoadStats&) = default;
};

void write_form(std::string& out, const CellLoadStats& stats);

// One interior cell with a copy of its cell structure.
struct DecodedCell {
  assets::EnvCell env_cell;
  assets::CellStruct structure;
  std::uint32_t cell_id = 0;
};

// Why a cell did not load.
enum class CellLoadFailure : std::uint8_t { Missing, Undecodable, NoEnvironment };

using SharedEnvironment = std::shared_ptr<const assets::Environment>;

class EnvCellLoader {
 public:
  // Every Environment asked for, null for one that did not read or decode; never emptied.
  std::map<std::uint32_t, SharedEnvironment> environments;
  CellLoadStats stats;

  // The block's interior cells in ascending cell order.
  std::vector<DecodedCell> load_block(const dat::RetailDatStore& store, std::uint16_t landblock);
  std::expected<DecodedCell, CellLoadFailure> load_one(const dat::RetailDatStore& store,
                                                       std::uint32_t cell_id);
};

// "EnvCellLoader { environments: {0x0D000001: Some(...)}, stats: CellLoadStats { ... } }".
void write_form(std::string& out, const EnvCellLoader& loader);

// The collision view of the cell. Damaged tree children are cut and counted in `repairs`.
physics::EnvCellGeometry physics_geometry(const DecodedCell& cell, SetupPartStats& repairs);

// `physics_geometry` of each cell of one `EnvCellLoader::load_block`, in order. Cells of the
// same environment and structure index hold the same structure there, so they share its
// converted trees and its polygons are converted once; `repairs` counts every cell's trees as
// `physics_geometry` does.
std::vector<physics::EnvCellGeometry> physics_geometries(std::span<const DecodedCell> cells,
                                                         SetupPartStats& repairs);

// One static object placed in a cell.
struct CellStatic {
  CellId cell;
  DataId id;
  primitives::Frame frame;
  float scale = 1.0F;

  friend bool operator==(const CellStatic&, const CellStatic&) = default;
};

// The cell's statics with a model id, in order, each at scale 1.
std::vector<CellStatic> cell_statics(const DecodedCell& cell);

struct CellStaticStats {
  std::uint64_t placements = 0;
  std::uint64_t created = 0;
  std::uint64_t unplaced = 0;
  std::uint64_t simple_setup = 0;
  std::uint64_t undecodable = 0;
  std::uint64_t intangible = 0;
  std::uint64_t bsp_arm = 0;
  std::uint64_t bsp_arm_without_spheres = 0;
  std::uint64_t cylsphere_arm = 0;
  std::uint64_t destroyed = 0;
  std::uint64_t cells_released = 0;

  friend constexpr bool operator==(const CellStaticStats&, const CellStaticStats&) = default;
};

void write_form(std::string& out, const CellStaticStats& stats);

// Makes the collision geometry of a model; null when the model gives none.
using StaticGeometryFactory =
    std::function<physics::SharedSetupGeometry(DataId model, SetupPartStats& stats)>;

// The physics objects of the statics of loaded cells. Used by one thread at a time.
class CellStaticObjects {
 public:
  // One geometry per model id for the life of this object; null remembers a model that gave
  // none.
  std::map<std::uint32_t, physics::SharedSetupGeometry> geometry;
  std::map<std::uint32_t, std::vector<physics::PhysHandle>> handles;
  // Cells whose statics are registered and not yet released.
  std::set<std::uint32_t> done;
  CellStaticStats stats;
  SetupPartStats part_stats;
  // Build part trees (true) or spheres and cylinders only (false).
  bool mesh_collision = false;

  // One entry per static, in order: the created object, or none when it was skipped.
  std::vector<std::optional<physics::PhysHandle>> init(
      std::shared_ptr<const dat::RetailDatStore> store, physics::PhysicsWorld& world,
      std::span<const CellStatic> statics);
  std::vector<std::optional<physics::PhysHandle>> init_with(const StaticGeometryFactory& factory,
                                                            physics::PhysicsWorld& world,
                                                            std::span<const CellStatic> statics);
  // The number of objects destroyed.
  std::uint64_t release_block(physics::PhysicsWorld& world, std::uint16_t landblock);
  std::size_t len() const;
};

void write_form(std::string& out, const CellStaticObjects& objects);

// The geometry factory `init` uses: the store's models, with drawn trunks added.
StaticGeometryFactory static_geometry_factory(std::shared_ptr<const dat::RetailDatStore> store,
                                              bool mesh_collision);

// One height band of a drawn tree trunk, in the model's frame.
struct TrunkBand {
  float x = 0.0F;
  float y = 0.0F;
  float radius = 0.0F;

  friend constexpr bool operator==(const TrunkBand&, const TrunkBand&) = default;
};

// The trunk as drawn at heights 0 to 0.6, 0.6 to 1.2, 1.2 to 1.8 and 1.8 to 2.4.
struct DrawnTrunk {
  std::array<TrunkBand, 4> bands{};

  friend constexpr bool operator==(const DrawnTrunk&, const DrawnTrunk&) = default;
};

inline constexpr std::array<std::pair<float, float>, 4> kTrunkBandHeights{{
    {0.0F, 0.6F},
    {0.6F, 1.2F},
    {1.2F, 1.8F},
    {1.8F, 2.4F},
}};

using DrawnTrunks = std::map<std::uint32_t, DrawnTrunk>;

// Replaces the process-wide table of drawn trunks (null removes it). Any thread.
void set_drawn_trunks(std::shared_ptr<const DrawnTrunks> trunks);
// A copy of the model's entry. Any thread.
std::optional<DrawnTrunk> drawn_trunk(std::uint32_t model);

// A copy of the geometry with the trunk's bands as added cylinders; none when the geometry
// has neither cylinders nor a physics tree flag, or when no band gives a cylinder.
std::optional<physics::SetupGeometry> with_drawn_trunk(const physics::SetupGeometry& geometry,
                                                       const DrawnTrunk& trunk);

}  // namespace ostrel::world_data

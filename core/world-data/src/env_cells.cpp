#include <ostrel/assets/form.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/world-data/env_cells.hpp>
#include <ostrel/world-data/guarded.hpp>
#include <ostrel/world-data/setup.hpp>

#include "read_decoded.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace ostrel::world_data {

namespace {

using detail::read_decoded;
using physics::PhysHandle;
using physics::SetupGeometry;
using primitives::RecordForm;

constexpr std::uint32_t kEnvironmentFamily = 0x0D;
constexpr std::uint32_t kGfxObjFamily = 0x01;
constexpr std::uint32_t kSetupFamily = 0x02;
constexpr std::uint32_t kLandblockInfoCell = 0xFFFE;
// Portal flag bits: the other cell lies on the negative side unless bit value 2 is set.
constexpr std::uint16_t kPortalPositiveSide = 0x0002;
constexpr std::uint16_t kPortalFlagOne = 0x0001;
// Containment tolerance of a trunk band inside an existing cylinder.
constexpr float kTrunkSlack = 0.001F;
// The top of a tree without cylinders whose height says nothing.
constexpr float kDefaultTreeTop = 3.0F;

std::uint32_t family_of(DataId id) {
  return id.value >> 24;
}

std::uint32_t block_prefix(std::uint32_t cell_id) {
  return cell_id & 0xFFFF0000;
}

// Diagnostic forms of the shared records the text forms below print.
struct EnvironmentForm {
  const SharedEnvironment& environment;
};

void write_form(std::string& out, const EnvironmentForm& form) {
  if (!form.environment) {
    out += "None";
    return;
  }
  out += "Some(";
  assets::write_form(out, *form.environment);
  out += ')';
}

// A list printed through a form of its items.
template <class T, class Form>
struct ListThrough {
  const std::vector<T>& items;
};

template <class T, class Form>
void write_form(std::string& out, const ListThrough<T, Form>& list) {
  out += '[';
  bool first = true;
  for (const T& item : list.items) {
    if (!first) {
      out += ", ";
    }
    first = false;
    write_form(out, Form{item});
  }
  out += ']';
}

struct NodeForm {
  const physics::BspNode& node;
};

void write_form(std::string& out, const NodeForm& form) {
  const physics::BspNode& node = form.node;
  RecordForm(out, "BspNode")
      .field("sphere", node.sphere)
      .field("splitting_plane", node.splitting_plane)
      .field("pos_child", node.pos_child)
      .field("neg_child", node.neg_child)
      .field("kind", node.kind)
      .field("in_polys", node.in_polys)
      .end();
}

struct SharedTreeForm {
  const physics::SharedBspTree& tree;
};

void write_form(std::string& out, const SharedTreeForm& form) {
  if (!form.tree) {
    out += "None";
    return;
  }
  out += "Some(";
  RecordForm(out, "BspTree")
      .field("nodes", ListThrough<physics::BspNode, NodeForm>{form.tree->nodes})
      .field("polygons", form.tree->polygons)
      .end();
  out += ')';
}

struct PartForm {
  const physics::SetupPart& part;
};

void write_form(std::string& out, const PartForm& form) {
  const physics::SetupPart& part = form.part;
  RecordForm(out, "SetupPart")
      .field("placement_frame", part.placement_frame)
      .field("default_scale", part.default_scale)
      .field("physics_bsp", SharedTreeForm{part.physics_bsp})
      .field("bound_box", part.bound_box)
      .field("drawing_sphere", part.drawing_sphere)
      .field("first_degrade_mode", part.first_degrade_mode)
      .end();
}

struct GeometryForm {
  const physics::SharedSetupGeometry& geometry;
};

void write_form(std::string& out, const GeometryForm& form) {
  if (!form.geometry) {
    out += "None";
    return;
  }
  const SetupGeometry& g = *form.geometry;
  out += "Some(";
  RecordForm(out, "SetupGeometry")
      .field("sorting_sphere", g.sorting_sphere)
      .field("selection_sphere", g.selection_sphere)
      .field("spheres", g.spheres)
      .field("cyl_spheres", g.cyl_spheres)
      .field("step_up_height", g.step_up_height)
      .field("step_down_height", g.step_down_height)
      .field("radius", g.radius)
      .field("height", g.height)
      .field("has_physics_bsp", g.has_physics_bsp)
      .field("physics_bsp", SharedTreeForm{g.physics_bsp})
      .field("allow_free_heading", g.allow_free_heading)
      .field("parts", ListThrough<physics::SetupPart, PartForm>{g.parts})
      .field("added_cyl_spheres", g.added_cyl_spheres)
      .end();
  out += ')';
}

// An ordered map printed through a form of its values.
template <class K, class V, class Form>
struct MapThrough {
  const std::map<K, V>& map;
};

template <class K, class V, class Form>
void write_form(std::string& out, const MapThrough<K, V, Form>& form) {
  using primitives::write_form;
  out += '{';
  bool first = true;
  for (const auto& [key, value] : form.map) {
    if (!first) {
      out += ", ";
    }
    first = false;
    write_form(out, key);
    out += ": ";
    write_form(out, Form{value});
  }
  out += '}';
}

struct PlainSet {
  const std::set<std::uint32_t>& set;
};

void write_form(std::string& out, const PlainSet& form) {
  out += '{';
  bool first = true;
  for (const std::uint32_t value : form.set) {
    if (!first) {
      out += ", ";
    }
    first = false;
    primitives::write_form(out, value);
  }
  out += '}';
}

}  // namespace

void write_form(std::string& out, const CellLoadStats& stats) {
  RecordForm(out, "CellLoadStats")
      .field("blocks", stats.blocks)
      .field("loaded", stats.loaded)
      .field("missing", stats.missing)
      .field("undecodable", stats.undecodable)
      .field("no_environment", stats.no_environment)
      .field("released", stats.released)
      .field("blocks_released", stats.blocks_released)
      .end();
}

void write_form(std::string& out, const EnvCellLoader& loader) {
  RecordForm(out, "EnvCellLoader")
      .field("environments",
             MapThrough<std::uint32_t, SharedEnvironment, EnvironmentForm>{loader.environments})
      .field("stats", loader.stats)
      .end();
}

void write_form(std::string& out, const CellStaticStats& stats) {
  RecordForm(out, "CellStaticStats")
      .field("placements", stats.placements)
      .field("created", stats.created)
      .field("unplaced", stats.unplaced)
      .field("simple_setup", stats.simple_setup)
      .field("undecodable", stats.undecodable)
      .field("intangible", stats.intangible)
      .field("bsp_arm", stats.bsp_arm)
      .field("bsp_arm_without_spheres", stats.bsp_arm_without_spheres)
      .field("cylsphere_arm", stats.cylsphere_arm)
      .field("destroyed", stats.destroyed)
      .field("cells_released", stats.cells_released)
      .end();
}

void write_form(std::string& out, const CellStaticObjects& objects) {
  RecordForm(out, "CellStaticObjects")
      .field(
          "geometry",
          MapThrough<std::uint32_t, physics::SharedSetupGeometry, GeometryForm>{objects.geometry})
      .field("handles", assets::map_form(objects.handles))
      .field("done", PlainSet{objects.done})
      .field("stats", objects.stats)
      .field("part_stats", objects.part_stats)
      .field("mesh_collision", objects.mesh_collision)
      .end();
}

// Loading ---------------------------------------------------------------------------------

std::vector<DecodedCell> EnvCellLoader::load_block(const dat::RetailDatStore& store,
                                                   std::uint16_t landblock) {
  const std::uint32_t prefix = static_cast<std::uint32_t>(landblock) << 16;
  const auto info = read_decoded<assets::LandblockInfo>(store, dat::DbType::Lbi,
                                                        DataId{prefix | kLandblockInfoCell});
  if (!info || info->num_cells == 0) {
    return {};
  }
  ++stats.blocks;
  const std::uint32_t count = std::min(info->num_cells, kMaxBlockCells);
  std::vector<DecodedCell> cells;
  for (std::uint32_t n = 0; n < count; ++n) {
    auto cell = load_one(store, prefix | (kFirstInteriorCell + n));
    if (cell) {
      ++stats.loaded;
      cells.push_back(std::move(*cell));
      continue;
    }
    switch (cell.error()) {
      case CellLoadFailure::Missing:
        ++stats.missing;
        break;
      case CellLoadFailure::Undecodable:
        ++stats.undecodable;
        break;
      case CellLoadFailure::NoEnvironment:
        ++stats.no_environment;
        break;
    }
  }
  return cells;
}

std::expected<DecodedCell, CellLoadFailure> EnvCellLoader::load_one(
    const dat::RetailDatStore& store, std::uint32_t cell_id) {
  const DataId id{cell_id};
  const auto bytes = store.read_typed(dat::DbType::Cell, id);
  if (!bytes) {
    return std::unexpected(CellLoadFailure::Missing);
  }
  auto env_cell = assets::EnvCell::decode_payload_in(store.era_of(id), id, *bytes);
  if (!env_cell) {
    return std::unexpected(CellLoadFailure::Undecodable);
  }
  const DataId environment_id = env_cell->environment;
  if (family_of(environment_id) != kEnvironmentFamily) {
    return std::unexpected(CellLoadFailure::NoEnvironment);
  }
  auto found = environments.find(environment_id.value);
  if (found == environments.end()) {
    SharedEnvironment shared;
    if (auto decoded =
            read_decoded<assets::Environment>(store, dat::DbType::Environment, environment_id)) {
      shared = std::make_shared<const assets::Environment>(std::move(*decoded));
    }
    found = environments.emplace(environment_id.value, std::move(shared)).first;
  }
  const SharedEnvironment& environment = found->second;
  if (!environment || env_cell->cell_struct >= environment->cells.size()) {
    return std::unexpected(CellLoadFailure::NoEnvironment);
  }
  DecodedCell cell;
  cell.structure = environment->cells[env_cell->cell_struct];
  cell.env_cell = std::move(*env_cell);
  cell.cell_id = cell_id;
  return cell;
}

// Conversion ------------------------------------------------------------------------------

namespace {

// What a cell's collision takes from its structure alone, with the repairs its trees needed.
struct StructureGeometry {
  std::vector<physics::Polygon> polygons;
  physics::SharedBspTree physics_bsp;
  physics::SharedBspTree cell_bsp;
  SetupPartStats repairs;
  // The portal polygons made so far, by structure polygon index.
  std::vector<std::optional<physics::Polygon>> portal_polygons;
};

StructureGeometry structure_geometry(const assets::CellStruct& structure) {
  StructureGeometry out;
  out.polygons = physics_polygons(structure.vertex_array, structure.physics_polygons);
  if (!structure.physics_bsp.nodes.empty()) {
    const auto ids = polygon_ids(structure.physics_polygons);
    out.physics_bsp = std::make_shared<const physics::BspTree>(
        convert_bsp(structure.physics_bsp, out.polygons, ids, out.repairs));
  }
  if (!structure.cell_bsp.nodes.empty()) {
    out.cell_bsp = std::make_shared<const physics::BspTree>(
        convert_bsp(structure.cell_bsp, {}, {}, out.repairs));
  }
  return out;
}

physics::EnvCellGeometry cell_geometry(const DecodedCell& cell, StructureGeometry& shared,
                                       SetupPartStats& repairs) {
  const assets::CellStruct& structure = cell.structure;
  const std::uint32_t prefix = block_prefix(cell.cell_id);
  physics::EnvCellGeometry geometry;
  for (const assets::CellPortal& portal : cell.env_cell.portals) {
    if (portal.polygon_id >= structure.polygons.size()) {
      continue;
    }
    if (shared.portal_polygons.empty()) {
      shared.portal_polygons.resize(structure.polygons.size());
    }
    std::optional<physics::Polygon>& polygon = shared.portal_polygons[portal.polygon_id];
    if (!polygon) {
      polygon = physics::Polygon::make(polygon_vertices(
          structure.vertex_array, structure.polygons[portal.polygon_id].vertex_ids));
    }
    if (!polygon->usable) {
      continue;
    }
    physics::CellPortal out;
    out.polygon = *polygon;
    out.other_cell_id = portal.other_cell_id == physics::kOutsideCellId
                            ? physics::kOutsideCellId
                            : prefix | (portal.other_cell_id & 0xFFFF);
    out.other_portal_id = portal.other_portal_id;
    out.side_flag = (portal.flags & kPortalPositiveSide) == 0;
    out.flag_one = (portal.flags & kPortalFlagOne) != 0;
    geometry.portals.push_back(std::move(out));
  }
  geometry.polygons = shared.polygons;
  geometry.visible_cells.reserve(cell.env_cell.visible_cells.size());
  for (const std::uint16_t visible : cell.env_cell.visible_cells) {
    geometry.visible_cells.push_back(prefix | visible);
  }
  geometry.static_objects.reserve(cell.env_cell.static_objects.size());
  for (const assets::ObjectEntry& entry : cell.env_cell.static_objects) {
    geometry.static_objects.push_back(physics::CellStaticObject{entry.id, entry.frame});
  }
  geometry.physics_bsp = shared.physics_bsp;
  geometry.cell_bsp = shared.cell_bsp;
  add_to(repairs, shared.repairs);
  geometry.cell_id = cell.cell_id;
  geometry.frame = cell.env_cell.frame;
  geometry.seen_outside = (cell.env_cell.flags & 1) != 0;
  return geometry;
}

}  // namespace

physics::EnvCellGeometry physics_geometry(const DecodedCell& cell, SetupPartStats& repairs) {
  StructureGeometry shared = structure_geometry(cell.structure);
  return cell_geometry(cell, shared, repairs);
}

std::vector<physics::EnvCellGeometry> physics_geometries(std::span<const DecodedCell> cells,
                                                         SetupPartStats& repairs) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, StructureGeometry> structures;
  std::vector<physics::EnvCellGeometry> out;
  out.reserve(cells.size());
  for (const DecodedCell& cell : cells) {
    const std::pair key{cell.env_cell.environment.value, cell.env_cell.cell_struct};
    auto found = structures.find(key);
    if (found == structures.end()) {
      found = structures.emplace(key, structure_geometry(cell.structure)).first;
    }
    out.push_back(cell_geometry(cell, found->second, repairs));
  }
  return out;
}

std::vector<CellStatic> cell_statics(const DecodedCell& cell) {
  std::vector<CellStatic> out;
  for (const assets::ObjectEntry& entry : cell.env_cell.static_objects) {
    if (entry.id.value == 0) {
      continue;
    }
    out.push_back(CellStatic{CellId{cell.cell_id}, entry.id, entry.frame, 1.0F});
  }
  return out;
}

// Static objects --------------------------------------------------------------------------

namespace {

bool cell_is_loaded(const physics::LandSource* land, CellId cell) {
  if (land == nullptr) {
    return false;
  }
  const std::uint32_t index = cell.cell_index();
  if (index >= kFirstInteriorCell) {
    return land->env_cell(cell) != nullptr;
  }
  if (physics::landdefs::is_landcell_index(index)) {
    return land->landblock(cell.landblock()) != nullptr;
  }
  return false;
}

bool has_part_bsp(const SetupGeometry& geometry) {
  return geometry.caches_physics_bsp();
}

}  // namespace

StaticGeometryFactory static_geometry_factory(std::shared_ptr<const dat::RetailDatStore> store,
                                              bool mesh_collision) {
  return [store = std::move(store), mesh_collision](
             DataId model, SetupPartStats& stats) -> physics::SharedSetupGeometry {
    std::optional<SetupGeometry> geometry;
    if (family_of(model) == kGfxObjFamily || mesh_collision) {
      geometry = static_geometry(*store, model, stats);
    } else if (const auto setup = read_decoded<assets::Setup>(*store, dat::DbType::Setup, model)) {
      geometry = setup_geometry(*setup);
    }
    if (!geometry) {
      return nullptr;
    }
    if (const auto trunk = drawn_trunk(model.value)) {
      if (auto with_trunk = with_drawn_trunk(*geometry, *trunk)) {
        geometry = std::move(with_trunk);
      }
    }
    return std::make_shared<const SetupGeometry>(std::move(*geometry));
  };
}

std::vector<std::optional<PhysHandle>> CellStaticObjects::init(
    std::shared_ptr<const dat::RetailDatStore> store, physics::PhysicsWorld& world,
    std::span<const CellStatic> statics) {
  return init_with(static_geometry_factory(std::move(store), mesh_collision), world, statics);
}

std::vector<std::optional<PhysHandle>> CellStaticObjects::init_with(
    const StaticGeometryFactory& factory, physics::PhysicsWorld& world,
    std::span<const CellStatic> statics) {
  std::vector<std::optional<PhysHandle>> result(statics.size());
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < statics.size(); ++i) {
    if (!done.contains(statics[i].cell.value)) {
      kept.push_back(i);
    }
  }
  for (const std::size_t i : kept) {
    done.insert(statics[i].cell.value);
  }
  const physics::LandSource* land = world.land().get();
  for (const std::size_t i : kept) {
    const CellStatic& item = statics[i];
    ++stats.placements;
    const std::uint32_t family = family_of(item.id);
    const bool usable_kind = family == kSetupFamily || (family == kGfxObjFamily && mesh_collision);
    if (!usable_kind) {
      ++stats.simple_setup;
      continue;
    }
    physics::SharedSetupGeometry shared;
    if (const auto found = geometry.find(item.id.value); found != geometry.end()) {
      shared = found->second;
    } else {
      shared = factory(item.id, part_stats);
      geometry.emplace(item.id.value, shared);
    }
    if (!shared) {
      ++stats.undecodable;
      continue;
    }
    if (!cell_is_loaded(land, item.cell)) {
      ++stats.unplaced;
      continue;
    }
    const bool with_bsp = has_part_bsp(*shared);
    const bool intangible = shared->spheres.empty() && !with_bsp && shared->cyl_spheres.empty();
    if (with_bsp) {
      ++stats.bsp_arm;
      if (shared->spheres.empty()) {
        ++stats.bsp_arm_without_spheres;
      }
    } else if (!shared->cyl_spheres.empty()) {
      ++stats.cylsphere_arm;
    }
    const PhysHandle handle = world.create(0, shared, false);
    world.enter_cell(handle, item.cell.value);
    if (physics::PhysicsObj* object = world.get_mut(handle)) {
      object->set_frame(item.frame);
      object->store_position(primitives::Position{item.cell, item.frame});
    }
    world.calc_cross_cells_static(handle);
    if (physics::PhysicsObj* object = world.get_mut(handle)) {
      object->scale = item.scale;
    }
    handles[item.cell.value].push_back(handle);
    result[i] = handle;
    ++stats.created;
    if (intangible) {
      ++stats.intangible;
    }
  }
  return result;
}

std::uint64_t CellStaticObjects::release_block(physics::PhysicsWorld& world,
                                               std::uint16_t landblock) {
  const std::uint32_t low = static_cast<std::uint32_t>(landblock) << 16;
  const std::uint32_t high = low | 0xFFFF;
  std::vector<PhysHandle> gathered;
  auto it = done.lower_bound(low);
  while (it != done.end() && *it <= high) {
    ++stats.cells_released;
    if (const auto cell = handles.find(*it); cell != handles.end()) {
      gathered.insert(gathered.end(), cell->second.begin(), cell->second.end());
      handles.erase(cell);
    }
    it = done.erase(it);
  }
  world.destroy_all(gathered);
  stats.destroyed += gathered.size();
  return gathered.size();
}

std::size_t CellStaticObjects::len() const {
  std::size_t total = 0;
  for (const auto& [cell, list] : handles) {
    total += list.size();
  }
  return total;
}

// Drawn trunks ----------------------------------------------------------------------------

namespace {

Guarded<std::shared_ptr<const DrawnTrunks>, std::shared_mutex>& drawn_trunk_table() {
  static Guarded<std::shared_ptr<const DrawnTrunks>, std::shared_mutex> table;
  return table;
}

}  // namespace

void set_drawn_trunks(std::shared_ptr<const DrawnTrunks> trunks) {
  drawn_trunk_table().update(
      [&](std::shared_ptr<const DrawnTrunks>& table) { table = std::move(trunks); });
}

std::optional<DrawnTrunk> drawn_trunk(std::uint32_t model) {
  auto entry = drawn_trunk_table().read(
      [model](const std::shared_ptr<const DrawnTrunks>& table) -> std::optional<DrawnTrunk> {
        if (!table) {
          return std::nullopt;
        }
        const auto found = table->find(model);
        if (found == table->end()) {
          return std::nullopt;
        }
        return found->second;
      });
  return entry ? *entry : std::nullopt;
}

std::optional<SetupGeometry> with_drawn_trunk(const SetupGeometry& geometry,
                                              const DrawnTrunk& trunk) {
  const auto& cylinders = geometry.cyl_spheres;
  if (cylinders.empty() && !geometry.has_physics_bsp) {
    return std::nullopt;
  }
  float bottom = 0.0F;
  float top = geometry.height > 0.0F ? geometry.height : kDefaultTreeTop;
  if (!cylinders.empty()) {
    bottom = std::numeric_limits<float>::infinity();
    top = -std::numeric_limits<float>::infinity();
    for (const auto& cylinder : cylinders) {
      bottom = std::fmin(bottom, cylinder.low_pt.z);
      top = std::fmax(top, cylinder.low_pt.z + cylinder.height);
    }
  }
  std::vector<primitives::CylSphere> added;
  for (std::size_t i = 0; i < trunk.bands.size(); ++i) {
    float lo = kTrunkBandHeights[i].first;
    float hi = kTrunkBandHeights[i].second;
    if (i == 0) {
      lo = std::fmin(lo, bottom);
    }
    if (i + 1 == trunk.bands.size()) {
      hi = std::fmax(hi, top);
    }
    const TrunkBand& band = trunk.bands[i];
    if (!(band.radius > 0.0F && hi > lo)) {
      continue;
    }
    const bool inside = std::any_of(cylinders.begin(), cylinders.end(), [&](const auto& c) {
      const float dx = band.x - c.low_pt.x;
      const float dy = band.y - c.low_pt.y;
      const float distance = std::sqrt(dx * dx + dy * dy);
      return distance + band.radius <= c.radius + kTrunkSlack && lo >= c.low_pt.z - kTrunkSlack &&
             hi <= c.low_pt.z + c.height + kTrunkSlack;
    });
    if (inside) {
      continue;
    }
    added.push_back(primitives::CylSphere{{band.x, band.y, lo}, band.radius, hi - lo});
  }
  if (added.empty()) {
    return std::nullopt;
  }
  SetupGeometry out = geometry;
  out.added_cyl_spheres = std::move(added);
  return out;
}

}  // namespace ostrel::world_data

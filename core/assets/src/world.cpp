#include <ostrel/assets/world.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

// Interior cells name their surfaces and environment by offsets into those kinds' ranges.
constexpr std::uint32_t kSurfaceBase = 0x08000000;
constexpr std::uint32_t kEnvironmentBase = 0x0D000000;

AssetResult<ObjectEntry> read_object_entry(dat::Cursor& cursor) {
  ObjectEntry entry;
  entry.id = OSTREL_TRY(cursor.data_id());
  entry.frame = OSTREL_TRY(cursor.placed_frame());
  return entry;
}

AssetResult<std::vector<std::uint16_t>> read_u16s(dat::Cursor& cursor, std::uint64_t count) {
  std::vector<std::uint16_t> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto value = OSTREL_TRY(cursor.u16());
    out.push_back(value);
  }
  return out;
}

AssetResult<BuildingPortal> read_building_portal(dat::Cursor& cursor) {
  BuildingPortal portal;
  portal.flags = OSTREL_TRY(cursor.u16());
  portal.other_cell_id = OSTREL_TRY(cursor.u16());
  portal.other_portal_id = OSTREL_TRY(cursor.i16());
  auto stab_count = OSTREL_TRY(cursor.u16());
  portal.stab_list = OSTREL_TRY(read_u16s(cursor, stab_count));
  cursor.align4();
  return portal;
}

AssetResult<BuildInfo> read_build_info(dat::Cursor& cursor) {
  BuildInfo building;
  building.id = OSTREL_TRY(cursor.data_id());
  building.frame = OSTREL_TRY(cursor.placed_frame());
  building.num_leaves = OSTREL_TRY(cursor.u32());
  auto portal_count = OSTREL_TRY(cursor.u32());
  building.portals = OSTREL_TRY(detail::read_list(cursor, portal_count, read_building_portal));
  return building;
}

AssetResult<ObjectDesc> read_object_desc(dat::Cursor& cursor) {
  ObjectDesc desc;
  desc.obj_id = OSTREL_TRY(cursor.data_id());
  desc.base_loc = OSTREL_TRY(cursor.placed_frame());
  desc.freq = OSTREL_TRY(cursor.f32());
  desc.displace_x = OSTREL_TRY(cursor.f32());
  desc.displace_y = OSTREL_TRY(cursor.f32());
  desc.min_scale = OSTREL_TRY(cursor.f32());
  desc.max_scale = OSTREL_TRY(cursor.f32());
  desc.max_rot = OSTREL_TRY(cursor.f32());
  desc.min_slope = OSTREL_TRY(cursor.f32());
  desc.max_slope = OSTREL_TRY(cursor.f32());
  desc.align = OSTREL_TRY(cursor.i32());
  desc.orient = OSTREL_TRY(cursor.i32());
  desc.weenie_obj = OSTREL_TRY(cursor.i32());
  return desc;
}

// Everything of an interior cell after its leading words; the classic data align after the
// surfaces and after the visible cells, the modern data nowhere.
AssetResult<void> read_env_cell_body(dat::Cursor& cursor, EnvCell& cell, bool modern) {
  auto surface_count = OSTREL_TRY(cursor.u8());
  auto portal_count = OSTREL_TRY(cursor.u8());
  auto visible_count = OSTREL_TRY(cursor.u16());
  for (std::uint8_t i = 0; i < surface_count; ++i) {
    auto surface = OSTREL_TRY(cursor.u16());
    cell.surfaces.push_back(DataId{kSurfaceBase + surface});
  }
  if (!modern) {
    cursor.align4();
  }
  auto environment = OSTREL_TRY(cursor.u16());
  cell.environment = DataId{kEnvironmentBase + environment};
  cell.cell_struct = OSTREL_TRY(cursor.u16());
  cell.frame = OSTREL_TRY(cursor.placed_frame());
  cell.portals = OSTREL_TRY(detail::read_list(cursor, portal_count, read_cell_portal));
  cell.visible_cells = OSTREL_TRY(read_u16s(cursor, visible_count));
  if (!modern) {
    cursor.align4();
  }
  if ((cell.flags & kEnvCellHasStatics) != 0) {
    auto count = OSTREL_TRY(cursor.u32());
    cell.static_objects = OSTREL_TRY(detail::read_list(cursor, count, read_object_entry));
  }
  if ((cell.flags & kEnvCellHasRestriction) != 0) {
    cell.restriction_obj = OSTREL_TRY(cursor.u32());
  }
  return {};
}

}  // namespace

AssetResult<CellLandblock> CellLandblock::decode(dat::Cursor& cursor) {
  CellLandblock block;
  block.id = OSTREL_TRY(cursor.data_id());
  block.lbi_exists = OSTREL_TRY(cursor.u32());
  for (auto& terrain : block.terrain) {
    terrain = OSTREL_TRY(cursor.u16());
  }
  for (auto& height : block.height) {
    height = OSTREL_TRY(cursor.u8());
  }
  cursor.align4();
  return block;
}

AssetResult<LandblockInfo> LandblockInfo::decode(dat::Cursor& cursor) {
  LandblockInfo info;
  info.id = OSTREL_TRY(cursor.data_id());
  info.num_cells = OSTREL_TRY(cursor.u32());
  auto object_count = OSTREL_TRY(cursor.u32());
  info.objects = OSTREL_TRY(detail::read_list(cursor, object_count, read_object_entry));
  auto building_count = OSTREL_TRY(cursor.u16());
  info.pack_mask = OSTREL_TRY(cursor.u16());
  info.buildings = OSTREL_TRY(detail::read_list(cursor, building_count, read_build_info));
  if ((info.pack_mask & kPackMaskRestrictions) != 0) {
    auto header = OSTREL_TRY(dat::packobj::packable_hash_table_header(cursor));
    RestrictionTable table;
    table.buckets = header.buckets;
    for (std::uint32_t i = 0; i < header.count; ++i) {
      auto key = OSTREL_TRY(cursor.u32());
      auto value = OSTREL_TRY(cursor.u32());
      table.entries.emplace_back(key, value);
    }
    info.restrictions = std::move(table);
  }
  return info;
}

AssetResult<CellPortal> read_cell_portal(dat::Cursor& cursor) {
  CellPortal portal;
  portal.flags = OSTREL_TRY(cursor.u16());
  portal.polygon_id = OSTREL_TRY(cursor.u16());
  auto other_cell = OSTREL_TRY(cursor.u16());
  portal.other_portal_id = OSTREL_TRY(cursor.i16());
  portal.other_cell_id = (portal.flags & kPortalExactMatch) != 0 ? kNoOtherCell : other_cell;
  return portal;
}

AssetResult<EnvCell> EnvCell::decode(dat::Cursor& cursor) {
  EnvCell cell;
  cell.id = OSTREL_TRY(cursor.data_id());
  cell.flags = OSTREL_TRY(cursor.u32());
  cell.cell_id_repeat = OSTREL_TRY(cursor.u32());
  OSTREL_TRY_VOID(read_env_cell_body(cursor, cell, true));
  return cell;
}

AssetResult<EnvCell> EnvCell::decode_classic(dat::Cursor& cursor) {
  EnvCell cell;
  // The classic record leads with its flags and stores the id once.
  cell.flags = OSTREL_TRY(cursor.u32());
  cell.id = OSTREL_TRY(cursor.data_id());
  cell.cell_id_repeat = cell.id.value;
  OSTREL_TRY_VOID(read_env_cell_body(cursor, cell, false));
  return cell;
}

AssetResult<Scene> Scene::decode(dat::Cursor& cursor) {
  Scene scene;
  scene.id = OSTREL_TRY(cursor.data_id());
  auto count = OSTREL_TRY(cursor.u32());
  scene.objects = OSTREL_TRY(detail::read_list(cursor, count, read_object_desc));
  return scene;
}

AssetResult<ParticleEmitterInfo> ParticleEmitterInfo::decode(dat::Cursor& cursor) {
  ParticleEmitterInfo info;
  info.id = OSTREL_TRY(cursor.data_id());
  info.unknown_skipped = OSTREL_TRY(cursor.u32());
  info.emitter_type = OSTREL_TRY(cursor.i32());
  info.particle_type = OSTREL_TRY(cursor.i32());
  info.gfxobj_id = OSTREL_TRY(cursor.data_id());
  info.hw_gfxobj_id = OSTREL_TRY(cursor.data_id());
  info.birthrate = OSTREL_TRY(cursor.f64());
  info.max_particles = OSTREL_TRY(cursor.i32());
  info.initial_particles = OSTREL_TRY(cursor.i32());
  info.total_particles = OSTREL_TRY(cursor.i32());
  info.total_seconds = OSTREL_TRY(cursor.f64());
  info.lifespan = OSTREL_TRY(cursor.f64());
  info.lifespan_rand = OSTREL_TRY(cursor.f64());
  info.offset_dir = OSTREL_TRY(cursor.vec3());
  info.min_offset = OSTREL_TRY(cursor.f32());
  info.max_offset = OSTREL_TRY(cursor.f32());
  info.a = OSTREL_TRY(cursor.vec3());
  info.min_a = OSTREL_TRY(cursor.f32());
  info.max_a = OSTREL_TRY(cursor.f32());
  info.b = OSTREL_TRY(cursor.vec3());
  info.min_b = OSTREL_TRY(cursor.f32());
  info.max_b = OSTREL_TRY(cursor.f32());
  info.c = OSTREL_TRY(cursor.vec3());
  info.min_c = OSTREL_TRY(cursor.f32());
  info.max_c = OSTREL_TRY(cursor.f32());
  info.start_scale = OSTREL_TRY(cursor.f32());
  info.final_scale = OSTREL_TRY(cursor.f32());
  info.scale_rand = OSTREL_TRY(cursor.f32());
  info.start_trans = OSTREL_TRY(cursor.f32());
  info.final_trans = OSTREL_TRY(cursor.f32());
  info.trans_rand = OSTREL_TRY(cursor.f32());
  info.is_parent_local = OSTREL_TRY(cursor.i32());
  return info;
}

void write_form(std::string& out, const CellLandblock& value) {
  RecordForm(out, "CellLandblock")
      .field("id", value.id)
      .field("lbi_exists", value.lbi_exists)
      .field("terrain", value.terrain)
      .field("height", value.height)
      .end();
}

void write_form(std::string& out, const ObjectEntry& value) {
  RecordForm(out, "ObjectEntry").field("id", value.id).field("frame", value.frame).end();
}

void write_form(std::string& out, const BuildingPortal& value) {
  RecordForm(out, "BuildingPortal")
      .field("flags", value.flags)
      .field("other_cell_id", value.other_cell_id)
      .field("other_portal_id", value.other_portal_id)
      .field("stab_list", value.stab_list)
      .end();
}

void write_form(std::string& out, const BuildInfo& value) {
  RecordForm(out, "BuildInfo")
      .field("id", value.id)
      .field("frame", value.frame)
      .field("num_leaves", value.num_leaves)
      .field("portals", value.portals)
      .end();
}

void write_form(std::string& out, const RestrictionTable& value) {
  RecordForm(out, "RestrictionTable")
      .field("buckets", value.buckets)
      .field("entries", value.entries)
      .end();
}

void write_form(std::string& out, const LandblockInfo& value) {
  RecordForm(out, "LandblockInfo")
      .field("id", value.id)
      .field("num_cells", value.num_cells)
      .field("objects", value.objects)
      .field("pack_mask", value.pack_mask)
      .field("buildings", value.buildings)
      .field("restrictions", value.restrictions)
      .end();
}

void write_form(std::string& out, const CellPortal& value) {
  RecordForm(out, "CellPortal")
      .field("flags", value.flags)
      .field("polygon_id", value.polygon_id)
      .field("other_cell_id", value.other_cell_id)
      .field("other_portal_id", value.other_portal_id)
      .end();
}

void write_form(std::string& out, const EnvCell& value) {
  RecordForm(out, "EnvCell")
      .field("id", value.id)
      .field("flags", value.flags)
      .field("cell_id_repeat", value.cell_id_repeat)
      .field("surfaces", value.surfaces)
      .field("environment", value.environment)
      .field("cell_struct", value.cell_struct)
      .field("frame", value.frame)
      .field("portals", value.portals)
      .field("visible_cells", value.visible_cells)
      .field("static_objects", value.static_objects)
      .field("restriction_obj", value.restriction_obj)
      .end();
}

void write_form(std::string& out, const ObjectDesc& value) {
  RecordForm(out, "ObjectDesc")
      .field("obj_id", value.obj_id)
      .field("base_loc", value.base_loc)
      .field("freq", value.freq)
      .field("displace_x", value.displace_x)
      .field("displace_y", value.displace_y)
      .field("min_scale", value.min_scale)
      .field("max_scale", value.max_scale)
      .field("max_rot", value.max_rot)
      .field("min_slope", value.min_slope)
      .field("max_slope", value.max_slope)
      .field("align", value.align)
      .field("orient", value.orient)
      .field("weenie_obj", value.weenie_obj)
      .end();
}

void write_form(std::string& out, const Scene& value) {
  RecordForm(out, "Scene").field("id", value.id).field("objects", value.objects).end();
}

void write_form(std::string& out, const ParticleEmitterInfo& value) {
  RecordForm(out, "ParticleEmitterInfo")
      .field("id", value.id)
      .field("unknown_skipped", value.unknown_skipped)
      .field("emitter_type", value.emitter_type)
      .field("particle_type", value.particle_type)
      .field("gfxobj_id", value.gfxobj_id)
      .field("hw_gfxobj_id", value.hw_gfxobj_id)
      .field("birthrate", value.birthrate)
      .field("max_particles", value.max_particles)
      .field("initial_particles", value.initial_particles)
      .field("total_particles", value.total_particles)
      .field("total_seconds", value.total_seconds)
      .field("lifespan", value.lifespan)
      .field("lifespan_rand", value.lifespan_rand)
      .field("offset_dir", value.offset_dir)
      .field("min_offset", value.min_offset)
      .field("max_offset", value.max_offset)
      .field("a", value.a)
      .field("min_a", value.min_a)
      .field("max_a", value.max_a)
      .field("b", value.b)
      .field("min_b", value.min_b)
      .field("max_b", value.max_b)
      .field("c", value.c)
      .field("min_c", value.min_c)
      .field("max_c", value.max_c)
      .field("start_scale", value.start_scale)
      .field("final_scale", value.final_scale)
      .field("scale_rand", value.scale_rand)
      .field("start_trans", value.start_trans)
      .field("final_trans", value.final_trans)
      .field("trans_rand", value.trans_rand)
      .field("is_parent_local", value.is_parent_local)
      .end();
}

}  // namespace ostrel::assets

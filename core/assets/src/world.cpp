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
  TRY(entry.id, cursor.data_id());
  TRY(entry.frame, cursor.placed_frame());
  return entry;
}

AssetResult<std::vector<std::uint16_t>> read_u16s(dat::Cursor& cursor, std::uint64_t count) {
  std::vector<std::uint16_t> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    TRY(auto value, cursor.u16());
    out.push_back(value);
  }
  return out;
}

AssetResult<BuildingPortal> read_building_portal(dat::Cursor& cursor) {
  BuildingPortal portal;
  TRY(portal.flags, cursor.u16());
  TRY(portal.other_cell_id, cursor.u16());
  TRY(portal.other_portal_id, cursor.i16());
  TRY(auto stab_count, cursor.u16());
  TRY(portal.stab_list, read_u16s(cursor, stab_count));
  cursor.align4();
  return portal;
}

AssetResult<BuildInfo> read_build_info(dat::Cursor& cursor) {
  BuildInfo building;
  TRY(building.id, cursor.data_id());
  TRY(building.frame, cursor.placed_frame());
  TRY(building.num_leaves, cursor.u32());
  TRY(auto portal_count, cursor.u32());
  TRY(building.portals, detail::read_list(cursor, portal_count, read_building_portal));
  return building;
}

AssetResult<ObjectDesc> read_object_desc(dat::Cursor& cursor) {
  ObjectDesc desc;
  TRY(desc.obj_id, cursor.data_id());
  TRY(desc.base_loc, cursor.placed_frame());
  TRY(desc.freq, cursor.f32());
  TRY(desc.displace_x, cursor.f32());
  TRY(desc.displace_y, cursor.f32());
  TRY(desc.min_scale, cursor.f32());
  TRY(desc.max_scale, cursor.f32());
  TRY(desc.max_rot, cursor.f32());
  TRY(desc.min_slope, cursor.f32());
  TRY(desc.max_slope, cursor.f32());
  TRY(desc.align, cursor.i32());
  TRY(desc.orient, cursor.i32());
  TRY(desc.weenie_obj, cursor.i32());
  return desc;
}

// Everything of an interior cell after its leading words; the classic data align after the
// surfaces and after the visible cells, the modern data nowhere.
AssetResult<void> read_env_cell_body(dat::Cursor& cursor, EnvCell& cell, bool modern) {
  TRY(auto surface_count, cursor.u8());
  TRY(auto portal_count, cursor.u8());
  TRY(auto visible_count, cursor.u16());
  for (std::uint8_t i = 0; i < surface_count; ++i) {
    TRY(auto surface, cursor.u16());
    cell.surfaces.push_back(DataId{kSurfaceBase + surface});
  }
  if (!modern) {
    cursor.align4();
  }
  TRY(auto environment, cursor.u16());
  cell.environment = DataId{kEnvironmentBase + environment};
  TRY(cell.cell_struct, cursor.u16());
  TRY(cell.frame, cursor.placed_frame());
  TRY(cell.portals, detail::read_list(cursor, portal_count, read_cell_portal));
  TRY(cell.visible_cells, read_u16s(cursor, visible_count));
  if (!modern) {
    cursor.align4();
  }
  if ((cell.flags & kEnvCellHasStatics) != 0) {
    TRY(auto count, cursor.u32());
    TRY(cell.static_objects, detail::read_list(cursor, count, read_object_entry));
  }
  if ((cell.flags & kEnvCellHasRestriction) != 0) {
    TRY(cell.restriction_obj, cursor.u32());
  }
  return {};
}

}  // namespace

AssetResult<CellLandblock> CellLandblock::decode(dat::Cursor& cursor) {
  CellLandblock block;
  TRY(block.id, cursor.data_id());
  TRY(block.lbi_exists, cursor.u32());
  for (auto& terrain : block.terrain) {
    TRY(terrain, cursor.u16());
  }
  for (auto& height : block.height) {
    TRY(height, cursor.u8());
  }
  cursor.align4();
  return block;
}

AssetResult<LandblockInfo> LandblockInfo::decode(dat::Cursor& cursor) {
  LandblockInfo info;
  TRY(info.id, cursor.data_id());
  TRY(info.num_cells, cursor.u32());
  TRY(auto object_count, cursor.u32());
  TRY(info.objects, detail::read_list(cursor, object_count, read_object_entry));
  TRY(auto building_count, cursor.u16());
  TRY(info.pack_mask, cursor.u16());
  TRY(info.buildings, detail::read_list(cursor, building_count, read_build_info));
  if ((info.pack_mask & kPackMaskRestrictions) != 0) {
    TRY(auto header, dat::packobj::packable_hash_table_header(cursor));
    RestrictionTable table;
    table.buckets = header.buckets;
    for (std::uint32_t i = 0; i < header.count; ++i) {
      TRY(auto key, cursor.u32());
      TRY(auto value, cursor.u32());
      table.entries.emplace_back(key, value);
    }
    info.restrictions = std::move(table);
  }
  return info;
}

AssetResult<CellPortal> read_cell_portal(dat::Cursor& cursor) {
  CellPortal portal;
  TRY(portal.flags, cursor.u16());
  TRY(portal.polygon_id, cursor.u16());
  TRY(auto other_cell, cursor.u16());
  TRY(portal.other_portal_id, cursor.i16());
  portal.other_cell_id = (portal.flags & kPortalExactMatch) != 0 ? kNoOtherCell : other_cell;
  return portal;
}

AssetResult<EnvCell> EnvCell::decode(dat::Cursor& cursor) {
  EnvCell cell;
  TRY(cell.id, cursor.data_id());
  TRY(cell.flags, cursor.u32());
  TRY(cell.cell_id_repeat, cursor.u32());
  TRY_VOID(read_env_cell_body(cursor, cell, true));
  return cell;
}

AssetResult<EnvCell> EnvCell::decode_classic(dat::Cursor& cursor) {
  EnvCell cell;
  // The classic record leads with its flags and stores the id once.
  TRY(cell.flags, cursor.u32());
  TRY(cell.id, cursor.data_id());
  cell.cell_id_repeat = cell.id.value;
  TRY_VOID(read_env_cell_body(cursor, cell, false));
  return cell;
}

AssetResult<Scene> Scene::decode(dat::Cursor& cursor) {
  Scene scene;
  TRY(scene.id, cursor.data_id());
  TRY(auto count, cursor.u32());
  TRY(scene.objects, detail::read_list(cursor, count, read_object_desc));
  return scene;
}

AssetResult<ParticleEmitterInfo> ParticleEmitterInfo::decode(dat::Cursor& cursor) {
  ParticleEmitterInfo info;
  TRY(info.id, cursor.data_id());
  TRY(info.unknown_skipped, cursor.u32());
  TRY(info.emitter_type, cursor.i32());
  TRY(info.particle_type, cursor.i32());
  TRY(info.gfxobj_id, cursor.data_id());
  TRY(info.hw_gfxobj_id, cursor.data_id());
  TRY(info.birthrate, cursor.f64());
  TRY(info.max_particles, cursor.i32());
  TRY(info.initial_particles, cursor.i32());
  TRY(info.total_particles, cursor.i32());
  TRY(info.total_seconds, cursor.f64());
  TRY(info.lifespan, cursor.f64());
  TRY(info.lifespan_rand, cursor.f64());
  TRY(info.offset_dir, cursor.vec3());
  TRY(info.min_offset, cursor.f32());
  TRY(info.max_offset, cursor.f32());
  TRY(info.a, cursor.vec3());
  TRY(info.min_a, cursor.f32());
  TRY(info.max_a, cursor.f32());
  TRY(info.b, cursor.vec3());
  TRY(info.min_b, cursor.f32());
  TRY(info.max_b, cursor.f32());
  TRY(info.c, cursor.vec3());
  TRY(info.min_c, cursor.f32());
  TRY(info.max_c, cursor.f32());
  TRY(info.start_scale, cursor.f32());
  TRY(info.final_scale, cursor.f32());
  TRY(info.scale_rand, cursor.f32());
  TRY(info.start_trans, cursor.f32());
  TRY(info.final_trans, cursor.f32());
  TRY(info.trans_rand, cursor.f32());
  TRY(info.is_parent_local, cursor.i32());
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

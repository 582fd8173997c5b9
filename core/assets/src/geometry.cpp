#include <ostrel/assets/geometry.hpp>

#include "read.hpp"

#include <ostrel/assets/form.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

AssetResult<std::vector<DataId>> read_ids(dat::Cursor& cursor, std::uint64_t count) {
  std::vector<DataId> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    TRY(auto id, cursor.data_id());
    out.push_back(id);
  }
  return out;
}

AssetResult<std::vector<Polygon>> read_polygons(dat::Cursor& cursor, std::uint64_t count,
                                                bool modern) {
  return detail::read_list(cursor, count,
                           [modern](dat::Cursor& c) { return Polygon::decode_in(c, modern); });
}

AssetResult<std::vector<Frame>> read_frames(dat::Cursor& cursor, std::uint64_t count) {
  std::vector<Frame> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    TRY(auto frame, cursor.frame());
    out.push_back(frame);
  }
  return out;
}

// The id a classic mesh's degrade record has: its own id moved into the degrade range.
constexpr std::uint32_t kDegradeBase = 0x11000000;

}  // namespace

AssetResult<std::uint32_t> read_polygon_count(dat::Cursor& cursor, bool modern) {
  if (modern) {
    TRY(auto count, cursor.compressed_u32());
    return count;
  }
  TRY(auto count, cursor.u32());
  return count;
}

AssetResult<GfxObj> decode_gfxobj(dat::Cursor& cursor, bool modern) {
  GfxObj gfx;
  TRY(gfx.id, cursor.data_id());
  TRY(gfx.flags, cursor.u32());
  // Surface counts are stored like polygon counts: packed in the modern data only.
  TRY(auto surface_count, read_polygon_count(cursor, modern));
  TRY(gfx.surfaces, read_ids(cursor, surface_count));
  TRY(gfx.vertex_array, VertexArray::decode_in(cursor, modern));
  if ((gfx.flags & kGfxObjHasPhysics) != 0) {
    TRY(auto count, read_polygon_count(cursor, modern));
    TRY(gfx.physics_polygons, read_polygons(cursor, count, modern));
    TRY(gfx.physics_bsp, BspTree::decode_in(cursor, BspTreeKind::Physics, modern));
  }
  TRY(gfx.sort_center, cursor.vec3());
  if ((gfx.flags & kGfxObjHasDrawing) != 0) {
    TRY(auto count, read_polygon_count(cursor, modern));
    TRY(gfx.polygons, read_polygons(cursor, count, modern));
    TRY(gfx.drawing_bsp, BspTree::decode_in(cursor, BspTreeKind::Drawing, modern));
  }
  if (modern) {
    if ((gfx.flags & kGfxObjHasDegrade) != 0) {
      TRY(gfx.did_degrade, cursor.data_id());
    }
    return gfx;
  }
  if ((gfx.flags & kGfxObjTriangleStrips) != 0) {
    return std::unexpected(AssetError::unsupported("triangle-strip block", gfx.flags));
  }
  cursor.align4();
  gfx.did_degrade = DataId{(gfx.id.value & 0x00FFFFFF) | kDegradeBase};
  return gfx;
}

AssetResult<GfxObj> GfxObj::decode(dat::Cursor& cursor) {
  return decode_gfxobj(cursor, true);
}

AssetResult<GfxObj> GfxObj::decode_classic(dat::Cursor& cursor) {
  return decode_gfxobj(cursor, false);
}

AssetResult<Environment> decode_environment(dat::Cursor& cursor, bool modern) {
  Environment env;
  TRY(env.id, cursor.data_id());
  TRY(auto count, cursor.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    CellStruct cell;
    TRY(cell.cellstruct_id, cursor.u32());
    TRY(auto drawn_count, cursor.u32());
    TRY(auto physics_count, cursor.u32());
    TRY(auto portal_count, cursor.u32());
    TRY(cell.vertex_array, VertexArray::decode_in(cursor, modern));
    TRY(cell.polygons, read_polygons(cursor, drawn_count, modern));
    for (std::uint32_t p = 0; p < portal_count; ++p) {
      TRY(auto portal, cursor.u16());
      cell.portals.push_back(portal);
    }
    cursor.align4();
    TRY(cell.cell_bsp, BspTree::decode_in(cursor, BspTreeKind::Cell, modern));
    TRY(cell.physics_polygons, read_polygons(cursor, physics_count, modern));
    TRY(cell.physics_bsp, BspTree::decode_in(cursor, BspTreeKind::Physics, modern));
    TRY(auto has_drawing, cursor.u32());
    if (has_drawing != 0) {
      TRY(cell.drawing_bsp, BspTree::decode_in(cursor, BspTreeKind::Drawing, modern));
    }
    cursor.align4();
    env.cells.push_back(std::move(cell));
  }
  return env;
}

AssetResult<Environment> Environment::decode(dat::Cursor& cursor) {
  return decode_environment(cursor, true);
}

AssetResult<Environment> Environment::decode_classic(dat::Cursor& cursor) {
  return decode_environment(cursor, false);
}

AssetResult<std::map<std::uint32_t, records::LocationEntry>> location_table(
    dat::Cursor& cursor, std::vector<std::uint32_t>& order) {
  TRY(auto count, cursor.u32());
  std::map<std::uint32_t, records::LocationEntry> table;
  for (std::uint32_t i = 0; i < count; ++i) {
    TRY(auto key, cursor.u32());
    order.push_back(key);
    records::LocationEntry entry;
    TRY(entry.part_id, cursor.u32());
    TRY(entry.frame, cursor.placed_frame());
    table.insert_or_assign(key, entry);
  }
  return table;
}

AssetResult<Setup> Setup::decode(dat::Cursor& cursor) {
  Setup setup;
  TRY(setup.id, cursor.data_id());
  TRY(setup.flags, cursor.u32());
  TRY(auto part_count, cursor.u32());
  TRY(setup.parts, read_ids(cursor, part_count));
  if ((setup.flags & kSetupHasParent) != 0) {
    std::vector<std::uint32_t> parents;
    for (std::uint32_t i = 0; i < part_count; ++i) {
      TRY(auto parent, cursor.u32());
      parents.push_back(parent);
    }
    setup.parent_index = std::move(parents);
  }
  if ((setup.flags & kSetupHasDefaultScale) != 0) {
    std::vector<Vec3> scales;
    for (std::uint32_t i = 0; i < part_count; ++i) {
      TRY(auto scale, cursor.vec3());
      scales.push_back(scale);
    }
    setup.default_scale = std::move(scales);
  }
  TRY(setup.holding_locations, location_table(cursor, setup.written_order.holding_locations));
  TRY(setup.connection_points, location_table(cursor, setup.written_order.connection_points));
  TRY(auto placement_count, cursor.u32());
  for (std::uint32_t i = 0; i < placement_count; ++i) {
    TRY(auto key, cursor.u32());
    setup.written_order.placement_frames.push_back(key);
    Placement placement;
    TRY(placement.frames, read_frames(cursor, part_count));
    TRY(placement.hooks, read_hooks(cursor));
    setup.placement_frames.insert_or_assign(key, std::move(placement));
  }
  TRY(auto cylsphere_count, cursor.u32());
  for (std::uint32_t i = 0; i < cylsphere_count; ++i) {
    CylSphere cylinder;
    TRY(cylinder.low_pt, cursor.vec3());
    TRY(cylinder.radius, cursor.f32());
    TRY(cylinder.height, cursor.f32());
    setup.cylspheres.push_back(cylinder);
  }
  TRY(auto sphere_count, cursor.u32());
  TRY(setup.spheres, detail::read_list(cursor, sphere_count, decode_sphere));
  TRY(setup.height, cursor.f32());
  TRY(setup.radius, cursor.f32());
  TRY(setup.step_up_height, cursor.f32());
  TRY(setup.step_down_height, cursor.f32());
  TRY(setup.sorting_sphere, decode_sphere(cursor));
  TRY(setup.selection_sphere, decode_sphere(cursor));
  TRY(auto light_count, cursor.u32());
  for (std::uint32_t i = 0; i < light_count; ++i) {
    TRY(auto key, cursor.u32());
    setup.written_order.lights.push_back(key);
    records::LightInfo light;
    TRY(light.frame, cursor.placed_frame());
    TRY(light.color_argb, cursor.u32());
    TRY(light.intensity, cursor.f32());
    TRY(light.falloff, cursor.f32());
    TRY(light.cone_angle, cursor.f32());
    setup.lights.insert_or_assign(key, light);
  }
  TRY(setup.default_anim_id, cursor.data_id());
  TRY(setup.default_script_id, cursor.data_id());
  TRY(setup.default_mtable_id, cursor.data_id());
  TRY(setup.default_stable_id, cursor.data_id());
  TRY(setup.default_phstable_id, cursor.data_id());
  cursor.align4();
  setup.allow_free_heading = (setup.flags & kSetupAllowFreeHeading) != 0;
  setup.has_physics_bsp = (setup.flags & kSetupHasPhysicsBsp) != 0;
  return setup;
}

AssetResult<Animation> Animation::decode(dat::Cursor& cursor) {
  Animation anim;
  TRY(anim.id, cursor.data_id());
  TRY(anim.flags, cursor.u32());
  TRY(anim.num_parts, cursor.u32());
  TRY(anim.num_frames, cursor.u32());
  if ((anim.flags & kAnimHasPosFrames) != 0) {
    TRY(anim.pos_frames, read_frames(cursor, anim.num_frames));
  }
  for (std::uint32_t i = 0; i < anim.num_frames; ++i) {
    AnimFrame frame;
    TRY(frame.frames, read_frames(cursor, anim.num_parts));
    // Every frame stores a hook list, whatever the flags say.
    TRY(frame.hooks, read_hooks(cursor));
    anim.part_frames.push_back(std::move(frame));
  }
  anim.has_hooks = (anim.flags & kAnimHasHooks) != 0;
  return anim;
}

AssetResult<GfxObjDegradeInfo> GfxObjDegradeInfo::decode(dat::Cursor& cursor) {
  GfxObjDegradeInfo info;
  TRY(info.id, cursor.data_id());
  TRY(auto count, cursor.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    records::GfxObjInfo level;
    TRY(level.gfxobj_id, cursor.data_id());
    TRY(level.degrade_mode, cursor.i32());
    TRY(level.min_dist, cursor.f32());
    TRY(level.ideal_dist, cursor.f32());
    TRY(level.max_dist, cursor.f32());
    info.degrades.push_back(level);
  }
  return info;
}

void write_form(std::string& out, const GfxObj& value) {
  RecordForm(out, "GfxObj")
      .field("id", value.id)
      .field("flags", value.flags)
      .field("surfaces", value.surfaces)
      .field("vertex_array", value.vertex_array)
      .field("physics_polygons", value.physics_polygons)
      .field("physics_bsp", value.physics_bsp)
      .field("sort_center", value.sort_center)
      .field("polygons", value.polygons)
      .field("drawing_bsp", value.drawing_bsp)
      .field("did_degrade", value.did_degrade)
      .end();
}

void write_form(std::string& out, const CellStruct& value) {
  RecordForm(out, "CellStruct")
      .field("cellstruct_id", value.cellstruct_id)
      .field("vertex_array", value.vertex_array)
      .field("polygons", value.polygons)
      .field("portals", value.portals)
      .field("cell_bsp", value.cell_bsp)
      .field("physics_polygons", value.physics_polygons)
      .field("physics_bsp", value.physics_bsp)
      .field("drawing_bsp", value.drawing_bsp)
      .end();
}

void write_form(std::string& out, const Environment& value) {
  RecordForm(out, "Environment").field("id", value.id).field("cells", value.cells).end();
}

void write_form(std::string& out, const Placement& value) {
  RecordForm(out, "Placement").field("frames", value.frames).field("hooks", value.hooks).end();
}

void write_form(std::string& out, const SetupOrder& value) {
  RecordForm(out, "SetupOrder")
      .field("holding_locations", value.holding_locations)
      .field("connection_points", value.connection_points)
      .field("placement_frames", value.placement_frames)
      .field("lights", value.lights)
      .end();
}

void write_form(std::string& out, const Setup& value) {
  RecordForm(out, "Setup")
      .field("id", value.id)
      .field("flags", value.flags)
      .field("parts", value.parts)
      .field("parent_index", value.parent_index)
      .field("default_scale", value.default_scale)
      .field("allow_free_heading", value.allow_free_heading)
      .field("has_physics_bsp", value.has_physics_bsp)
      .field("holding_locations", map_form(value.holding_locations))
      .field("connection_points", map_form(value.connection_points))
      .field("placement_frames", map_form(value.placement_frames))
      .field("cylspheres", value.cylspheres)
      .field("spheres", value.spheres)
      .field("height", value.height)
      .field("radius", value.radius)
      .field("step_up_height", value.step_up_height)
      .field("step_down_height", value.step_down_height)
      .field("sorting_sphere", value.sorting_sphere)
      .field("selection_sphere", value.selection_sphere)
      .field("lights", map_form(value.lights))
      .field("default_anim_id", value.default_anim_id)
      .field("default_script_id", value.default_script_id)
      .field("default_mtable_id", value.default_mtable_id)
      .field("default_stable_id", value.default_stable_id)
      .field("default_phstable_id", value.default_phstable_id)
      .field("written_order", value.written_order)
      .end();
}

void write_form(std::string& out, const AnimFrame& value) {
  RecordForm(out, "AnimFrame").field("frames", value.frames).field("hooks", value.hooks).end();
}

void write_form(std::string& out, const Animation& value) {
  RecordForm(out, "Animation")
      .field("id", value.id)
      .field("flags", value.flags)
      .field("num_parts", value.num_parts)
      .field("num_frames", value.num_frames)
      .field("has_hooks", value.has_hooks)
      .field("pos_frames", value.pos_frames)
      .field("part_frames", value.part_frames)
      .end();
}

void write_form(std::string& out, const GfxObjDegradeInfo& value) {
  RecordForm(out, "GfxObjDegradeInfo")
      .field("id", value.id)
      .field("degrades", value.degrades)
      .end();
}

}  // namespace ostrel::assets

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
    auto id = OSTREL_TRY(cursor.data_id());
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
    auto frame = OSTREL_TRY(cursor.frame());
    out.push_back(frame);
  }
  return out;
}

// The id a classic mesh's degrade record has: its own id moved into the degrade range.
constexpr std::uint32_t kDegradeBase = 0x11000000;

}  // namespace

AssetResult<std::uint32_t> read_polygon_count(dat::Cursor& cursor, bool modern) {
  if (modern) {
    auto count = OSTREL_TRY(cursor.compressed_u32());
    return count;
  }
  auto count = OSTREL_TRY(cursor.u32());
  return count;
}

AssetResult<GfxObj> decode_gfxobj(dat::Cursor& cursor, bool modern) {
  GfxObj gfx;
  gfx.id = OSTREL_TRY(cursor.data_id());
  gfx.flags = OSTREL_TRY(cursor.u32());
  // Surface counts are stored like polygon counts: packed in the modern data only.
  auto surface_count = OSTREL_TRY(read_polygon_count(cursor, modern));
  gfx.surfaces = OSTREL_TRY(read_ids(cursor, surface_count));
  gfx.vertex_array = OSTREL_TRY(VertexArray::decode_in(cursor, modern));
  if ((gfx.flags & kGfxObjHasPhysics) != 0) {
    auto count = OSTREL_TRY(read_polygon_count(cursor, modern));
    gfx.physics_polygons = OSTREL_TRY(read_polygons(cursor, count, modern));
    gfx.physics_bsp = OSTREL_TRY(BspTree::decode_in(cursor, BspTreeKind::Physics, modern));
  }
  gfx.sort_center = OSTREL_TRY(cursor.vec3());
  if ((gfx.flags & kGfxObjHasDrawing) != 0) {
    auto count = OSTREL_TRY(read_polygon_count(cursor, modern));
    gfx.polygons = OSTREL_TRY(read_polygons(cursor, count, modern));
    gfx.drawing_bsp = OSTREL_TRY(BspTree::decode_in(cursor, BspTreeKind::Drawing, modern));
  }
  if (modern) {
    if ((gfx.flags & kGfxObjHasDegrade) != 0) {
      gfx.did_degrade = OSTREL_TRY(cursor.data_id());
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
  env.id = OSTREL_TRY(cursor.data_id());
  auto count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    CellStruct cell;
    cell.cellstruct_id = OSTREL_TRY(cursor.u32());
    auto drawn_count = OSTREL_TRY(cursor.u32());
    auto physics_count = OSTREL_TRY(cursor.u32());
    auto portal_count = OSTREL_TRY(cursor.u32());
    cell.vertex_array = OSTREL_TRY(VertexArray::decode_in(cursor, modern));
    cell.polygons = OSTREL_TRY(read_polygons(cursor, drawn_count, modern));
    for (std::uint32_t p = 0; p < portal_count; ++p) {
      auto portal = OSTREL_TRY(cursor.u16());
      cell.portals.push_back(portal);
    }
    cursor.align4();
    cell.cell_bsp = OSTREL_TRY(BspTree::decode_in(cursor, BspTreeKind::Cell, modern));
    cell.physics_polygons = OSTREL_TRY(read_polygons(cursor, physics_count, modern));
    cell.physics_bsp = OSTREL_TRY(BspTree::decode_in(cursor, BspTreeKind::Physics, modern));
    auto has_drawing = OSTREL_TRY(cursor.u32());
    if (has_drawing != 0) {
      cell.drawing_bsp = OSTREL_TRY(BspTree::decode_in(cursor, BspTreeKind::Drawing, modern));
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
  auto count = OSTREL_TRY(cursor.u32());
  std::map<std::uint32_t, records::LocationEntry> table;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto key = OSTREL_TRY(cursor.u32());
    order.push_back(key);
    records::LocationEntry entry;
    entry.part_id = OSTREL_TRY(cursor.u32());
    entry.frame = OSTREL_TRY(cursor.placed_frame());
    table.insert_or_assign(key, entry);
  }
  return table;
}

AssetResult<Setup> Setup::decode(dat::Cursor& cursor) {
  Setup setup;
  setup.id = OSTREL_TRY(cursor.data_id());
  setup.flags = OSTREL_TRY(cursor.u32());
  auto part_count = OSTREL_TRY(cursor.u32());
  setup.parts = OSTREL_TRY(read_ids(cursor, part_count));
  if ((setup.flags & kSetupHasParent) != 0) {
    std::vector<std::uint32_t> parents;
    for (std::uint32_t i = 0; i < part_count; ++i) {
      auto parent = OSTREL_TRY(cursor.u32());
      parents.push_back(parent);
    }
    setup.parent_index = std::move(parents);
  }
  if ((setup.flags & kSetupHasDefaultScale) != 0) {
    std::vector<Vec3> scales;
    for (std::uint32_t i = 0; i < part_count; ++i) {
      auto scale = OSTREL_TRY(cursor.vec3());
      scales.push_back(scale);
    }
    setup.default_scale = std::move(scales);
  }
  setup.holding_locations =
      OSTREL_TRY(location_table(cursor, setup.written_order.holding_locations));
  setup.connection_points =
      OSTREL_TRY(location_table(cursor, setup.written_order.connection_points));
  auto placement_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < placement_count; ++i) {
    auto key = OSTREL_TRY(cursor.u32());
    setup.written_order.placement_frames.push_back(key);
    Placement placement;
    placement.frames = OSTREL_TRY(read_frames(cursor, part_count));
    placement.hooks = OSTREL_TRY(read_hooks(cursor));
    setup.placement_frames.insert_or_assign(key, std::move(placement));
  }
  auto cylsphere_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < cylsphere_count; ++i) {
    CylSphere cylinder;
    cylinder.low_pt = OSTREL_TRY(cursor.vec3());
    cylinder.radius = OSTREL_TRY(cursor.f32());
    cylinder.height = OSTREL_TRY(cursor.f32());
    setup.cylspheres.push_back(cylinder);
  }
  auto sphere_count = OSTREL_TRY(cursor.u32());
  setup.spheres = OSTREL_TRY(detail::read_list(cursor, sphere_count, decode_sphere));
  setup.height = OSTREL_TRY(cursor.f32());
  setup.radius = OSTREL_TRY(cursor.f32());
  setup.step_up_height = OSTREL_TRY(cursor.f32());
  setup.step_down_height = OSTREL_TRY(cursor.f32());
  setup.sorting_sphere = OSTREL_TRY(decode_sphere(cursor));
  setup.selection_sphere = OSTREL_TRY(decode_sphere(cursor));
  auto light_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < light_count; ++i) {
    auto key = OSTREL_TRY(cursor.u32());
    setup.written_order.lights.push_back(key);
    records::LightInfo light;
    light.frame = OSTREL_TRY(cursor.placed_frame());
    light.color_argb = OSTREL_TRY(cursor.u32());
    light.intensity = OSTREL_TRY(cursor.f32());
    light.falloff = OSTREL_TRY(cursor.f32());
    light.cone_angle = OSTREL_TRY(cursor.f32());
    setup.lights.insert_or_assign(key, light);
  }
  setup.default_anim_id = OSTREL_TRY(cursor.data_id());
  setup.default_script_id = OSTREL_TRY(cursor.data_id());
  setup.default_mtable_id = OSTREL_TRY(cursor.data_id());
  setup.default_stable_id = OSTREL_TRY(cursor.data_id());
  setup.default_phstable_id = OSTREL_TRY(cursor.data_id());
  cursor.align4();
  setup.allow_free_heading = (setup.flags & kSetupAllowFreeHeading) != 0;
  setup.has_physics_bsp = (setup.flags & kSetupHasPhysicsBsp) != 0;
  return setup;
}

AssetResult<Animation> Animation::decode(dat::Cursor& cursor) {
  Animation anim;
  anim.id = OSTREL_TRY(cursor.data_id());
  anim.flags = OSTREL_TRY(cursor.u32());
  anim.num_parts = OSTREL_TRY(cursor.u32());
  anim.num_frames = OSTREL_TRY(cursor.u32());
  if ((anim.flags & kAnimHasPosFrames) != 0) {
    anim.pos_frames = OSTREL_TRY(read_frames(cursor, anim.num_frames));
  }
  for (std::uint32_t i = 0; i < anim.num_frames; ++i) {
    AnimFrame frame;
    frame.frames = OSTREL_TRY(read_frames(cursor, anim.num_parts));
    // Every frame stores a hook list, whatever the flags say.
    frame.hooks = OSTREL_TRY(read_hooks(cursor));
    anim.part_frames.push_back(std::move(frame));
  }
  anim.has_hooks = (anim.flags & kAnimHasHooks) != 0;
  return anim;
}

AssetResult<GfxObjDegradeInfo> GfxObjDegradeInfo::decode(dat::Cursor& cursor) {
  GfxObjDegradeInfo info;
  info.id = OSTREL_TRY(cursor.data_id());
  auto count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    records::GfxObjInfo level;
    level.gfxobj_id = OSTREL_TRY(cursor.data_id());
    level.degrade_mode = OSTREL_TRY(cursor.i32());
    level.min_dist = OSTREL_TRY(cursor.f32());
    level.ideal_dist = OSTREL_TRY(cursor.f32());
    level.max_dist = OSTREL_TRY(cursor.f32());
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

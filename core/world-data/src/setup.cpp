#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/world-data/setup.hpp>

#include "read_decoded.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

namespace ostrel::world_data {

namespace {

using detail::read_decoded;
using primitives::Vec3;

constexpr std::uint32_t kGfxObjFamily = 0x01;

bool is_gfxobj_id(DataId id) {
  return (id.value >> 24) == kGfxObjFamily;
}

// Each child reference that names no node, or that closes a cycle (a back edge of a
// depth-first walk), is cut. What is left is a graph without cycles, so every walk of the
// collision code ends; a well-formed tree has neither and comes out as it went in.
void cut_bad_children(std::vector<physics::BspNode>& nodes, SetupPartStats& stats) {
  enum : std::uint8_t { kUnseen = 0, kOnPath = 1, kDone = 2 };
  const std::size_t count = nodes.size();
  std::vector<std::uint8_t> state(count, kUnseen);
  struct Step {
    std::uint32_t node = 0;
    std::uint8_t next_child = 0;
  };
  std::vector<Step> path;
  for (std::uint32_t start = 0; start < count; ++start) {
    if (state[start] != kUnseen) {
      continue;
    }
    state[start] = kOnPath;
    path.push_back({start, 0});
    while (!path.empty()) {
      Step& top = path.back();
      if (top.next_child == 2) {
        state[top.node] = kDone;
        path.pop_back();
        continue;
      }
      physics::BspNode& node = nodes[top.node];
      std::optional<std::uint32_t>& child = top.next_child == 0 ? node.pos_child : node.neg_child;
      ++top.next_child;
      if (!child) {
        continue;
      }
      if (*child >= count) {
        child.reset();
        ++stats.bsp_children_out_of_range;
        continue;
      }
      if (state[*child] == kOnPath) {
        child.reset();
        ++stats.bsp_children_looping;
        continue;
      }
      if (state[*child] == kUnseen) {
        state[*child] = kOnPath;
        path.push_back({*child, 0});
      }
    }
  }
}

physics::BspNodeKind node_kind(const assets::BspNode& node) {
  if (node.leaf_index) {
    const std::int32_t index =
        *node.leaf_index > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
            ? -1
            : static_cast<std::int32_t>(*node.leaf_index);
    return physics::BspNodeKind::leaf(index, node.solid.has_value() && *node.solid == 1);
  }
  if (node.tag == assets::bsp_tag::kPort) {
    return physics::BspNodeKind::portal();
  }
  return physics::BspNodeKind::node();
}

std::optional<primitives::Sphere> drawing_sphere(const assets::GfxObj& gfxobj) {
  if (!gfxobj.drawing_bsp || gfxobj.drawing_bsp->nodes.empty()) {
    return std::nullopt;
  }
  return gfxobj.drawing_bsp->nodes.front().sphere;
}

}  // namespace

void write_form(std::string& out, const SetupPartStats& stats) {
  primitives::RecordForm(out, "SetupPartStats")
      .field("setups", stats.setups)
      .field("parts", stats.parts)
      .field("parts_with_bsp", stats.parts_with_bsp)
      .field("part_undecodable", stats.part_undecodable)
      .field("no_placement_frame", stats.no_placement_frame)
      .field("placement_frame_65", stats.placement_frame_65)
      .field("parts_always_2d", stats.parts_always_2d)
      .field("bsp_flag_disagrees", stats.bsp_flag_disagrees)
      .field("bsp_children_out_of_range", stats.bsp_children_out_of_range)
      .field("bsp_children_looping", stats.bsp_children_looping)
      .end();
}

void add_to(SetupPartStats& total, const SetupPartStats& more) {
  total.setups += more.setups;
  total.parts += more.parts;
  total.parts_with_bsp += more.parts_with_bsp;
  total.part_undecodable += more.part_undecodable;
  total.no_placement_frame += more.no_placement_frame;
  total.placement_frame_65 += more.placement_frame_65;
  total.parts_always_2d += more.parts_always_2d;
  total.bsp_flag_disagrees += more.bsp_flag_disagrees;
  total.bsp_children_out_of_range += more.bsp_children_out_of_range;
  total.bsp_children_looping += more.bsp_children_looping;
}

namespace {

// The positions of the ids that lie inside the vertex array, in order.
template <class Out>
Out positions_of(const assets::VertexArray& vertices, std::span<const std::uint16_t> ids) {
  Out out;
  out.reserve(ids.size());
  for (const std::uint16_t id : ids) {
    if (id < vertices.vertices.size()) {
      out.push_back(vertices.vertices[id].position);
    }
  }
  return out;
}

}  // namespace

std::vector<Vec3> vertex_positions(const assets::VertexArray& vertices,
                                   std::span<const std::uint16_t> ids) {
  return positions_of<std::vector<Vec3>>(vertices, ids);
}

physics::VertexList polygon_vertices(const assets::VertexArray& vertices,
                                     std::span<const std::uint16_t> ids) {
  return positions_of<physics::VertexList>(vertices, ids);
}

std::vector<physics::Polygon> physics_polygons(const assets::VertexArray& vertices,
                                               const std::vector<assets::Polygon>& polygons) {
  std::vector<physics::Polygon> out;
  out.reserve(polygons.size());
  for (const auto& polygon : polygons) {
    out.push_back(physics::Polygon::make(polygon_vertices(vertices, polygon.vertex_ids)));
  }
  return out;
}

std::vector<std::int16_t> polygon_ids(const std::vector<assets::Polygon>& polygons) {
  std::vector<std::int16_t> out;
  out.reserve(polygons.size());
  for (const auto& polygon : polygons) {
    out.push_back(polygon.poly_id);
  }
  return out;
}

primitives::BBox gfx_bound_box(const assets::GfxObj& gfxobj) {
  const auto& vertices = gfxobj.vertex_array.vertices;
  if (vertices.empty()) {
    return primitives::BBox{};
  }
  primitives::BBox box{vertices.front().position, vertices.front().position};
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    const Vec3& p = vertices[i].position;
    box.min = Vec3{std::fmin(box.min.x, p.x), std::fmin(box.min.y, p.y), std::fmin(box.min.z, p.z)};
    box.max = Vec3{std::fmax(box.max.x, p.x), std::fmax(box.max.y, p.y), std::fmax(box.max.z, p.z)};
  }
  return box;
}

std::optional<std::int32_t> first_degrade_mode(const dat::RetailDatStore& store,
                                               const assets::GfxObj& gfxobj) {
  if (!gfxobj.did_degrade) {
    return std::nullopt;
  }
  const auto info =
      read_decoded<assets::GfxObjDegradeInfo>(store, dat::DbType::DegradeInfo, *gfxobj.did_degrade);
  if (!info || info->degrades.empty()) {
    return std::nullopt;
  }
  return info->degrades.front().degrade_mode;
}

physics::BspTree convert_bsp(const assets::BspTree& tree, std::vector<physics::Polygon> polygons,
                             std::span<const std::int16_t> polygon_ids, SetupPartStats& stats) {
  std::unordered_map<std::int16_t, std::uint32_t> position_of;
  for (std::size_t i = 0; i < polygon_ids.size(); ++i) {
    position_of.insert_or_assign(polygon_ids[i], static_cast<std::uint32_t>(i));
  }
  physics::BspTree out;
  out.nodes.reserve(tree.nodes.size());
  for (const auto& node : tree.nodes) {
    physics::BspNode converted;
    converted.kind = node_kind(node);
    converted.sphere = node.sphere.value_or(primitives::Sphere{});
    converted.splitting_plane = node.plane.value_or(primitives::Plane{});
    converted.pos_child = node.pos_child;
    converted.neg_child = node.neg_child;
    converted.in_polys.reserve(node.in_polys.size());
    for (const std::int16_t id : node.in_polys) {
      if (const auto found = position_of.find(id); found != position_of.end()) {
        converted.in_polys.push_back(found->second);
      }
    }
    out.nodes.push_back(std::move(converted));
  }
  cut_bad_children(out.nodes, stats);
  out.polygons = std::move(polygons);
  return out;
}

std::optional<physics::BspTree> gfxobj_physics_bsp(const assets::GfxObj& gfxobj,
                                                   SetupPartStats& stats) {
  if (!gfxobj.physics_bsp || gfxobj.physics_bsp->nodes.empty()) {
    return std::nullopt;
  }
  const auto ids = polygon_ids(gfxobj.physics_polygons);
  return convert_bsp(*gfxobj.physics_bsp,
                     physics_polygons(gfxobj.vertex_array, gfxobj.physics_polygons), ids, stats);
}

physics::SetupGeometry setup_geometry(const assets::Setup& setup) {
  physics::SetupGeometry geometry;
  geometry.sorting_sphere = setup.sorting_sphere;
  geometry.selection_sphere = setup.selection_sphere;
  geometry.spheres = setup.spheres;
  geometry.cyl_spheres = setup.cylspheres;
  geometry.step_up_height = setup.step_up_height;
  geometry.step_down_height = setup.step_down_height;
  geometry.radius = setup.radius;
  geometry.height = setup.height;
  geometry.has_physics_bsp = setup.has_physics_bsp;
  geometry.allow_free_heading = setup.allow_free_heading;
  return geometry;
}

physics::SetupGeometry setup_geometry_with_parts_at(const dat::RetailDatStore& store,
                                                    const assets::Setup& setup,
                                                    std::uint32_t placement,
                                                    SetupPartStats& stats) {
  physics::SetupGeometry geometry = setup_geometry(setup);
  ++stats.setups;
  if (setup.placement_frames.contains(kStaticPlacement)) {
    ++stats.placement_frame_65;
  }
  auto chosen = setup.placement_frames.find(placement);
  if (chosen == setup.placement_frames.end()) {
    chosen = setup.placement_frames.find(0);
  }
  if (chosen == setup.placement_frames.end()) {
    ++stats.no_placement_frame;
    return geometry;
  }
  const std::vector<primitives::Frame>& frames = chosen->second.frames;
  for (std::size_t i = 0; i < setup.parts.size() && i < frames.size(); ++i) {
    physics::SetupPart part;
    const auto gfxobj = read_decoded<assets::GfxObj>(store, dat::DbType::GfxObj, setup.parts[i]);
    if (!gfxobj) {
      ++stats.part_undecodable;
      ++stats.parts;
    } else {
      if (auto bsp = gfxobj_physics_bsp(*gfxobj, stats)) {
        part.physics_bsp = std::make_shared<const physics::BspTree>(std::move(*bsp));
      }
      part.bound_box = gfx_bound_box(*gfxobj);
      part.drawing_sphere = drawing_sphere(*gfxobj);
      part.first_degrade_mode = first_degrade_mode(store, *gfxobj);
      ++stats.parts;
      if (part.physics_bsp) {
        ++stats.parts_with_bsp;
      }
      if (part.first_degrade_mode && *part.first_degrade_mode != 1) {
        ++stats.parts_always_2d;
      }
    }
    part.placement_frame = frames[i];
    if (setup.default_scale && setup.default_scale->size() > i) {
      part.default_scale = (*setup.default_scale)[i];
    }
    geometry.parts.push_back(std::move(part));
  }
  if (geometry.caches_physics_bsp() != setup.has_physics_bsp) {
    ++stats.bsp_flag_disagrees;
  }
  return geometry;
}

std::optional<physics::SetupGeometry> simple_setup_geometry(const dat::RetailDatStore& store,
                                                            DataId gfxobj_id,
                                                            SetupPartStats& stats) {
  const auto gfxobj = read_decoded<assets::GfxObj>(store, dat::DbType::GfxObj, gfxobj_id);
  if (!gfxobj) {
    return std::nullopt;
  }
  auto bsp = gfxobj_physics_bsp(*gfxobj, stats);
  ++stats.setups;
  ++stats.parts;
  physics::SetupGeometry geometry;
  physics::SetupPart part;
  if (bsp) {
    ++stats.parts_with_bsp;
    geometry.sorting_sphere = bsp->nodes.front().sphere;
    part.physics_bsp = std::make_shared<const physics::BspTree>(std::move(*bsp));
  }
  part.first_degrade_mode = first_degrade_mode(store, *gfxobj);
  part.bound_box = gfx_bound_box(*gfxobj);
  part.drawing_sphere = drawing_sphere(*gfxobj);
  part.placement_frame = primitives::Frame::identity();
  geometry.parts.push_back(std::move(part));
  return geometry;
}

std::optional<physics::SetupGeometry> static_geometry(const dat::RetailDatStore& store,
                                                      DataId model, SetupPartStats& stats) {
  if (is_gfxobj_id(model)) {
    return simple_setup_geometry(store, model, stats);
  }
  const auto setup = read_decoded<assets::Setup>(store, dat::DbType::Setup, model);
  if (!setup) {
    return std::nullopt;
  }
  return setup_geometry_with_parts_at(store, *setup, kStaticPlacement, stats);
}

}  // namespace ostrel::world_data

#pragma once

// Landblocks, landblock infos, interior cells, environments, meshes, setups and degrade
// tables written as the modern data files store them, for the tests of the collision
// conversions and the land source.

#include <ostrel/assets/common.hpp>
#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/world.hpp>

#include "payload_builder.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::world_data::test {

using assets::test::Payload;
using primitives::Plane;
using primitives::Sphere;
using primitives::Vec3;

inline primitives::Frame frame_at(float x, float y = 0, float z = 0) {
  primitives::Frame frame;
  frame.origin = Vec3{x, y, z};
  return frame;
}

inline void put_frame(Payload& p, const primitives::Frame& frame) {
  p.frame(frame.origin.x, frame.origin.y, frame.origin.z, frame.rotation.w, frame.rotation.x,
          frame.rotation.y, frame.rotation.z);
}

inline std::vector<std::uint8_t> landblock_bytes(std::uint16_t block,
                                                 const std::array<std::uint8_t, 81>& heights,
                                                 std::uint32_t lbi_exists = 0) {
  Payload p;
  p.u32((static_cast<std::uint32_t>(block) << 16) | 0xFFFF).u32(lbi_exists);
  for (int i = 0; i < 81; ++i) {
    p.u16(0);
  }
  for (const std::uint8_t h : heights) {
    p.u8(h);
  }
  return p.align4().bytes;
}

inline std::array<std::uint8_t, 81> flat_heights(std::uint8_t h) {
  std::array<std::uint8_t, 81> heights{};
  heights.fill(h);
  return heights;
}

struct BuildingRecord {
  std::uint32_t model = 0;
  primitives::Frame frame;
  // The interior cell numbers its portals lead to.
  std::vector<std::uint16_t> portal_cells;
};

inline std::vector<std::uint8_t> landblock_info_bytes(
    std::uint16_t block, std::uint32_t num_cells, const std::vector<BuildingRecord>& buildings = {},
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& restrictions = {}) {
  Payload p;
  p.u32((static_cast<std::uint32_t>(block) << 16) | 0xFFFE).u32(num_cells).u32(0);
  p.u16(static_cast<std::uint16_t>(buildings.size()))
      .u16(restrictions.empty() ? 0 : assets::kPackMaskRestrictions);
  for (const auto& building : buildings) {
    p.u32(building.model);
    put_frame(p, building.frame);
    p.u32(0).u32(static_cast<std::uint32_t>(building.portal_cells.size()));
    for (const std::uint16_t cell : building.portal_cells) {
      p.u16(0).u16(cell).i16(0).u16(0).align4();
    }
  }
  if (!restrictions.empty()) {
    p.u32((8U << 16) | static_cast<std::uint32_t>(restrictions.size()));
    for (const auto& [cell, object] : restrictions) {
      p.u32(cell).u32(object);
    }
  }
  return p.bytes;
}

// A tree node as written: a leaf when `children` is empty and the tag is LEAF.
struct TreeNode {
  std::uint32_t tag = assets::bsp_tag::kLeaf;
  Plane plane;
  Sphere sphere;
  std::uint32_t leaf_index = 0;
  std::int32_t solid = 0;
  std::vector<std::int16_t> polys;
  std::vector<TreeNode> children;
};

inline TreeNode leaf(std::uint32_t index, std::int32_t solid = 0,
                     std::vector<std::int16_t> polys = {}, Sphere sphere = Sphere{{0, 0, 0}, 1}) {
  TreeNode node;
  node.leaf_index = index;
  node.solid = solid;
  node.polys = std::move(polys);
  node.sphere = sphere;
  return node;
}

inline TreeNode split(std::uint32_t tag, Plane plane, std::vector<TreeNode> children,
                      Sphere sphere = Sphere{{0, 0, 0}, 2}) {
  TreeNode node;
  node.tag = tag;
  node.plane = plane;
  node.children = std::move(children);
  node.sphere = sphere;
  return node;
}

inline void put_sphere(Payload& p, const Sphere& s) {
  p.f32s({s.center.x, s.center.y, s.center.z, s.radius});
}

inline void put_plane(Payload& p, const Plane& plane) {
  p.f32s({plane.normal.x, plane.normal.y, plane.normal.z, plane.d});
}

inline void put_physics_tree(Payload& p, const TreeNode& node) {
  p.u32(node.tag);
  if (node.tag == assets::bsp_tag::kLeaf) {
    p.u32(node.leaf_index).i32(node.solid);
    put_sphere(p, node.sphere);
    p.u32(static_cast<std::uint32_t>(node.polys.size()));
    for (const std::int16_t poly : node.polys) {
      p.i16(poly);
    }
    return;
  }
  put_plane(p, node.plane);
  for (const auto& child : node.children) {
    put_physics_tree(p, child);
  }
  if (node.tag != assets::bsp_tag::kPort) {
    put_sphere(p, node.sphere);
  }
}

inline void put_cell_tree(Payload& p, const TreeNode& node) {
  p.u32(node.tag);
  if (node.tag == assets::bsp_tag::kLeaf) {
    p.u32(node.leaf_index);
    return;
  }
  put_plane(p, node.plane);
  for (const auto& child : node.children) {
    put_cell_tree(p, child);
  }
}

// A drawing tree whose root (positive child only) carries the mesh's bounding sphere.
inline void put_drawing_tree(Payload& p, const Sphere& bounds) {
  p.u32(assets::bsp_tag::kBPnn);
  put_plane(p, Plane{{0, 0, 1}, 0});
  p.u32(assets::bsp_tag::kLeaf).u32(0);
  put_sphere(p, bounds);
  p.u32(0);
}

struct PolygonRecord {
  std::int16_t id = 0;
  std::vector<std::uint16_t> vertices;
};

inline void put_vertices(Payload& p, const std::vector<Vec3>& vertices) {
  p.u32(1).u32(static_cast<std::uint32_t>(vertices.size()));
  std::int16_t number = 0;
  for (const Vec3& v : vertices) {
    p.i16(number++).u16(0).f32s({v.x, v.y, v.z}).f32s({0, 0, 1});
  }
}

// Without uv indices and single-sided.
inline void put_polygon(Payload& p, const PolygonRecord& polygon) {
  p.i16(polygon.id)
      .u8(static_cast<std::uint8_t>(polygon.vertices.size()))
      .u8(assets::kNoPosUvs)
      .i32(0)
      .u16(0)
      .u16(0);
  for (const std::uint16_t v : polygon.vertices) {
    p.u16(v);
  }
}

struct MeshRecord {
  std::uint32_t id = 0;
  std::vector<Vec3> vertices;
  std::vector<PolygonRecord> physics_polygons;
  std::optional<TreeNode> physics_tree;
  std::optional<Sphere> bounds;
  std::optional<std::uint32_t> degrade;
};

inline std::vector<std::uint8_t> gfxobj_bytes(const MeshRecord& mesh) {
  Payload p;
  std::uint32_t flags = 0;
  if (mesh.physics_tree) {
    flags |= assets::kGfxObjHasPhysics;
  }
  if (mesh.bounds) {
    flags |= assets::kGfxObjHasDrawing;
  }
  if (mesh.degrade) {
    flags |= assets::kGfxObjHasDegrade;
  }
  p.u32(mesh.id).u32(flags).compressed(0);
  put_vertices(p, mesh.vertices);
  if (mesh.physics_tree) {
    p.compressed(static_cast<std::uint32_t>(mesh.physics_polygons.size()));
    for (const auto& polygon : mesh.physics_polygons) {
      put_polygon(p, polygon);
    }
    put_physics_tree(p, *mesh.physics_tree);
  }
  p.f32s({0, 0, 0});
  if (mesh.bounds) {
    p.compressed(0);
    put_drawing_tree(p, *mesh.bounds);
  }
  if (mesh.degrade) {
    p.u32(*mesh.degrade);
  }
  return p.bytes;
}

inline std::vector<std::uint8_t> degrade_info_bytes(std::uint32_t id,
                                                    const std::vector<std::int32_t>& modes) {
  Payload p;
  p.u32(id).u32(static_cast<std::uint32_t>(modes.size()));
  for (const std::int32_t mode : modes) {
    p.u32(0x01000001).i32(mode).f32s({0, 10, 20});
  }
  return p.bytes;
}

struct SetupRecord {
  std::uint32_t id = 0;
  std::vector<std::uint32_t> parts;
  std::optional<std::vector<Vec3>> scales;
  // Placement key and one frame per part.
  std::vector<std::pair<std::uint32_t, std::vector<primitives::Frame>>> placements;
  std::vector<primitives::CylSphere> cylinders;
  std::vector<Sphere> spheres;
  float height = 0.0F;
  float radius = 0.0F;
  bool has_physics_bsp = false;
};

inline std::vector<std::uint8_t> setup_record_bytes(const SetupRecord& setup) {
  Payload p;
  std::uint32_t flags = 0;
  if (setup.scales) {
    flags |= assets::kSetupHasDefaultScale;
  }
  if (setup.has_physics_bsp) {
    flags |= assets::kSetupHasPhysicsBsp;
  }
  p.u32(setup.id).u32(flags).u32(static_cast<std::uint32_t>(setup.parts.size()));
  for (const std::uint32_t part : setup.parts) {
    p.u32(part);
  }
  if (setup.scales) {
    for (const Vec3& s : *setup.scales) {
      p.f32s({s.x, s.y, s.z});
    }
  }
  p.u32(0).u32(0);  // holding locations, connection points
  p.u32(static_cast<std::uint32_t>(setup.placements.size()));
  for (const auto& [key, frames] : setup.placements) {
    p.u32(key);
    for (const auto& frame : frames) {
      put_frame(p, frame);
    }
    p.u32(0);  // hooks
  }
  p.u32(static_cast<std::uint32_t>(setup.cylinders.size()));
  for (const auto& c : setup.cylinders) {
    p.f32s({c.low_pt.x, c.low_pt.y, c.low_pt.z, c.radius, c.height});
  }
  p.u32(static_cast<std::uint32_t>(setup.spheres.size()));
  for (const auto& s : setup.spheres) {
    put_sphere(p, s);
  }
  p.f32(setup.height).f32(setup.radius).f32(0.5F).f32(0.25F);
  put_sphere(p, Sphere{{0, 0, 1}, 3});
  put_sphere(p, Sphere{{0, 0, 1}, 4});
  p.u32(0);  // lights
  p.u32(0).u32(0).u32(0).u32(0).u32(0);
  return p.align4().bytes;
}

struct StructRecord {
  std::uint32_t id = 0;
  std::vector<Vec3> vertices;
  std::vector<PolygonRecord> polygons;
  std::vector<std::uint16_t> portals;
  TreeNode cell_tree;
  std::vector<PolygonRecord> physics_polygons;
  TreeNode physics_tree;
};

inline std::vector<std::uint8_t> environment_bytes(std::uint32_t id,
                                                   const std::vector<StructRecord>& structures) {
  Payload p;
  p.u32(id).u32(static_cast<std::uint32_t>(structures.size()));
  for (const auto& s : structures) {
    p.u32(s.id)
        .u32(static_cast<std::uint32_t>(s.polygons.size()))
        .u32(static_cast<std::uint32_t>(s.physics_polygons.size()))
        .u32(static_cast<std::uint32_t>(s.portals.size()));
    put_vertices(p, s.vertices);
    for (const auto& polygon : s.polygons) {
      put_polygon(p, polygon);
    }
    for (const std::uint16_t portal : s.portals) {
      p.u16(portal);
    }
    p.align4();
    put_cell_tree(p, s.cell_tree);
    for (const auto& polygon : s.physics_polygons) {
      put_polygon(p, polygon);
    }
    put_physics_tree(p, s.physics_tree);
    p.u32(0);  // no drawing tree
    p.align4();
  }
  return p.bytes;
}

// A unit square in the plane x = 0 (vertices 0 to 3) and a floor square (4 to 7).
inline StructRecord room_structure(std::uint32_t id = 1) {
  StructRecord s;
  s.id = id;
  s.vertices = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1},
                {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  s.polygons = {{0, {0, 1, 2, 3}}, {1, {4, 5, 6, 7}}};
  s.portals = {0};
  s.cell_tree = split(assets::bsp_tag::kBPnn, Plane{{1, 0, 0}, 0}, {leaf(0)});
  s.physics_polygons = {{0, {4, 5, 6, 7}}};
  s.physics_tree = leaf(0, 1, {0});
  return s;
}

struct PortalRecord {
  std::uint16_t flags = 0;
  std::uint16_t polygon = 0;
  std::uint16_t other_cell = 0;
  std::int16_t other_portal = 0;
};

struct CellRecord {
  std::uint32_t id = 0;
  std::uint32_t flags = 0;
  std::uint16_t environment = 1;  // 0x0D000000 + this
  std::uint16_t cell_struct = 0;
  primitives::Frame frame;
  std::vector<PortalRecord> portals;
  std::vector<std::uint16_t> visible;
  std::vector<std::pair<std::uint32_t, primitives::Frame>> statics;
};

inline std::vector<std::uint8_t> env_cell_bytes(const CellRecord& cell) {
  Payload p;
  std::uint32_t flags = cell.flags;
  if (!cell.statics.empty()) {
    flags |= assets::kEnvCellHasStatics;
  }
  p.u32(cell.id).u32(flags).u32(cell.id);
  p.u8(0).u8(static_cast<std::uint8_t>(cell.portals.size()));
  p.u16(static_cast<std::uint16_t>(cell.visible.size()));
  p.u16(cell.environment).u16(cell.cell_struct);
  put_frame(p, cell.frame);
  for (const auto& portal : cell.portals) {
    p.u16(portal.flags).u16(portal.polygon).u16(portal.other_cell).i16(portal.other_portal);
  }
  for (const std::uint16_t visible : cell.visible) {
    p.u16(visible);
  }
  if (!cell.statics.empty()) {
    p.u32(static_cast<std::uint32_t>(cell.statics.size()));
    for (const auto& [id, frame] : cell.statics) {
      p.u32(id);
      put_frame(p, frame);
    }
  }
  return p.bytes;
}

}  // namespace ostrel::world_data::test

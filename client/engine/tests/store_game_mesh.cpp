// The game's meshes: models and interior cells with their portals cut, and the inside shade of
// worn models.

#include <ostrel/engine/store/asset/game_mesh.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace ostrel::engine {
namespace {

assets::SwVertex corner(float x, float y, float z) {
  assets::SwVertex v;
  v.position = {x, y, z};
  v.normal = {0, 0, 1};
  v.uvs = {{0.0f, 0.0f}};
  return v;
}

assets::Polygon polygon(std::vector<std::uint16_t> ids, std::uint16_t surface,
                        std::int32_t sides = 0, bool uvs = true) {
  assets::Polygon p;
  p.num_pts = static_cast<std::uint8_t>(ids.size());
  p.sides_type = sides;
  p.pos_surface = surface;
  p.neg_surface = static_cast<std::uint16_t>(surface + 1);
  p.vertex_ids = std::move(ids);
  if (uvs) {
    p.pos_uv_indices = std::vector<std::uint8_t>(p.vertex_ids.size(), 0);
    p.neg_uv_indices = p.pos_uv_indices;
  }
  return p;
}

// A cube 0..4 on each axis: corners by bits (x, y, z), and its six faces facing out.
std::vector<assets::SwVertex> cube_corners() {
  std::vector<assets::SwVertex> vertices;
  for (int k = 0; k < 8; ++k) {
    vertices.push_back(corner((k & 1) ? 4.0f : 0.0f, (k & 2) ? 4.0f : 0.0f, (k & 4) ? 4.0f : 0.0f));
  }
  return vertices;
}

// Each face counter-clockwise seen from outside: +x, −x, +y, −y, +z, −z.
const std::vector<std::vector<std::uint16_t>> kFaces = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                                        {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};

std::size_t triangles_of(const MeshData& mesh, std::uint16_t surface_index) {
  std::size_t count = 0;
  for (const SubMesh& sub : mesh.submeshes) {
    if (sub.surface_index == surface_index) {
      count += sub.count / 3;
    }
  }
  return count;
}

const SubMesh* submesh_of(const MeshData& mesh, std::uint16_t surface_index) {
  for (const SubMesh& sub : mesh.submeshes) {
    if (sub.surface_index == surface_index) {
      return &sub;
    }
  }
  return nullptr;
}

TEST(GfxObjMeshes, EveryPolygonIsDrawnWithoutADrawingTree) {
  assets::GfxObj cube;
  cube.surfaces = {primitives::DataId{0x08000001}, primitives::DataId{0x08000002}};
  cube.vertex_array.vertices = cube_corners();
  for (std::size_t f = 0; f < kFaces.size(); ++f) {
    cube.polygons.push_back(polygon(kFaces[f], f < 4 ? 0 : 1));
  }
  // A polygon of two corners is not drawn.
  cube.polygons.push_back(polygon({0, 1}, 0));
  const MeshData mesh = gfxobj_mesh(cube);
  ASSERT_EQ(mesh.submeshes.size(), 2u);
  EXPECT_EQ(mesh.submeshes[0].surface, 0x08000001u);
  EXPECT_EQ(mesh.submeshes[1].surface, 0x08000002u);
  EXPECT_EQ(triangles_of(mesh, 0), 8u);
  EXPECT_EQ(triangles_of(mesh, 1), 4u);
}

TEST(GfxObjMeshes, APolygonListedAsAPortalInAnyNodeIsLeftOut) {
  assets::GfxObj mesh;
  mesh.surfaces = {primitives::DataId{0x08000001}, primitives::DataId{0x08000002},
                   primitives::DataId{0x08000003}};
  mesh.vertex_array.vertices = cube_corners();
  mesh.polygons = {polygon(kFaces[0], 0), polygon(kFaces[1], 1), polygon(kFaces[2], 2, 2)};
  assets::BspTree tree;
  tree.nodes.resize(3);
  tree.nodes[1].in_portals = {{1, 0}};
  // A negative first number names no polygon.
  tree.nodes[2].in_portals = {{-1, 0}};
  mesh.drawing_bsp = tree;
  const MeshData drawn = gfxobj_mesh(mesh);
  EXPECT_EQ(triangles_of(drawn, 0), 2u);
  EXPECT_EQ(triangles_of(drawn, 1), 0u);
  // Sides type 2 draws its back with the negative surface too.
  EXPECT_EQ(triangles_of(drawn, 2), 2u);
  EXPECT_EQ(triangles_of(drawn, 3), 2u);
}

class CellMeshes : public ::testing::Test {
 protected:
  // A room 0..4: the floor and ceiling are walls (surface 0); the +x wall holds a one-sided
  // door picture facing out (surface 1); the −x wall a door picture facing in (surface 2); the
  // +y wall is an opening; the −y wall a two-sided portal picture (surface 3).
  void SetUp() override {
    cell.vertex_array.vertices = cube_corners();
    cell.polygons = {
        polygon(kFaces[4], 0),            // 0 ceiling
        polygon(kFaces[5], 0),            // 1 floor
        polygon(kFaces[0], 1),            // 2 out-facing door
        polygon(kFaces[1], 2),            // 3 −x wall, its order turned below to face in
        polygon(kFaces[2], 4, 0, false),  // 4 opening
        polygon(kFaces[3], 3, 1),         // 5 two-sided portal picture
    };
    std::reverse(cell.polygons[3].vertex_ids.begin(), cell.polygons[3].vertex_ids.end());
    cell.portals = {2, 3, 4, 5};
  }

  std::vector<primitives::DataId> surfaces{
      primitives::DataId{0x08000001}, primitives::DataId{0x08000002},
      primitives::DataId{0x08000003}, primitives::DataId{0x08000004},
      primitives::DataId{0x08000005}};
  assets::CellStruct cell;
};

std::set<float> xs_of(const MeshData& mesh, const SubMesh& sub) {
  std::set<float> xs;
  for (std::uint32_t k = 0; k < sub.count; ++k) {
    xs.insert(mesh.vertices[mesh.indices[sub.first + k]].position.x);
  }
  return xs;
}

TEST_F(CellMeshes, PortalsAreCutMovedInOrDrawnInPlace) {
  const MeshData mesh = cell_mesh(cell, surfaces);
  EXPECT_EQ(triangles_of(mesh, 0), 4u);
  EXPECT_EQ(triangles_of(mesh, 4), 0u);  // the opening leaves a hole
  EXPECT_EQ(triangles_of(mesh, 3), 2u);  // two-sided, in place
  EXPECT_EQ(triangles_of(mesh, 2), 2u);  // facing in, in place
  const SubMesh* door = submesh_of(mesh, 1);
  ASSERT_NE(door, nullptr);
  // The door is drawn 0.01 inside on vertices of its own…
  EXPECT_EQ(xs_of(mesh, *door), (std::set<float>{4.0f - 0.01f}));
  // …and the floor and ceiling keep the corners it shared.
  const SubMesh* walls = submesh_of(mesh, 0);
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(xs_of(mesh, *walls), (std::set<float>{0.0f, 4.0f}));
  const SubMesh* inward = submesh_of(mesh, 2);
  ASSERT_NE(inward, nullptr);
  EXPECT_EQ(xs_of(mesh, *inward), (std::set<float>{0.0f}));
}

TEST_F(CellMeshes, ADoorThatCannotBeMovedIsDrawnInPlace) {
  // A corner past the vertex list: not moved (and the builder drops the side).
  assets::CellStruct broken = cell;
  broken.polygons[2].vertex_ids[1] = 99;
  const MeshData without = cell_mesh(broken, surfaces);
  EXPECT_EQ(triangles_of(without, 1), 0u);
  EXPECT_EQ(triangles_of(without, 0), 4u);

  // New vertices would pass index 65535: the door stays on the wall.
  assets::CellStruct crowded = cell;
  crowded.vertex_array.vertices.resize(65534, corner(2, 2, 2));
  const MeshData full = cell_mesh(crowded, surfaces);
  const SubMesh* door = submesh_of(full, 1);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(xs_of(full, *door), (std::set<float>{4.0f}));
}

// A skin triangle at the origin (surface 0x08000001) and cover of a closed box of half-size
// `half` around it (surface 0x08000002), skin vertices' shade words preset to `preset`.
MeshData sleeve(float half, std::uint32_t preset, glm::vec3 centre = {0, 0, 0}) {
  MeshData mesh;
  for (const glm::vec3 p :
       {glm::vec3{0.0f, 0.0f, 0.0f}, glm::vec3{0.01f, 0.0f, 0.0f}, glm::vec3{0.0f, 0.01f, 0.0f}}) {
    mesh.vertices.push_back({p, {0, 0, 1}, {0, 0}, 0, preset});
  }
  mesh.indices = {0, 1, 2};
  mesh.submeshes.push_back({0x08000001u, 0, 3, 0, Sides::One});
  const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
  for (int k = 0; k < 8; ++k) {
    const glm::vec3 p{(k & 1) ? half : -half, (k & 2) ? half : -half, (k & 4) ? half : -half};
    mesh.vertices.push_back({centre + p, {0, 0, 1}, {0, 0}, 0, 0});
  }
  const auto start = static_cast<std::uint32_t>(mesh.indices.size());
  for (const auto& face : kFaces) {
    for (const std::uint16_t k : {face[0], face[1], face[2], face[0], face[2], face[3]}) {
      mesh.indices.push_back(first + k);
    }
  }
  mesh.submeshes.push_back({0x08000002u, start, 36, 1, Sides::One});
  return mesh;
}

TEST(InsideShade, ASkinVertexInsideAClosedSleeveIsFullyShaded) {
  MeshData mesh = sleeve(0.05f, 0xABCD);
  const std::uint32_t skins[] = {0x08000001};
  EXPECT_TRUE(shade_inside(mesh, skins, 0.12f));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(mesh.vertices[k].extra2, 255u) << k;
  }
  // Cover vertices are not written.
  EXPECT_EQ(mesh.vertices[3].extra2, 0u);
}

TEST(InsideShade, NoSkinOrCoverOutOfReachGivesNoShade) {
  const std::uint32_t none[] = {0x08000009};
  MeshData no_skin = sleeve(0.05f, 0xABCD);
  EXPECT_FALSE(shade_inside(no_skin, none, 0.12f));
  EXPECT_EQ(no_skin.vertices[0].extra2, 0xABCDu);

  // Cover near by its bounds but every hit beyond the reach: the whole word becomes 0.
  const std::uint32_t skins[] = {0x08000001};
  MeshData wide = sleeve(1.0f, 0xABCD);
  EXPECT_FALSE(shade_inside(wide, skins, 0.12f));
  EXPECT_EQ(wide.vertices[0].extra2, 0u);

  // Cover far away: the vertex is left as it was.
  MeshData far = sleeve(0.05f, 0xABCD, {10, 0, 0});
  EXPECT_FALSE(shade_inside(far, skins, 0.12f));
  EXPECT_EQ(far.vertices[0].extra2, 0xABCDu);

  // A submesh whose range lies outside the index list is ignored.
  MeshData damaged = sleeve(0.05f, 0xABCD);
  damaged.submeshes[1].count = 1000;
  EXPECT_FALSE(shade_inside(damaged, skins, 0.12f));
  EXPECT_EQ(damaged.vertices[0].extra2, 0xABCDu);
}

}  // namespace
}  // namespace ostrel::engine

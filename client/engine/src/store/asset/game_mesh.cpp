// The game's meshes: models and interior cells through the builder, and the inside shade baked
// into the skin of worn models.

#include <ostrel/engine/store/asset/game_mesh.hpp>

#include <ostrel/primitives/math.hpp>

#include "newell.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace ostrel::engine {

namespace {

// A face normal at most this long gives no direction.
constexpr float kLeastNormal = 1e-9f;
// How far into the cell a door or window picture is drawn.
constexpr float kInside = 0.01f;
// Vertex indices of a cell mesh stay below this.
constexpr std::size_t kIndexLimit = 65536;

// The inside shade: rays over the hemisphere, from a little off the surface.
constexpr std::size_t kDirections = 32;
constexpr float kGoldenAngle = 2.3999631f;
constexpr float kLift = 0.002f;
constexpr float kLeastDeterminant = 1e-9f;
constexpr std::uint32_t kFullShade = 255;

void draw(Builder& builder, const assets::Polygon& polygon) {
  if (polygon.num_pts < 3) {
    return;
  }
  builder.side(polygon, polygon.pos_surface, polygon.pos_uv_indices, Face::Front);
  if (polygon.sides_type == 2) {
    builder.side(polygon, polygon.neg_surface, polygon.neg_uv_indices, Face::Back);
  }
}

glm::vec3 vec(const primitives::Vec3& v) {
  return {v.x, v.y, v.z};
}

struct Triangle {
  glm::vec3 a;
  glm::vec3 b;
  glm::vec3 c;
};

std::array<glm::vec3, kDirections> hemisphere() {
  std::array<glm::vec3, kDirections> directions{};
  for (std::size_t k = 0; k < kDirections; ++k) {
    const float angle = kGoldenAngle * static_cast<float>(k);
    const float r = std::sqrt((static_cast<float>(k) + 0.5f) * 0.03125f);
    directions[k] = {r * primitives::math::cosf(angle), r * primitives::math::sinf(angle),
                     std::sqrt(std::max(1.0f - r * r, 0.0f))};
  }
  return directions;
}

// Möller–Trumbore: a hit at 0 < t < reach.
bool hits(const glm::vec3& origin, const glm::vec3& direction, const Triangle& t, float reach) {
  const glm::vec3 e1 = t.b - t.a;
  const glm::vec3 e2 = t.c - t.a;
  const glm::vec3 p = glm::cross(direction, e2);
  const float det = glm::dot(e1, p);
  if (std::abs(det) < kLeastDeterminant) {
    return false;
  }
  const float inverse = 1.0f / det;
  const glm::vec3 s = origin - t.a;
  const float u = glm::dot(s, p) * inverse;
  if (u < 0.0f) {
    return false;
  }
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(direction, q) * inverse;
  if (v < 0.0f || u + v > 1.0f) {
    return false;
  }
  const float along = glm::dot(e2, q) * inverse;
  return along > 0.0f && along < reach;
}

}  // namespace

MeshData gfxobj_mesh(const assets::GfxObj& mesh) {
  std::set<std::size_t> portals;
  if (mesh.drawing_bsp) {
    for (const assets::BspNode& node : mesh.drawing_bsp->nodes) {
      for (const auto& [polygon, other] : node.in_portals) {
        if (polygon >= 0) {
          portals.insert(static_cast<std::size_t>(polygon));
        }
      }
    }
  }
  Builder builder(mesh.vertex_array.vertices, mesh.surfaces);
  for (std::size_t p = 0; p < mesh.polygons.size(); ++p) {
    if (!portals.contains(p)) {
      draw(builder, mesh.polygons[p]);
    }
  }
  return std::move(builder).finish();
}

MeshData cell_mesh(const assets::CellStruct& cell, std::span<const primitives::DataId> surfaces) {
  const std::vector<assets::SwVertex>& source = cell.vertex_array.vertices;
  glm::vec3 centre{0.0f};
  for (const assets::SwVertex& vertex : source) {
    centre += vec(vertex.position);
  }
  centre /= static_cast<float>(std::max<std::size_t>(source.size(), 1));

  const std::set<std::uint16_t> portals(cell.portals.begin(), cell.portals.end());
  // The vertex list gains the moved corners of door and window pictures; the polygons drawn
  // are collected first, so that the builder sees the list complete.
  std::vector<assets::SwVertex> vertices = source;
  std::vector<assets::Polygon> moved;
  std::vector<std::pair<bool, std::size_t>> drawn;  // (moved copy, position)
  for (std::size_t p = 0; p < cell.polygons.size(); ++p) {
    const assets::Polygon& polygon = cell.polygons[p];
    if (!portals.contains(static_cast<std::uint16_t>(p)) || p > 0xFFFF) {
      drawn.emplace_back(false, p);
      continue;
    }
    if (!polygon.pos_uv_indices) {
      continue;  // an opening
    }
    if (polygon.sides_type != 0) {
      drawn.emplace_back(false, p);
      continue;
    }
    const std::size_t n = std::min<std::size_t>(polygon.num_pts, polygon.vertex_ids.size());
    const std::span<const std::uint16_t> ids = std::span(polygon.vertex_ids).first(n);
    const bool in_range =
        std::all_of(ids.begin(), ids.end(), [&](std::uint16_t id) { return id < source.size(); });
    if (!in_range || n == 0) {
      drawn.emplace_back(false, p);
      continue;
    }
    const glm::vec3 normal = newell_normal(source, ids);
    const float length = glm::length(normal);
    if (!(length > kLeastNormal)) {
      drawn.emplace_back(false, p);
      continue;
    }
    const glm::vec3 unit = normal / length;
    glm::vec3 middle{0.0f};
    for (const std::uint16_t id : ids) {
      middle += vec(source[id].position);
    }
    middle /= static_cast<float>(n);
    if (glm::dot(unit, middle - centre) <= 0.0f) {
      drawn.emplace_back(false, p);
      continue;
    }
    // Copied in place: moving a local copy in makes g++ 12 at -O3 take the move of its empty
    // optional lists for a read of unset memory.
    assets::Polygon& copy = moved.emplace_back(polygon);
    bool fits = true;
    for (std::size_t k = 0; k < n; ++k) {
      if (vertices.size() >= kIndexLimit) {
        fits = false;
        break;
      }
      assets::SwVertex vertex = source[ids[k]];
      const glm::vec3 at = vec(vertex.position) - kInside * unit;
      vertex.position = {at.x, at.y, at.z};
      copy.vertex_ids[k] = static_cast<std::uint16_t>(vertices.size());
      vertices.push_back(std::move(vertex));
    }
    if (!fits) {
      moved.pop_back();
      drawn.emplace_back(false, p);
      continue;
    }
    drawn.emplace_back(true, moved.size() - 1);
  }

  Builder builder(vertices, surfaces);
  for (const auto& [is_moved, at] : drawn) {
    draw(builder, is_moved ? moved[at] : cell.polygons[at]);
  }
  return std::move(builder).finish();
}

bool shade_inside(MeshData& mesh, std::span<const std::uint32_t> skins, float reach) {
  // 1. Skin vertices and cover triangles.
  std::vector<bool> skin(mesh.vertices.size(), false);
  std::vector<Triangle> cover;
  for (const SubMesh& submesh : mesh.submeshes) {
    if (std::uint64_t{submesh.first} + submesh.count > mesh.indices.size()) {
      continue;
    }
    const std::span<const std::uint32_t> indices =
        std::span(mesh.indices).subspan(submesh.first, submesh.count);
    const bool is_skin =
        submesh.surface && std::find(skins.begin(), skins.end(), *submesh.surface) != skins.end();
    if (is_skin) {
      for (const std::uint32_t index : indices) {
        if (index < skin.size()) {
          skin[index] = true;
        }
      }
      continue;
    }
    for (std::size_t k = 0; k + 3 <= indices.size(); k += 3) {
      if (indices[k] >= mesh.vertices.size() || indices[k + 1] >= mesh.vertices.size() ||
          indices[k + 2] >= mesh.vertices.size()) {
        continue;
      }
      cover.push_back({mesh.vertices[indices[k]].position, mesh.vertices[indices[k + 1]].position,
                       mesh.vertices[indices[k + 2]].position});
    }
  }
  // 2.
  if (cover.empty()) {
    return false;
  }
  // 3.
  const std::array<glm::vec3, kDirections> directions = hemisphere();
  std::vector<std::pair<glm::vec3, float>> spheres;
  spheres.reserve(cover.size());
  for (const Triangle& t : cover) {
    const glm::vec3 g = (t.a + t.b + t.c) / 3.0f;
    const float radius =
        std::max({glm::distance(g, t.a), glm::distance(g, t.b), glm::distance(g, t.c)});
    spheres.emplace_back(g, radius);
  }

  // 4, 5.
  bool any = false;
  std::vector<const Triangle*> near;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    if (!skin[i]) {
      continue;
    }
    Vertex& vertex = mesh.vertices[i];
    glm::vec3 n{0.0f};
    const float length = glm::length(vertex.normal);
    if (length > 0.0f && std::isfinite(length)) {
      n = vertex.normal / length;
    }
    const glm::vec3 origin = vertex.position + kLift * n;
    near.clear();
    for (std::size_t t = 0; t < cover.size(); ++t) {
      if (glm::distance(origin, spheres[t].first) - spheres[t].second < reach) {
        near.push_back(&cover[t]);
      }
    }
    if (near.empty()) {
      continue;
    }
    // The branchless orthonormal basis of Duff et al. (2017).
    const float s = n.z >= 0.0f ? 1.0f : -1.0f;
    const float a = -1.0f / (s + n.z);
    const float b = n.x * n.y * a;
    const glm::vec3 t1{1.0f + s * n.x * n.x * a, s * b, -s * n.x};
    const glm::vec3 t2{b, s + n.y * n.y * a, -n.y};
    std::uint32_t count = 0;
    for (const glm::vec3& d : directions) {
      const glm::vec3 direction = t1 * d.x + t2 * d.y + n * d.z;
      for (const Triangle* triangle : near) {
        if (hits(origin, direction, *triangle, reach)) {
          ++count;
          break;
        }
      }
    }
    vertex.extra2 = std::min<std::uint32_t>(count * kFullShade / kDirections, kFullShade);
    any = any || vertex.extra2 > 0;
  }
  return any;
}

}  // namespace ostrel::engine

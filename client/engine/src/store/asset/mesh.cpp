#include <ostrel/engine/store/asset/mesh.hpp>

#include <ostrel/engine/store/vertex_words.hpp>

#include "../bytes.hpp"
#include "newell.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::engine {

namespace {

// The corner has no texture-coordinate index (the uv index slot of the key).
constexpr std::uint16_t kNoUvIndex = 256;
// Split serial of a corner that was not split.
constexpr std::uint32_t kNotSplit = 0xFFFFFFFF;
// Crease mode needs a face normal of some length and a polygon of some size.
constexpr float kLeastNormal = 1e-9f;
constexpr float kLeastDiameter = 1.0f;
// A corner whose vertex normal leans further than this from the face normal takes the face's.
constexpr float kSplitBelow = 0.8f;
// Slack of the hold test, so that a span of exactly one picture width still holds.
constexpr float kHoldSlack = 0.001f;

float sign_of(float a) {
  return a >= 0.0f ? 1.0f : -1.0f;
}

std::uint32_t snorm16(float component) {
  if (std::isnan(component)) {
    return 0;
  }
  const float scaled = std::round(std::clamp(component, -1.0f, 1.0f) * 32767.0f);
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled));
}

// A float taken to a 32-bit integer, saturating, not a number giving 0.
std::int32_t saturated_i32(float value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value <= -2147483648.0f) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= 2147483648.0f) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

struct Hold {
  std::uint32_t bit = 0;
  float shift = 0.0f;
};

// Whether one axis of the corners' coordinates stays within one picture width from a whole
// number, and by how much it is shifted back to it.
Hold hold_of(std::span<const glm::vec2> uvs, int axis, std::uint32_t bit) {
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  for (const glm::vec2& uv : uvs) {
    lo = std::min(lo, uv[axis]);
    hi = std::max(hi, uv[axis]);
  }
  if (!std::isfinite(lo)) {
    return {};
  }
  const float base = std::floor(lo + kHoldSlack);
  if (hi <= base + 1.0f + kHoldSlack) {
    return {bit, base};
  }
  return {};
}

}  // namespace

void Vertex::write_at(std::byte* out) const {
  store_bytes::put(out, 0, position.x);
  store_bytes::put(out, 4, position.y);
  store_bytes::put(out, 8, position.z);
  store_bytes::put(out, 12, oct_encode_snorm16(normal));
  store_bytes::put(out, 16, uv.x);
  store_bytes::put(out, 20, uv.y);
  store_bytes::put(out, 24, extra);
  store_bytes::put(out, 28, extra2);
}

void Vertex::write(std::vector<std::byte>& out) const {
  const std::size_t at = out.size();
  out.resize(at + kVertexStride);
  write_at(out.data() + at);
}

std::uint32_t oct_encode_snorm16(glm::vec3 n) {
  const float s = std::abs(n.x) + std::abs(n.y) + std::abs(n.z);
  glm::vec2 p{0.0f};
  if (s > 0.0f || std::isnan(s)) {
    p = {n.x / s, n.y / s};
    const float z = n.z / s;
    if (z < 0.0f || std::isnan(z)) {
      p = {(1.0f - std::abs(p.y)) * sign_of(p.x), (1.0f - std::abs(p.x)) * sign_of(p.y)};
    }
  }
  return snorm16(p.x) | (snorm16(p.y) << 16);
}

void MeshData::fit_bounds() {
  if (vertices.empty()) {
    return;
  }
  constexpr float kLargest = std::numeric_limits<float>::max();
  glm::vec3 lo{kLargest};
  glm::vec3 hi{-kLargest};
  for (const Vertex& vertex : vertices) {
    lo = glm::min(lo, vertex.position);
    hi = glm::max(hi, vertex.position);
  }
  const glm::vec3 centre = (lo + hi) * 0.5f;
  float farthest = 0.0f;
  for (const Vertex& vertex : vertices) {
    const glm::vec3 d = vertex.position - centre;
    farthest = std::max(farthest, d.x * d.x + d.y * d.y + d.z * d.z);
  }
  sphere = {centre, std::sqrt(farthest)};
}

glm::vec3 newell_normal(std::span<const assets::SwVertex> vertices,
                        std::span<const std::uint16_t> ids) {
  const std::size_t n = ids.size();
  const auto position = [&](std::size_t k) {
    const primitives::Vec3& p = vertices[ids[k]].position;
    return glm::vec3{p.x, p.y, p.z};
  };
  glm::vec3 newell{0.0f};
  for (std::size_t k = 0; k < n; ++k) {
    const glm::vec3 a = position(k);
    const glm::vec3 b = position((k + 1) % n);
    newell.x += (a.y - b.y) * (a.z + b.z);
    newell.y += (a.z - b.z) * (a.x + b.x);
    newell.z += (a.x - b.x) * (a.y + b.y);
  }
  return newell;
}

std::size_t Builder::CornerHash::operator()(const CornerKey& key) const {
  std::uint64_t h = key.vertex | (std::uint64_t{key.uv_index} << 16) |
                    (std::uint64_t{key.back} << 25) | (std::uint64_t{key.hold} << 26) |
                    (std::uint64_t{key.split} << 32);
  h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.shift_u)) << 7) ^
       (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.shift_v)) << 29);
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h ^ (h >> 31));
}

Builder::Builder(std::span<const assets::SwVertex> vertices,
                 std::span<const primitives::DataId> surfaces)
    : source_(vertices), surfaces_(surfaces) {}

void Builder::side(const assets::Polygon& polygon, std::uint16_t surface,
                   const std::optional<std::vector<std::uint8_t>>& uv_indices, Face face) {
  const std::size_t n = polygon.num_pts;
  // 1. Every corner's source vertex, or the side is dropped.
  if (polygon.vertex_ids.size() < n) {
    return;
  }
  glm::vec3 leaning{0.0f};
  for (std::size_t k = 0; k < n; ++k) {
    if (polygon.vertex_ids[k] >= source_.size()) {
      return;
    }
    const primitives::Vec3& normal = source_[polygon.vertex_ids[k]].normal;
    leaning += glm::vec3{normal.x, normal.y, normal.z};
  }
  const auto position = [&](std::size_t k) {
    const primitives::Vec3& p = source_[polygon.vertex_ids[k]].position;
    return glm::vec3{p.x, p.y, p.z};
  };

  // 2. The face normal by Newell's method.
  const glm::vec3 newell = newell_normal(source_, std::span(polygon.vertex_ids).first(n));
  const float length = std::sqrt(newell.x * newell.x + newell.y * newell.y + newell.z * newell.z);

  // 3. Crease mode: only a polygon large enough for its vertex normals to mislead.
  bool crease = false;
  glm::vec3 face_normal{0.0f};
  if (length > kLeastNormal) {
    float diameter = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        diameter = std::max(diameter, glm::distance(position(i), position(j)));
      }
    }
    if (diameter >= kLeastDiameter) {
      crease = true;
      face_normal = newell / length;
      if (glm::dot(face_normal, leaning) < 0.0f) {
        face_normal = -face_normal;
      }
    }
  }

  // 4. This side's serial.
  ++sides_;
  const std::uint32_t serial = sides_;

  // 5. Texture coordinates per corner.
  std::vector<glm::vec2> uvs(n, glm::vec2{0.0f});
  std::vector<std::uint16_t> uv_of(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    std::optional<std::uint8_t> index = 0;
    if (uv_indices) {
      if (k < uv_indices->size() && (*uv_indices)[k] < 128) {
        index = (*uv_indices)[k];
      } else {
        index.reset();
      }
    }
    uv_of[k] = index ? *index : kNoUvIndex;
    if (index) {
      const auto& pairs = source_[polygon.vertex_ids[k]].uvs;
      if (*index < pairs.size()) {
        uvs[k] = {pairs[*index].first, pairs[*index].second};
      }
    }
  }

  // 6. The hold test per axis.
  const Hold hold_u = hold_of(uvs, 0, HOLD_U);
  const Hold hold_v = hold_of(uvs, 1, HOLD_V);
  const std::uint32_t hold = hold_u.bit | hold_v.bit;
  const glm::vec2 shift{hold_u.shift, hold_v.shift};

  // 7. The corners' vertices, shared by every corner with the same key.
  const bool back = face == Face::Back;
  corners_.clear();
  for (std::size_t k = 0; k < n; ++k) {
    const assets::SwVertex& vertex = source_[polygon.vertex_ids[k]];
    glm::vec3 normal{vertex.normal.x, vertex.normal.y, vertex.normal.z};
    bool split = false;
    if (crease && glm::dot(face_normal, normal) < kSplitBelow) {
      split = true;
      normal = face_normal;
    }
    const CornerKey key{polygon.vertex_ids[k],      uv_of[k], back,
                        split ? serial : kNotSplit, hold,     saturated_i32(shift.x),
                        saturated_i32(shift.y)};
    auto [at, added] = vertex_of_.try_emplace(key, static_cast<std::uint32_t>(vertices_.size()));
    if (added) {
      vertices_.push_back({{vertex.position.x, vertex.position.y, vertex.position.z},
                           back ? -normal : normal,
                           uvs[k] - shift,
                           hold,
                           0});
    }
    corners_.push_back(at->second);
  }

  // 8. The fan, into the group of its surface and sides.
  const Sides sides = polygon.sides_type == 1 ? Sides::Two : Sides::One;
  const std::uint32_t group_key = surface | (static_cast<std::uint32_t>(sides) << 16);
  auto [group_at, new_group] = group_of_.try_emplace(group_key, groups_.size());
  if (new_group) {
    groups_.push_back({surface, sides, {}});
  }
  std::vector<std::uint32_t>& indices = groups_[group_at->second].indices;
  for (std::size_t k = 2; k < corners_.size(); ++k) {
    indices.push_back(corners_[0]);
    if (back) {
      indices.push_back(corners_[k]);
      indices.push_back(corners_[k - 1]);
    } else {
      indices.push_back(corners_[k - 1]);
      indices.push_back(corners_[k]);
    }
  }
}

MeshData Builder::finish() && {
  std::stable_sort(groups_.begin(), groups_.end(), [](const Group& a, const Group& b) {
    return static_cast<int>(a.sides) < static_cast<int>(b.sides);
  });
  MeshData mesh;
  mesh.vertices = std::move(vertices_);
  for (Group& group : groups_) {
    if (group.indices.empty()) {
      continue;
    }
    SubMesh submesh;
    if (group.surface < surfaces_.size()) {
      submesh.surface = surfaces_[group.surface].value;
    }
    submesh.first = static_cast<std::uint32_t>(mesh.indices.size());
    submesh.count = static_cast<std::uint32_t>(group.indices.size());
    submesh.surface_index = group.surface;
    submesh.sides = group.sides;
    mesh.submeshes.push_back(submesh);
    mesh.indices.insert(mesh.indices.end(), group.indices.begin(), group.indices.end());
  }
  mesh.fit_bounds();
  return mesh;
}

}  // namespace ostrel::engine

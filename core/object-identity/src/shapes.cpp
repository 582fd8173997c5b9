#include <ostrel/object-identity/shapes.hpp>

#include <ostrel/object-identity/get.hpp>
#include <ostrel/object-identity/index.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <cmath>

namespace ostrel::object_identity {

namespace {

// Of a number and a NaN, the number.
Vec3 lower(const Vec3& a, const Vec3& b) {
  return Vec3{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}

Vec3 upper(const Vec3& a, const Vec3& b) {
  return Vec3{std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

void widen(std::optional<Box>& box, const Vec3& point) {
  if (!box) {
    box = Box{point, point};
    return;
  }
  box->min = lower(box->min, point);
  box->max = upper(box->max, point);
}

float axis_measure(float a_min, float a_max, float b_min, float b_max) {
  const float extent = std::fmax(std::fmax(a_max - a_min, b_max - b_min), kBoxFloor);
  return std::fmax(std::fabs(a_min - b_min) / extent, std::fabs(a_max - b_max) / extent);
}

const std::vector<primitives::Frame> kNoFrames;

}  // namespace

MeshEquality mesh_equality(const assets::GfxObj& world, const assets::GfxObj& other) {
  const auto& a = world.vertex_array.vertices;
  const auto& b = other.vertex_array.vertices;
  MeshEquality result;
  if (a.size() != b.size()) {
    return result;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].position == b[i].position)) {
      return result;
    }
  }
  result.positions = true;
  // Vertices and polygons compare field by field with exact float equality; the surfaces,
  // the physics data, the trees, the sort centre and the degrade table take no part.
  result.as_drawn = world.vertex_array.vertex_type == other.vertex_array.vertex_type && a == b &&
                    world.polygons == other.polygons;
  return result;
}

std::optional<Box> vertex_box(const assets::GfxObj& mesh) {
  std::optional<Box> box;
  for (const auto& vertex : mesh.vertex_array.vertices) {
    widen(box, vertex.position);
  }
  return box;
}

float box_measure(const Box& a, const Box& b) {
  float measure = 0.0F;
  measure = std::fmax(measure, axis_measure(a.min.x, a.max.x, b.min.x, b.max.x));
  measure = std::fmax(measure, axis_measure(a.min.y, a.max.y, b.min.y, b.max.y));
  measure = std::fmax(measure, axis_measure(a.min.z, a.max.z, b.min.z, b.max.z));
  return measure;
}

const std::vector<primitives::Frame>& resting_frames(const assets::Setup& setup) {
  if (auto found = setup.placement_frames.find(kRestingPlacement);
      found != setup.placement_frames.end()) {
    return found->second.frames;
  }
  if (auto found = setup.placement_frames.find(kDefaultPlacement);
      found != setup.placement_frames.end()) {
    return found->second.frames;
  }
  return kNoFrames;
}

primitives::Frame resting_frame(const assets::Setup& setup, std::size_t index) {
  const auto& frames = resting_frames(setup);
  return index < frames.size() ? frames[index] : primitives::Frame::identity();
}

std::optional<Box> setup_box(const dat::DatFile& file, const assets::Setup& setup) {
  std::optional<Box> box;
  for (std::size_t i = 0; i < setup.parts.size(); ++i) {
    const auto mesh = get<assets::GfxObj>(file, setup.parts[i].value);
    if (!mesh) {
      continue;
    }
    const auto part_box = vertex_box(*mesh);
    if (!part_box) {
      continue;
    }
    const auto frame = resting_frame(setup, i);
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 local{(corner & 1) != 0 ? part_box->max.x : part_box->min.x,
                       (corner & 2) != 0 ? part_box->max.y : part_box->min.y,
                       (corner & 4) != 0 ? part_box->max.z : part_box->min.z};
      widen(box, primitives::localtoglobal(frame, local));
    }
  }
  return box;
}

std::optional<std::vector<DataId>> remodel_parts(const assets::Setup& world,
                                                 const assets::Setup& other) {
  if (other.parts.empty() || world.parts.size() < other.parts.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < other.parts.size(); ++i) {
    const auto a = resting_frame(world, i);
    const auto b = resting_frame(other, i);
    const float dx = a.origin.x - b.origin.x;
    const float dy = a.origin.y - b.origin.y;
    const float dz = a.origin.z - b.origin.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float dot = a.rotation.w * b.rotation.w + a.rotation.x * b.rotation.x +
                      a.rotation.y * b.rotation.y + a.rotation.z * b.rotation.z;
    // Written so that a NaN fails both tests.
    if (!(distance <= kRemodelDistance) || !(std::fabs(dot) >= kRemodelCosine)) {
      return std::nullopt;
    }
  }
  return other.parts;
}

}  // namespace ostrel::object_identity

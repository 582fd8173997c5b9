#include <ostrel/engine/store/asset/object.hpp>

#include <ostrel/animation/part_array.hpp>
#include <ostrel/dat/divine.hpp>

#include <cmath>

namespace ostrel::engine {

namespace {

// The near choice: by distance, 50 metres of bias, no hysteresis, not forced, at distance 0.
constexpr animation::DegradeParams kNear{-1, 50.0f, 0.0f, false};
// Each coarser level switches in this far past the previous entry's ideal distance.
constexpr float kSwitchPast = 50.0f;
// Half the largest single: a distance from here on ends the chain.
constexpr float kFarthestSwitch = 1.7014117e38f;
// Placements tried in turn: the resting pose, then the default.
constexpr std::uint32_t kRestingPlacement = 101;
constexpr std::uint32_t kDefaultPlacement = 0;

animation::DegradeInfo table_of(const assets::GfxObjDegradeInfo& info) {
  animation::DegradeInfo table;
  table.degrades.reserve(info.degrades.size());
  for (const auto& entry : info.degrades) {
    table.degrades.push_back(
        {entry.gfxobj_id, entry.degrade_mode, entry.min_dist, entry.ideal_dist, entry.max_dist});
  }
  return table;
}

std::optional<assets::GfxObjDegradeInfo> degrade_table(const dat::RetailDatStore& store,
                                                       std::uint32_t id) {
  const auto mesh = decode<assets::GfxObj>(store, id);
  if (!mesh || !mesh->did_degrade) {
    return std::nullopt;
  }
  return decode<assets::GfxObjDegradeInfo>(store, mesh->did_degrade->value);
}

std::uint32_t mode_of(std::int32_t mode) {
  return mode < 0 ? 1 : static_cast<std::uint32_t>(mode);
}

}  // namespace

Affine frame_affine(const primitives::Frame& frame) {
  float w = frame.rotation.w;
  float x = frame.rotation.x;
  float y = frame.rotation.y;
  float z = frame.rotation.z;
  const float length_squared = x * x + y * y + z * z + w * w;
  if (length_squared > 0.0f) {
    const float length = std::sqrt(length_squared);
    w /= length;
    x /= length;
    y /= length;
    z /= length;
  } else {
    w = 1.0f;
    x = y = z = 0.0f;
  }
  Affine affine;
  affine.x = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)};
  affine.y = {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)};
  affine.z = {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)};
  affine.translation = {frame.origin.x, frame.origin.y, frame.origin.z};
  return affine;
}

Affine object_affine(const primitives::Frame& frame, float scale) {
  Affine affine = frame_affine(frame);
  affine.x *= scale;
  affine.y *= scale;
  affine.z *= scale;
  return affine;
}

std::optional<std::uint32_t> near_mesh(const dat::RetailDatStore& store, std::uint32_t id) {
  const auto info = degrade_table(store, id);
  if (!info) {
    return id;
  }
  const animation::DegradeInfo table = table_of(*info);
  const std::uint32_t level = animation::degrade::get_degrade(table, kNear, 0.0f).level;
  if (level >= info->degrades.size()) {
    return id;
  }
  const std::uint32_t mesh = info->degrades[level].gfxobj_id.value;
  if (mesh == 0) {
    return std::nullopt;
  }
  return mesh;
}

std::uint32_t near_mode(const dat::RetailDatStore& store, std::uint32_t id) {
  const auto info = degrade_table(store, id);
  if (!info) {
    return 1;
  }
  return mode_of(animation::degrade::get_degrade(table_of(*info), kNear, 0.0f).degrade_mode);
}

std::vector<DegradeLevel> degrade_chain(const dat::RetailDatStore& store, std::uint32_t id) {
  std::vector<DegradeLevel> chain;
  const auto info = degrade_table(store, id);
  if (!info) {
    return chain;
  }
  const auto& entries = info->degrades;
  const std::size_t near = animation::degrade::get_degrade(table_of(*info), kNear, 0.0f).level;
  std::optional<std::uint32_t> current;
  if (near < entries.size()) {
    current = entries[near].gfxobj_id.value;
  }
  for (std::size_t j = near + 1; j < entries.size(); ++j) {
    const float distance = entries[j - 1].ideal_dist + kSwitchPast;
    if (!std::isfinite(distance) || distance >= kFarthestSwitch) {
      break;
    }
    const std::uint32_t mesh = entries[j].gfxobj_id.value;
    const std::uint32_t mode = mode_of(entries[j].degrade_mode);
    if (mesh == 0) {
      if (!current) {
        continue;
      }
      chain.push_back({false, 0, distance, mode});
      break;
    }
    if (current == mesh) {
      continue;
    }
    chain.push_back({true, mesh, distance, mode});
    current = mesh;
  }
  return chain;
}

std::vector<Part> object_parts(const dat::RetailDatStore& store, std::uint32_t id) {
  std::vector<Part> parts;
  switch (dat::divine::divine_type(primitives::DataId{id})) {
    case dat::DbType::GfxObj:
      if (const auto mesh = near_mesh(store, id)) {
        parts.push_back({Affine{}, *mesh});
      }
      return parts;
    case dat::DbType::Setup:
      break;
    default:
      return parts;
  }
  const auto setup = decode<assets::Setup>(store, id);
  if (!setup) {
    return parts;
  }
  return setup_parts(store, *setup);
}

std::vector<Part> setup_parts(const dat::RetailDatStore& store, const assets::Setup& setup_record) {
  std::vector<Part> parts;
  const assets::Setup* setup = &setup_record;
  const assets::Placement* placement = nullptr;
  for (const std::uint32_t key : {kRestingPlacement, kDefaultPlacement}) {
    if (auto found = setup->placement_frames.find(key); found != setup->placement_frames.end()) {
      placement = &found->second;
      break;
    }
  }
  for (std::size_t i = 0; i < setup->parts.size(); ++i) {
    Affine transform;
    if (placement != nullptr && i < placement->frames.size()) {
      transform = frame_affine(placement->frames[i]);
    }
    if (setup->default_scale && i < setup->default_scale->size()) {
      const primitives::Vec3& scale = (*setup->default_scale)[i];
      transform.x *= scale.x;
      transform.y *= scale.y;
      transform.z *= scale.z;
    }
    if (const auto mesh = near_mesh(store, setup->parts[i].value)) {
      parts.push_back({transform, *mesh});
    }
  }
  return parts;
}

}  // namespace ostrel::engine

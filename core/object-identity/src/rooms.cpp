#include <ostrel/object-identity/rooms.hpp>

#include <ostrel/assets/world.hpp>

namespace ostrel::object_identity {

namespace {

bool same_place(const assets::EnvCell& a, const assets::EnvCell& b) {
  // Frames and portals compare field by field with exact float equality; visible cells,
  // statics, the restriction and the flags take no part.
  return a.environment == b.environment && a.cell_struct == b.cell_struct && a.frame == b.frame &&
         a.portals == b.portals;
}

bool same_positions(const std::vector<primitives::Vec3>& a,
                    const std::vector<primitives::Vec3>& b) {
  return a == b;
}

}  // namespace

std::optional<std::vector<primitives::Vec3>> room_vertices(const dat::DatFile& portal,
                                                           EnvironmentCache& cache,
                                                           DataId environment,
                                                           std::uint16_t cell_struct) {
  auto found = cache.find(environment);
  if (found == cache.end()) {
    std::optional<assets::Environment> decoded;
    if (auto bytes = portal.read(environment)) {
      if (auto env = assets::Environment::decode_payload_in(portal.era(), environment, *bytes)) {
        decoded = std::move(env).value();
      }
    }
    found = cache.emplace(environment, std::move(decoded)).first;
  }
  if (!found->second || cell_struct >= found->second->cells.size()) {
    return std::nullopt;
  }
  std::vector<primitives::Vec3> out;
  const auto& vertices = found->second->cells[cell_struct].vertex_array.vertices;
  out.reserve(vertices.size());
  for (const auto& vertex : vertices) {
    out.push_back(vertex.position);
  }
  return out;
}

Paced<IdSet> rooms(const dat::DatFile& world_cells, const dat::DatFile& other_cells,
                   const dat::DatFile& world_portal, const dat::DatFile& other_portal, Pace& pace) {
  EnvironmentCache world_environments;
  EnvironmentCache other_environments;
  std::map<std::pair<DataId, std::uint16_t>, bool> shells;
  std::map<DataId, bool> surfaces;
  IdSet result;

  for (const DataId id : world_cells.ids()) {
    co_await Tick{pace};
    const std::uint32_t cell_number = id.value & 0xFFFF;
    if (cell_number < kFirstRoom || cell_number > kLastRoom || !other_cells.contains(id)) {
      continue;
    }
    const auto own = get<assets::EnvCell>(world_cells, id.value);
    const auto theirs = get<assets::EnvCell>(other_cells, id.value);
    if (!own || !theirs || !same_place(*own, *theirs)) {
      continue;
    }
    const std::pair<DataId, std::uint16_t> shell_key{own->environment, own->cell_struct};
    auto shell = shells.find(shell_key);
    if (shell == shells.end()) {
      const auto a =
          room_vertices(world_portal, world_environments, own->environment, own->cell_struct);
      const auto b =
          room_vertices(other_portal, other_environments, own->environment, own->cell_struct);
      if (!a || !b) {
        continue;
      }
      shell = shells.emplace(shell_key, same_positions(*a, *b)).first;
    }
    if (!shell->second) {
      continue;
    }
    bool drawable = true;
    for (const DataId surface : theirs->surfaces) {
      auto held = surfaces.find(surface);
      if (held == surfaces.end()) {
        held = surfaces.emplace(surface, other_portal.contains(surface)).first;
      }
      if (!held->second) {
        drawable = false;
        break;
      }
    }
    if (drawable) {
      result.insert(id.value);
    }
  }

  // Freeing many decoded environments at once could stall a frame: release them a few at a
  // time, the world's first.
  std::size_t released = 0;
  for (EnvironmentCache* cache : {&world_environments, &other_environments}) {
    while (!cache->empty()) {
      if (released % kReleasesPerTick == 0) {
        co_await Tick{pace};
      }
      cache->erase(cache->begin());
      ++released;
    }
  }
  co_return result;
}

}  // namespace ostrel::object_identity

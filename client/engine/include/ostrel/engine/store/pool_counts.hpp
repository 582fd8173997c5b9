#pragma once

// The sizes the renderer's owner chooses for the scene store's pools and tables, handed to
// `Scene::create` when the renderer is made.

#include <cstdint>

namespace ostrel::engine {

struct PoolCounts {
  std::uint64_t vertices = 0;
  std::uint64_t indices = 0;
  std::uint64_t instances = 0;
  std::uint64_t visible_entries = 0;
  std::uint64_t buckets = 0;
  std::uint64_t mesh_entries = 0;
  std::uint64_t terrain_cells = 0;
  std::uint64_t cut_volumes = 0;
  std::uint64_t cut_lists = 0;
  std::uint64_t cell_rectangles = 0;
  // The instance slots at the end of the instance pool kept for dynamic instances.
  std::uint64_t dynamic_instances = 0;
  friend bool operator==(const PoolCounts&, const PoolCounts&) = default;
};

}  // namespace ostrel::engine

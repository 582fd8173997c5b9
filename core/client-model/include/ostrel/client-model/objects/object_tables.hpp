#pragma once

// The object tables of the world model and the schedule of object destructions.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <ostrel/client-model/objects/obj_map.hpp>
#include <ostrel/client-model/objects/weenie.hpp>

namespace ostrel::client_model {

struct DoomEntry {
  double when = 0.0;  // seconds of server time
  ObjectId id;

  bool operator==(const DoomEntry&) const = default;
};

// A binary min-heap of scheduled destructions, the earliest on top. It may hold stale
// entries (an object rescheduled or described again); `doomed` is the authority on which
// entry is live.
class DoomQueue {
 public:
  void push(DoomEntry entry);
  std::optional<DoomEntry> peek() const;
  std::optional<DoomEntry> pop();
  std::size_t size() const { return heap_.size(); }
  bool empty() const { return heap_.empty(); }
  void clear() { heap_.clear(); }

 private:
  std::vector<DoomEntry> heap_;
};

struct ObjectTables {
  static constexpr std::uint32_t kWeenieBuckets = 128;
  static constexpr std::uint32_t kNullWeenieBuckets = 16;
  static constexpr std::uint32_t kPhysicsBuckets = 128;
  static constexpr std::uint32_t kNullPhysicsBuckets = 16;
  static constexpr std::uint32_t kInventoryBuckets = 32;
  static constexpr std::uint32_t kLostCellBuckets = 128;
  static constexpr std::uint32_t kDoomedBuckets = 64;

  ObjMap<ObjectId, Weenie> weenies{kWeenieBuckets};
  ObjMap<ObjectId, NullPlaceholder> null_weenies{kNullWeenieBuckets};
  ObjMap<ObjectId, PhysicsPresence> physics{kPhysicsBuckets};
  ObjMap<ObjectId, NullPlaceholder> null_physics{kNullPhysicsBuckets};
  ObjMap<ObjectId, ObjectInventory> inventories{kInventoryBuckets};
  ObjMap<CellId, LostCell> lost_cells{kLostCellBuckets};
  std::set<ObjectId> visible;
  ObjMap<ObjectId, ServerTime> doomed{kDoomedBuckets};
  DoomQueue doom_queue;
};

void write_form(std::string& out, const DoomEntry& entry);

}  // namespace ostrel::client_model

#pragma once

// Range checks: watching that the objects the player deals with (an open book, a vendor, a
// house's slumlord, a trade partner, an opened ground container, the selection) stay within
// reach. The model has no geometry: the runtime answers distances through
// ObjectRangeGeometry, and positions for selection cycling through SelectionPhysics.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

// What the runtime reports of one object while the selection cycles.
struct SelectionPhysics {
  float offset[2] = {0.0F, 0.0F};  // horizontal offset from the player
  float height = 0.0F;             // vertical offset
  bool cloaked = false;
  bool environment = false;

  // The length of the offset plus 1.2 times the height: what cycling orders by.
  double score() const;
  double offset_length() const;
};

using SelectionPhysicsLookup = std::function<std::optional<SelectionPhysics>(ObjectId)>;

enum class RangeHandler : std::uint8_t {
  Book = 0,
  Vendor = 1,
  Slumlord = 2,
  SecureTrade = 3,
  ExternalContainer = 4,
  Selection = 5,
  LastTeller = 6,
  Monarch = 7,
  Patron = 8,
};

struct ObjectRangeInfo {
  RangeHandler handler = RangeHandler::Book;
  ObjectId object;
  double range = 0.0;
  bool use_radii = false;
  bool ignore_z_delta = false;
  double time_interval = 1.0;
  double time_out = 0.0;
  double execute_at_time = 0.0;
  double next_update = 0.0;
  bool queued_for_deletion = false;

  bool operator==(const ObjectRangeInfo&) const = default;
};

inline constexpr double kRangeCheckInterval = 1.0;
inline constexpr double kSlumlordRange = 9.0;
// The farthest score selection cycling considers.
inline constexpr double kSelectionCycleLimit = 73728.0;

struct RangeCheckResult {
  ObjectId object;
  RangeHandler handler = RangeHandler::Book;
  bool fired_in_range = false;

  bool operator==(const RangeCheckResult&) const = default;
};

struct ObjectRangeCheckList {
  // New checks at the front.
  std::vector<ObjectRangeInfo> entries;

  // Queues every live check of the handler (and object, when given) for deletion.
  void queue(RangeHandler handler, std::optional<ObjectId> object = std::nullopt);
  // A check made now, first tested one interval later; earlier checks of the same handler
  // and object are queued first.
  void add(RangeHandler handler, ObjectId object, double range, bool use_radii, bool ignore_z_delta,
           primitives::ServerTime now);
  // One pass: removes queued entries, tests the due ones in list order.
  std::vector<RangeCheckResult> step(const std::function<bool(const ObjectRangeInfo&)>& in_range,
                                     primitives::ServerTime now);

  bool operator==(const ObjectRangeCheckList&) const = default;
};

// The runtime's distances between objects; absent when either has no physics presence.
class ObjectRangeGeometry {
 public:
  virtual ~ObjectRangeGeometry() = default;
  virtual std::optional<float> distance(ObjectId from, ObjectId to, bool use_radii,
                                        bool ignore_vertical) const = 0;
};

// What one frame's range checks did.
struct RangeCheckCounts {
  std::uint32_t checked = 0;
  std::uint32_t out_of_range = 0;
  std::uint32_t fired = 0;
  std::uint32_t reserved = 0;
  std::uint32_t selections_renewed = 0;
  std::uint32_t selections_dropped = 0;

  bool operator==(const RangeCheckCounts&) const = default;
};

void write_form(std::string& out, RangeHandler handler);
void write_form(std::string& out, const ObjectRangeInfo& info);
void write_form(std::string& out, const RangeCheckCounts& counts);

}  // namespace ostrel::client_model

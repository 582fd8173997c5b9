#pragma once

// Finding a route inside one finished region: a best-first search over its standing places
// from a start place to a set of goal places, the straightening that keeps only the places a
// straight walkable line cannot skip, and the corner allowance of a route's waypoints. All
// three run in budgeted slices on the travel planner's thread and respect the gates that doors,
// blocking objects and portals lay over the region's places.

#include <ostrel/navigation/place_map.hpp>
#include <ostrel/navigation/region.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace ostrel::navigation {

// A budget no search exhausts.
inline constexpr std::uint64_t kNoBudgetLimit = std::numeric_limits<std::uint64_t>::max();
inline constexpr std::uint32_t kNoPlace = std::numeric_limits<std::uint32_t>::max();

// The mark an obstacle leaves on a place.
struct Gate {
  enum Kind : std::uint16_t { NONE = 0, DOOR = 1, TOLL = 2, WALL = 3 };
  std::uint16_t kind = NONE;
  // The door's number in the planning task's door list.
  std::uint16_t door = 0;
  // The extra cost of entering.
  float cost = 0.0F;

  friend constexpr bool operator==(const Gate&, const Gate&) = default;
};

// Goal places and the extra cost of ending at each.
using GoalCosts = std::map<PlaceId, float>;

struct Gates {
  PlaceMap<Gate> gates;
  // Patches that may not be crossed as one piece.
  std::set<std::uint32_t> broken_patches;

  // Breaks the patch of every gated place and every patch the region has excluded.
  static Gates make(const Region& region, PlaceMap<Gate> gates);

  // The place's gate; kind NONE when it has none.
  Gate of(PlaceId place) const {
    const Gate* gate = gates.find(place);
    return gate != nullptr ? *gate : Gate{};
  }
  bool gated(PlaceId place) const { return of(place).kind != Gate::NONE; }
  bool broken(std::uint32_t patch) const { return broken_patches.contains(patch); }
};

// The search's record of each place: its best cost so far, the place it was reached from and
// whether it was expanded. Flat arrays for interior regions of up to 2,000,000 nodes, a map of
// touched places otherwise (terrain place ids are not array indices).
class Book {
 public:
  static constexpr std::size_t kDenseLimit = 2'000'000;

  explicit Book(const Region& region);

  bool dense() const { return dense_; }
  float cost(PlaceId place) const;
  std::uint32_t came(PlaceId place) const;
  bool closed(PlaceId place) const;
  // Stores both; a new place starts not closed.
  void set(PlaceId place, std::uint32_t came, float cost);
  void close(PlaceId place);
  // Places the book holds an entry for (all nodes when dense).
  std::size_t entries() const;

 private:
  struct Entry {
    float cost = std::numeric_limits<float>::infinity();
    std::uint32_t came = kNoPlace;
    bool closed = false;
  };

  bool dense_ = false;
  std::vector<float> costs_;
  std::vector<std::uint32_t> came_;
  std::vector<std::uint8_t> closed_;
  PlaceMap<Entry> sparse_;
};

// A min-heap of (key, id): the smallest key by the total order of floats first, on equal keys
// the smaller id.
class OpenHeap {
 public:
  struct Item {
    float key = 0.0F;
    std::uint32_t id = 0;
  };

  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  void push(float key, std::uint32_t id);
  Item pop();
  void clear() { items_.clear(); }

 private:
  struct Slot {
    std::uint64_t order;
    float key;
  };
  std::vector<Slot> items_;
};

enum class SearchOutcome : std::uint8_t { Found, Failed, Pending };

struct SearchStep {
  SearchOutcome outcome = SearchOutcome::Pending;
  // Found: the places from the start to the goal.
  std::vector<PlaceId> places;

  friend bool operator==(const SearchStep&, const SearchStep&) = default;
};

class Search {
 public:
  // Books the start at cost 0 and queues it with its distance to the target.
  Search(const Region& region, PlaceId start, const GoalCosts& goals, const Vec3& target, float up,
         float down);

  // The search with its ledge drops set (it starts with none).
  Search& with_drops(LedgeDrops drops) &;
  Search&& with_drops(LedgeDrops drops) &&;

  // Expands at most `budget` places, lowering the budget by the places expanded.
  SearchStep step(const Region& region, const Gates& gates, std::uint64_t& budget);

  const Book& book() const { return book_; }
  bool found() const { return found_; }
  float best_cost() const { return best_cost_; }
  std::uint32_t best_place() const { return best_place_; }
  std::size_t open_size() const { return open_.size(); }

 private:
  void offer(PlaceId n, const Vec3& point, PlaceId from, float cost);

  OpenHeap open_;
  Book book_;
  PlaceMap<float> goals_;
  LedgeDrops drops_;
  float up_ = 0.6F;
  float down_ = 0.6F;
  bool found_ = false;
  float best_cost_ = 0.0F;
  std::uint32_t best_place_ = kNoPlace;
  Vec3 target_;
};

// The three-dimensional distance between two points.
float point_distance(const Vec3& a, const Vec3& b);
// Whether the ground under the place is deep water (terrain places only).
bool deep_place(const Region& region, PlaceId place);

// Whether a body can walk straight from a to b (region units): every sample a sixteenth of a
// unit apart steps onto an ungated place (deep water only when allowed) within the step limits
// of the last, a flat patch that is not broken is crossed in one jump, and the end is within a
// step of b's height.
bool line_walkable_between(const Region& region, const Vec3& a, const Vec3& b, bool deep_water,
                           const Gates& gates, float up, float down);

// A straightening in progress: the kept places and the path index of the last kept one.
struct Pulled {
  std::vector<PlaceId> kept;
  std::size_t cursor = 0;

  friend bool operator==(const Pulled&, const Pulled&) = default;
};

// Keeps, anchor by anchor, the farthest place a straight walkable line reaches; true when the
// whole path is straightened. Line tests are charged by their length in columns.
bool pull_step(const Region& region, const std::vector<PlaceId>& path, Pulled& pulled,
               const Gates& gates, std::uint64_t& budget, float up, float down);

// How far a route turning at c, coming from a and going on to b, may cut the corner: the
// largest of 3, 2, 1.25 and 0.75 whose shortcut is walkable, or 0.
float corner_cut(const Region& region, const Vec3& a, const Vec3& c, const Vec3& b,
                 const Gates& gates, float up, float down);

}  // namespace ostrel::navigation

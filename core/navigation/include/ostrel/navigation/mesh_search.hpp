#pragma once

// A route across a region without visiting every standing place: each patch is one vertex of
// a graph, stepped out of only at its border columns, while the patches that need care place
// by place (those holding a goal and the broken ones) give each of their places its own
// vertex. An A* search with a straight-line estimate, run in budgeted slices by the planning
// task; it owns all its state.

#include <ostrel/navigation/place_map.hpp>
#include <ostrel/navigation/search.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::navigation {

class MeshSearch {
 public:
  struct Entry {
    float g = 0.0F;
    float f = 0.0F;
    // The place through which the vertex was entered; a place vertex's own place.
    PlaceId place = 0;
    std::optional<std::uint32_t> previous;
    // The place of the previous vertex from which the step was made.
    std::optional<PlaceId> exit;
    bool closed = false;
  };

  // A candidate gathered while expanding a vertex.
  struct Out {
    std::uint32_t vertex = 0;
    float f = 0.0F;
    float g = 0.0F;
    PlaceId entered = 0;
    PlaceId exit = 0;
  };

  struct Best {
    float cost = 0.0F;
    std::uint32_t vertex = 0;
  };

  MeshSearch(const Region& region, PlaceId start, const GoalCosts& goals, const Vec3& goal_point,
             const Gates& gates, float step_up, float step_down);

  // Works until the budget is spent (lowering it by the work done) or the search ends.
  SearchStep step(const Region& region, const Gates& gates, std::uint64_t& budget);

  // The vertex of a place: its patch, or for a place of a special patch its own id, given on
  // first sight; none for a place without a patch.
  std::optional<std::uint32_t> node_of(const Region& region, PlaceId place);
  // Takes the candidate when the vertex is not closed and the candidate's f is below its own.
  void relax(const Out& candidate, std::uint32_t from);

  std::uint32_t base() const { return base_; }
  const std::optional<Best>& best() const { return best_; }
  const Entry* entry(std::uint32_t vertex) const { return entries_.find(vertex); }
  const std::vector<PlaceId>& own_places() const { return own_places_; }
  bool special(std::uint32_t patch) const { return special_.contains(patch); }

 private:
  Vec3 point(const Region& region, PlaceId place) const { return region.node_point(place); }
  void expand_patch(const Region& region, const Gates& gates, std::uint32_t v, const Entry& at);
  void expand_place(const Region& region, const Gates& gates, std::uint32_t v, const Entry& at);
  std::vector<PlaceId> route(const Region& region) const;

  OpenHeap open_;
  std::vector<PlaceId> own_places_;
  PlaceMap<Entry> entries_;
  PlaceMap<float> goals_;
  PlaceMap<std::uint8_t> special_;
  PlaceMap<std::uint32_t> place_ids_;
  float step_up_ = 0.6F;
  float step_down_ = 0.6F;
  std::optional<Best> best_;
  Vec3 goal_point_;
  std::uint32_t base_ = 0;
  std::vector<Out> outs_;
};

}  // namespace ostrel::navigation

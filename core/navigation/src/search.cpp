#include <ostrel/navigation/search.hpp>

#include "steps.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel::navigation {

using detail::gate_cost;
using detail::is_wall;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Straightening tries candidates up to this horizontal distance from the anchor.
constexpr float kPullReach = 40.0F;
constexpr std::uint32_t kPullFailures = 12;
constexpr std::array<float, 4> kCuts{3.0F, 2.0F, 1.25F, 0.75F};

float flat_distance(const Vec3& a, const Vec3& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

float point_distance(const Vec3& a, const Vec3& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool deep_place(const Region& region, PlaceId place) {
  return is_terrain_place(place) && region.ground &&
         region.ground->deep.test(place & ~kTerrainPlace);
}

Gates Gates::make(const Region& region, PlaceMap<Gate> gates) {
  Gates out;
  gates.each([&](std::uint32_t place, const Gate& gate) {
    (void)gate;
    if (const auto patch = region.patch_of(place)) {
      out.broken_patches.insert(*patch);
    }
  });
  out.broken_patches.insert(region.excluded_patches.begin(), region.excluded_patches.end());
  out.gates = std::move(gates);
  return out;
}

Book::Book(const Region& region) {
  dense_ = !region.ground && region.nodes.size() <= kDenseLimit;
  if (dense_) {
    costs_.assign(region.nodes.size(), kInfinity);
    came_.assign(region.nodes.size(), kNoPlace);
    closed_.assign(region.nodes.size(), 0);
  }
}

float Book::cost(PlaceId place) const {
  if (dense_) {
    return place < costs_.size() ? costs_[place] : kInfinity;
  }
  const Entry* e = sparse_.find(place);
  return e != nullptr ? e->cost : kInfinity;
}

std::uint32_t Book::came(PlaceId place) const {
  if (dense_) {
    return place < came_.size() ? came_[place] : kNoPlace;
  }
  const Entry* e = sparse_.find(place);
  return e != nullptr ? e->came : kNoPlace;
}

bool Book::closed(PlaceId place) const {
  if (dense_) {
    return place < closed_.size() && closed_[place] != 0;
  }
  const Entry* e = sparse_.find(place);
  return e != nullptr && e->closed;
}

void Book::set(PlaceId place, std::uint32_t came, float cost) {
  if (dense_) {
    if (place < costs_.size()) {
      costs_[place] = cost;
      came_[place] = came;
    }
    return;
  }
  Entry& e = sparse_.get_or(place, Entry{});
  e.cost = cost;
  e.came = came;
}

void Book::close(PlaceId place) {
  if (dense_) {
    if (place < closed_.size()) {
      closed_[place] = 1;
    }
    return;
  }
  sparse_.get_or(place, Entry{}).closed = true;
}

std::size_t Book::entries() const {
  return dense_ ? costs_.size() : sparse_.size();
}

void OpenHeap::push(float key, std::uint32_t id) {
  const auto rank = static_cast<std::uint32_t>(total_order_key(key)) ^ 0x80000000U;
  items_.push_back(Slot{(static_cast<std::uint64_t>(rank) << 32) | id, key});
  std::push_heap(items_.begin(), items_.end(),
                 [](const Slot& a, const Slot& b) { return a.order > b.order; });
}

OpenHeap::Item OpenHeap::pop() {
  std::pop_heap(items_.begin(), items_.end(),
                [](const Slot& a, const Slot& b) { return a.order > b.order; });
  const Slot top = items_.back();
  items_.pop_back();
  return Item{top.key, static_cast<std::uint32_t>(top.order)};
}

Search::Search(const Region& region, PlaceId start, const GoalCosts& goals, const Vec3& target,
               float up, float down)
    : book_(region), up_(up), down_(down), target_(target) {
  for (const auto& [place, extra] : goals) {
    goals_.set(place, extra);
  }
  book_.set(start, kNoPlace, 0.0F);
  open_.push(point_distance(region.node_point(start), target_), start);
}

Search& Search::with_drops(LedgeDrops drops) & {
  drops_ = std::move(drops);
  return *this;
}

Search&& Search::with_drops(LedgeDrops drops) && {
  drops_ = std::move(drops);
  return std::move(*this);
}

void Search::offer(PlaceId n, const Vec3& point, PlaceId from, float cost) {
  if (cost < book_.cost(n)) {
    book_.set(n, from, cost);
    open_.push(cost + point_distance(point, target_), n);
  }
}

SearchStep Search::step(const Region& region, const Gates& gates, std::uint64_t& budget) {
  if (budget == 0) {
    return {};
  }
  while (!open_.empty()) {
    const auto [f, p] = open_.pop();
    if (found_ && f >= best_cost_) {
      break;
    }
    if (book_.closed(p)) {
      continue;
    }
    book_.close(p);
    --budget;

    const float g = book_.cost(p);
    if (const float* extra = goals_.find(p)) {
      const float c = g + *extra;
      if (!found_ || c < best_cost_) {
        found_ = true;
        best_cost_ = c;
        best_place_ = p;
      }
    }

    const auto [x, y, z] = region.column_and_z(p);
    const Vec3 point{static_cast<float>(x) * region.cell_size,
                     static_cast<float>(y) * region.cell_size, z};
    for (const auto& n : detail::walk_around(region, gates, x, y, z, up_, down_)) {
      if (!n) {
        continue;
      }
      const Vec3 np = region.node_point(*n);
      const float d = point_distance(np, point);
      float cost = g + d;
      if (deep_place(region, *n)) {
        cost += d * region.deep_factor;
      }
      cost += gate_cost(gates, p, *n);
      offer(*n, np, p, cost);
    }

    if (!drops_.empty()) {
      if (const auto it = drops_.find(p); it != drops_.end()) {
        for (const PlaceId t : it->second) {
          if (is_wall(gates, t)) {
            continue;
          }
          const Vec3 tp = region.node_point(t);
          offer(t, tp, p, g + point_distance(tp, point));
        }
      }
    }

    if (budget == 0) {
      return {};
    }
  }

  open_.clear();
  if (!found_) {
    return SearchStep{SearchOutcome::Failed, {}};
  }
  SearchStep out{SearchOutcome::Found, {}};
  // A came-from chain never revisits a place; the bound only guards a corrupted book.
  const std::size_t limit = book_.entries() + 1;
  for (std::uint32_t at = best_place_; at != kNoPlace && out.places.size() <= limit;
       at = book_.came(at)) {
    out.places.push_back(at);
  }
  std::reverse(out.places.begin(), out.places.end());
  return out;
}

bool line_walkable_between(const Region& region, const Vec3& a, const Vec3& b, bool deep_water,
                           const Gates& gates, float up, float down) {
  const float spacing = region.cell_size;
  const std::int32_t samples = floor_i32(flat_distance(a, b) / (spacing / 4.0F));
  const std::int64_t n = samples >= 1 ? samples : 1;
  const auto nf = static_cast<float>(n);
  float z = a.z;
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  for (std::int64_t i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / nf;
    const std::int32_t cx = round_column(a.x + t * dx, spacing);
    const std::int32_t cy = round_column(a.y + t * dy, spacing);
    const auto place = region.step_into(cx, cy, z, up, down);
    if (!place || gates.gated(*place) || (!deep_water && deep_place(region, *place))) {
      return false;
    }
    z = region.place_z(*place);

    const auto patch = region.patch_of(*place);
    if (!patch || *patch >= region.patches.size() || gates.broken(*patch)) {
      continue;
    }
    const Patch& rect = region.patches[*patch];
    const auto exit_along = [spacing](float from, float to, std::int32_t low, std::int32_t size) {
      if (to > from) {
        return ((static_cast<float>(low + size) - 0.5F) * spacing - from) / (to - from);
      }
      if (to < from) {
        return ((static_cast<float>(low) - 0.5F) * spacing - from) / (to - from);
      }
      return kInfinity;
    };
    const float t_exit = std::min(exit_along(a.x, b.x, rect.x, rect.width),
                                  exit_along(a.y, b.y, rect.y, rect.height));
    std::int64_t last = n;
    if (std::isfinite(t_exit)) {
      const float v = t_exit * nf - 0.001F;
      if (v < nf) {
        last = floor_i32(v);
      }
    }
    for (std::int64_t j = last; j > i; --j) {
      const float tj = static_cast<float>(j) / nf;
      const std::int32_t jx = round_column(a.x + tj * dx, spacing);
      const std::int32_t jy = round_column(a.y + tj * dy, spacing);
      if (jx < rect.x || jx >= rect.x + rect.width || jy < rect.y || jy >= rect.y + rect.height) {
        continue;
      }
      if (const auto inside = region.patch_place(*patch, jx, jy)) {
        z = region.place_z(*inside);
        i = j;
      }
      break;
    }
  }
  return std::fabs(z - b.z) <= std::max(up, down);
}

bool pull_step(const Region& region, const std::vector<PlaceId>& path, Pulled& pulled,
               const Gates& gates, std::uint64_t& budget, float up, float down) {
  if (path.empty()) {
    return true;
  }
  if (pulled.kept.empty()) {
    pulled.kept.push_back(path[0]);
    pulled.cursor = 0;
  }
  if (pulled.cursor + 1 >= path.size()) {
    return true;
  }
  while (budget != 0) {
    const PlaceId anchor = path[pulled.cursor];
    const Vec3 from = region.node_point(anchor);
    const bool anchor_deep = deep_place(region, anchor);
    std::size_t k = pulled.cursor + 1;
    std::uint32_t failures = 0;
    for (std::size_t j = pulled.cursor + 2; j < path.size(); ++j) {
      if (gates.gated(path[j - 1]) || gates.gated(path[j])) {
        break;
      }
      const Vec3 to = region.node_point(path[j]);
      const float reach = flat_distance(from, to);
      if (reach > kPullReach) {
        break;
      }
      const auto columns =
          static_cast<std::uint64_t>(std::max(floor_i32(reach / region.cell_size), 0)) + 1;
      budget -= std::min(budget, columns);
      const bool deep = anchor_deep && deep_place(region, path[j]);
      if (line_walkable_between(region, from, to, deep, gates, up, down)) {
        k = j;
        failures = 0;
      } else if (++failures == kPullFailures) {
        break;
      }
    }
    pulled.kept.push_back(path[k]);
    pulled.cursor = k;
    if (k + 1 >= path.size()) {
      return true;
    }
  }
  return false;
}

float corner_cut(const Region& region, const Vec3& a, const Vec3& c, const Vec3& b,
                 const Gates& gates, float up, float down) {
  const float h = flat_distance(a, c);
  const float l = flat_distance(b, c);
  for (const float d : kCuts) {
    if (!(h >= d && l >= d)) {
      continue;
    }
    const float sa = d / h;
    const float sb = d / l;
    const Vec3 p{c.x + (a.x - c.x) * sa, c.y + (a.y - c.y) * sa, c.z + (a.z - c.z) * sa};
    const Vec3 q{c.x + (b.x - c.x) * sb, c.y + (b.y - c.y) * sb, c.z + (b.z - c.z) * sb};
    if (line_walkable_between(region, p, q, false, gates, up, down)) {
      return d;
    }
  }
  return 0.0F;
}

}  // namespace ostrel::navigation

#include <ostrel/navigation/mesh_search.hpp>

#include "steps.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ostrel::navigation {

MeshSearch::MeshSearch(const Region& region, PlaceId start, const GoalCosts& goals,
                       const Vec3& goal_point, const Gates& gates, float step_up, float step_down)
    : step_up_(step_up), step_down_(step_down), goal_point_(goal_point) {
  for (const std::uint32_t patch : gates.broken_patches) {
    special_.set(patch, 1);
  }
  for (const auto& [place, extra] : goals) {
    goals_.set(place, extra);
    if (const auto patch = region.patch_of(place)) {
      special_.set(*patch, 1);
    }
  }
  base_ = static_cast<std::uint32_t>(
      std::min<std::size_t>(region.patches.size(), std::numeric_limits<std::uint32_t>::max()));
  const auto v = node_of(region, start);
  if (!v) {
    return;
  }
  Entry first;
  first.f = point_distance(point(region, start), goal_point_);
  first.place = start;
  entries_.set(*v, first);
  open_.push(first.f, *v);
}

std::optional<std::uint32_t> MeshSearch::node_of(const Region& region, PlaceId place) {
  const auto patch = region.patch_of(place);
  if (!patch) {
    return std::nullopt;
  }
  if (!special_.contains(*patch)) {
    return *patch;
  }
  if (const std::uint32_t* id = place_ids_.find(place)) {
    return *id;
  }
  const std::uint64_t id = static_cast<std::uint64_t>(base_) + own_places_.size();
  if (id > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  own_places_.push_back(place);
  place_ids_.set(place, static_cast<std::uint32_t>(id));
  return static_cast<std::uint32_t>(id);
}

void MeshSearch::relax(const Out& candidate, std::uint32_t from) {
  if (const Entry* known = entries_.find(candidate.vertex)) {
    if (known->closed || !(known->f > candidate.f)) {
      return;
    }
  }
  Entry e;
  e.g = candidate.g;
  e.f = candidate.f;
  e.place = candidate.entered;
  e.previous = from;
  e.exit = candidate.exit;
  entries_.set(candidate.vertex, e);
  open_.push(candidate.f, candidate.vertex);
}

SearchStep MeshSearch::step(const Region& region, const Gates& gates, std::uint64_t& budget) {
  if (budget == 0) {
    return {};
  }
  bool ended = false;
  while (budget > 0) {
    if (open_.empty()) {
      ended = true;
      break;
    }
    const auto [f, v] = open_.pop();
    if (best_ && !(f < best_->cost)) {
      ended = true;
      break;
    }
    Entry* e = entries_.find(v);
    if (e == nullptr || e->closed) {
      continue;
    }
    e->closed = true;
    const Entry at = *e;
    if (v < base_) {
      const Patch& patch = region.patches[v];
      const std::uint64_t charge =
          2 * (static_cast<std::uint64_t>(patch.width) + static_cast<std::uint64_t>(patch.height));
      budget -= std::min(budget, charge);
      expand_patch(region, gates, v, at);
    } else {
      budget -= 1;
      expand_place(region, gates, v, at);
    }
  }
  if (!ended) {
    return {};
  }
  open_.clear();
  if (!best_) {
    return SearchStep{SearchOutcome::Failed, {}};
  }
  return SearchStep{SearchOutcome::Found, route(region)};
}

void MeshSearch::expand_patch(const Region& region, const Gates& gates, std::uint32_t v,
                              const Entry& at) {
  const Patch& patch = region.patches[v];
  const float factor = patch.deep != 0 ? 1.0F + region.deep_factor : 1.0F;
  const Vec3 entered = point(region, at.place);
  const std::int32_t left = patch.x;
  const std::int32_t right = patch.x + patch.width - 1;
  const std::int32_t top = patch.y;
  const std::int32_t bottom = patch.y + patch.height - 1;
  outs_.clear();
  const auto try_column = [&](std::int32_t cx, std::int32_t cy) {
    const auto p = region.patch_place(v, cx, cy);
    if (!p) {
      return;
    }
    const Vec3 pp = point(region, *p);
    const float gp = at.g + factor * point_distance(entered, pp);
    for (const auto& [dx, dy] : detail::kDirections) {
      const std::int32_t nx = cx + dx;
      const std::int32_t ny = cy + dy;
      const bool in_x = nx >= left && nx <= right;
      const bool in_y = ny >= top && ny <= bottom;
      if (in_x && in_y) {
        continue;
      }
      if (dx != 0 && dy != 0 && (in_x || in_y)) {
        continue;
      }
      const auto q = detail::walk_into(region, gates, cx, cy, pp.z, dx, dy, step_up_, step_down_);
      if (!q) {
        continue;
      }
      const Vec3 qp = point(region, *q);
      const float s = point_distance(pp, qp);
      float gq = gp + s;
      if (deep_place(region, *q)) {
        gq += region.deep_factor * s;
      }
      const Gate gate = gates.of(*q);
      if (gate.kind == Gate::DOOR || gate.kind == Gate::TOLL) {
        gq += gate.cost;
      }
      const auto w = node_of(region, *q);
      if (!w || *w == v) {
        continue;
      }
      const float fq = gq + point_distance(qp, goal_point_);
      const auto known =
          std::find_if(outs_.begin(), outs_.end(), [&](const Out& o) { return o.vertex == *w; });
      if (known == outs_.end()) {
        outs_.push_back(Out{*w, fq, gq, *q, *p});
      } else if (fq < known->f) {
        *known = Out{*w, fq, gq, *q, *p};
      }
    }
  };
  for (std::int32_t cy = top; cy <= bottom; ++cy) {
    if (cy == top || cy == bottom) {
      for (std::int32_t cx = left; cx <= right; ++cx) {
        try_column(cx, cy);
      }
    } else {
      try_column(left, cy);
      if (right != left) {
        try_column(right, cy);
      }
    }
  }
  for (const Out& o : outs_) {
    relax(o, v);
  }
}

void MeshSearch::expand_place(const Region& region, const Gates& gates, std::uint32_t v,
                              const Entry& at) {
  const PlaceId a = at.place;
  if (const float* extra = goals_.find(a)) {
    const float total = at.g + *extra;
    if (!best_ || total < best_->cost) {
      best_ = Best{total, v};
    }
  }
  const auto [x, y, z] = region.column_and_z(a);
  const Vec3 ap = point(region, a);
  for (const auto& q : detail::walk_around(region, gates, x, y, z, step_up_, step_down_)) {
    if (!q) {
      continue;
    }
    const Vec3 qp = point(region, *q);
    const float d = point_distance(ap, qp);
    float gq = at.g + d;
    if (deep_place(region, *q)) {
      gq += region.deep_factor * d;
    }
    gq += detail::gate_cost(gates, a, *q);
    const auto w = node_of(region, *q);
    if (!w) {
      continue;
    }
    relax(Out{*w, gq + point_distance(qp, goal_point_), gq, *q, a}, v);
  }
}

std::vector<PlaceId> MeshSearch::route(const Region& region) const {
  std::vector<PlaceId> out;
  const Entry* e = entries_.find(best_->vertex);
  if (e == nullptr) {
    return out;
  }
  out.push_back(e->place);
  // Every vertex is entered from one closed before it, so the chain ends; the bound only
  // guards against a corrupted record.
  for (std::size_t guard = 0; e->previous && guard <= entries_.size(); ++guard) {
    const std::uint32_t u = *e->previous;
    const Entry* from = entries_.find(u);
    if (from == nullptr || !e->exit) {
      break;
    }
    if (u < base_) {
      const auto [x0, y0, z0] = region.column_and_z(*e->exit);
      const auto [x1, y1, z1] = region.column_and_z(from->place);
      (void)z0;
      (void)z1;
      std::int64_t cx = x0;
      std::int64_t cy = y0;
      const std::int64_t dx = std::llabs(static_cast<std::int64_t>(x1) - x0);
      const std::int64_t dy = -std::llabs(static_cast<std::int64_t>(y1) - y0);
      const std::int64_t sx = x0 < x1 ? 1 : -1;
      const std::int64_t sy = y0 < y1 ? 1 : -1;
      std::int64_t err = dx + dy;
      while (true) {
        if (const auto p = region.patch_place(u, static_cast<std::int32_t>(cx),
                                              static_cast<std::int32_t>(cy))) {
          out.push_back(*p);
        }
        if (cx == x1 && cy == y1) {
          break;
        }
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
          err += dy;
          cx += sx;
        }
        if (e2 <= dx) {
          err += dx;
          cy += sy;
        }
      }
    } else {
      out.push_back(*e->exit);
    }
    e = from;
  }
  std::reverse(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace ostrel::navigation

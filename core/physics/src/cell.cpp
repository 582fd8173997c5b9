#include <ostrel/physics/cell.hpp>
#include <ostrel/physics/cell_resolver.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::physics {

namespace {

using primitives::dot;

constexpr float kCellMargin = 0.01F;

bool is_interior_id(CellId id) {
  return (id.value & 0xFFFF) >= 0x100;
}

float plane_distance(const Plane& p, const Vec3& v) {
  return dot(p.normal, v) + p.d;
}

// A point (in the cell's landblock coordinates) moved into the interior cell's frame.
Vec3 into_cell(const EnvCellGeometry& env, const Vec3& point) {
  return primitives::globaltolocal(env.frame, point);
}

// The sphere is not entirely behind a plane of the cell tree: a node whose plane has the
// centre at -(radius + 0.01) or less rejects; inner nodes go on with their positive child; a
// leaf accepts.
bool sphere_in_cell_tree(const BspTree* tree, const Vec3& centre, float radius) {
  if (tree == nullptr) {
    return true;
  }
  std::size_t index = 0;
  while (index < tree->nodes.size()) {
    const BspNode& node = tree->nodes[index];
    if (node.kind.is_leaf()) {
      return true;
    }
    if (plane_distance(node.splitting_plane, centre) <= -(radius + kCellMargin)) {
      return false;
    }
    if (!node.pos_child) {
      return true;
    }
    index = *node.pos_child;
  }
  return true;
}

// An interior cell with portals holds the point when no plane of its cell tree has it more
// than 0.0002 behind; a cell without a tree holds every point.
bool interior_holds_point(const EnvCellGeometry& env, const Vec3& point) {
  if (env.portals.empty()) {
    return false;
  }
  if (!env.cell_bsp) {
    return true;
  }
  return point_inside_cell_bsp(*env.cell_bsp, into_cell(env, point));
}

// Whether the cell holds the point, the point given in `from`'s landblock coordinates.
bool cell_holds_point(const Cell& cell, CellId from, const Vec3& point) {
  const Vec3 p = point + landblock_offset(from, cell.id);
  switch (cell.kind) {
    case Cell::Kind::Land:
      return cell.land && cell.land->find_terrain_poly(cell.id, p) != nullptr;
    case Cell::Kind::Interior:
      return cell.env && interior_holds_point(*cell.env, p);
    case Cell::Kind::Hosted:
      return cell.hosted && cell.hosted->contains_point(p);
  }
  return false;
}

// Whether some sphere (in `from`'s landblock coordinates) is in the cell.
bool spheres_in_cell(const Cell& cell, CellId from, std::span<const Sphere> spheres) {
  const Vec3 shift = landblock_offset(from, cell.id);
  return std::any_of(spheres.begin(), spheres.end(), [&](const Sphere& s) {
    const Vec3 c = s.center + shift;
    switch (cell.kind) {
      case Cell::Kind::Land:
        return cell.land && cell.land->find_terrain_poly(cell.id, c) != nullptr;
      case Cell::Kind::Interior:
        return cell.env &&
               sphere_in_cell_tree(cell.env->cell_bsp.get(), into_cell(*cell.env, c), s.radius);
      case Cell::Kind::Hosted:
        return cell.hosted && cell.hosted->sphere_inside(Sphere{c, s.radius});
    }
    return false;
  });
}

// A part's box in global coordinates of the reference cell, when it has one.
std::optional<BBox> part_box(const PhysicsPart& part, CellId reference) {
  if (!part.bound_box) {
    return std::nullopt;
  }
  return bbox::local_to_global(*part.bound_box, Position{part.cell, part.frame}, reference);
}

bool boxes_in_cell(const Cell& cell, std::span<const PhysicsPart> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](const PhysicsPart& part) {
    if (!part.bound_box) {
      return false;
    }
    switch (cell.kind) {
      case Cell::Kind::Land: {
        const auto box = part_box(part, cell.id);
        return cell.land && (cell.land->find_terrain_poly(cell.id, box->min) != nullptr ||
                             cell.land->find_terrain_poly(cell.id, box->max) != nullptr);
      }
      case Cell::Kind::Interior: {
        if (!cell.env) {
          return false;
        }
        const BBox local = bbox::local_to_local(*part.bound_box, Position{part.cell, part.frame},
                                                Position{cell.id, cell.env->frame});
        return !cell.env->cell_bsp ||
               box_intersects_cell_bsp(*cell.env->cell_bsp, local.min, local.max);
      }
      case Cell::Kind::Hosted: {
        const auto box = part_box(part, cell.id);
        return cell.hosted && cell.hosted->box_inside(box->min, box->max);
      }
    }
    return false;
  });
}

// The signed distances of a box's lowest and highest corner distance from a plane.
std::pair<float, float> box_plane_range(const BBox& box, const Plane& plane) {
  float lo = plane_distance(plane, box.min);
  float hi = lo;
  for (const float x : {box.min.x, box.max.x}) {
    for (const float y : {box.min.y, box.max.y}) {
      for (const float z : {box.min.z, box.max.z}) {
        const float d = plane_distance(plane, Vec3{x, y, z});
        lo = std::min(lo, d);
        hi = std::max(hi, d);
      }
    }
  }
  return {lo, hi};
}

}  // namespace

std::optional<Vec3> Cell::handle_move_restriction(const Position& position) const {
  if (kind != Kind::Land) {
    return std::nullopt;
  }
  const std::uint32_t index = (id.value & 0xFFFF);
  if (!landdefs::is_landcell_index(index)) {
    return std::nullopt;
  }
  const Vec3 p = position.frame.origin + landblock_offset(position.cell, id);
  const float centre_x = static_cast<float>((index - 1) >> 3) * 24.0F + 12.0F;
  const float centre_y = static_cast<float>((index - 1) & 7) * 24.0F + 12.0F;
  const float dy = p.y - centre_y;
  if (dy < -12.0F) {
    return Vec3{0, -1, 0};
  }
  if (dy > 12.0F) {
    return Vec3{0, 1, 0};
  }
  const float dx = p.x - centre_x;
  if (dx >= -12.0F) {
    return Vec3{1, 0, 0};
  }
  return Vec3{-1, 0, 0};
}

void CellArray::add_cell(CellId id, std::optional<Cell> cell) {
  if (!contains(id)) {
    cells.push_back(CellInfo{std::move(cell), id});
  }
}

void CellArray::remove_cell(std::size_t index) {
  if (index >= cells.size()) {
    return;
  }
  if (index + 1 != cells.size()) {
    cells[index] = std::move(cells.back());
  }
  cells.pop_back();
}

bool CellArray::contains(CellId id) const {
  return std::any_of(cells.begin(), cells.end(), [&](const CellInfo& c) { return c.id == id; });
}

std::vector<Sphere> cylinder_spheres(std::span<const CylSphere> cylinders, const Sphere& sorting,
                                     const Frame& frame, float scale) {
  std::vector<Sphere> out;
  if (cylinders.empty()) {
    out.push_back(
        Sphere{primitives::localtoglobal(frame, sorting.center * scale), sorting.radius * scale});
    return out;
  }
  for (std::size_t i = 0; i < cylinders.size() && i < 10; ++i) {
    out.push_back(Sphere{primitives::localtoglobal(frame, cylinders[i].low_pt * scale),
                         cylinders[i].radius * scale});
  }
  return out;
}

std::optional<Cell> CellResolver::resolve(CellId id) const {
  if (auto hosted = land_.host_cell(id)) {
    return Cell::hosted_cell(id, std::move(hosted));
  }
  if (is_interior_id(id)) {
    if (auto env = land_.env_cell(id)) {
      return Cell::interior(id, std::move(env));
    }
    return std::nullopt;
  }
  if (landdefs::is_landcell_index(id.value & 0xFFFF) && land_.landblock_resident(id.landblock())) {
    if (auto block = land_.landblock(id.landblock())) {
      return Cell::landcell(id, std::move(block));
    }
  }
  return std::nullopt;
}

std::optional<Cell> CellResolver::get_visible(CellId id) const {
  if (id.value == 0) {
    return std::nullopt;
  }
  return resolve(id);
}

void CellResolver::add_resolved(CellArray& cells, CellId id) const {
  if (!cells.contains(id)) {
    cells.add_cell(id, resolve(id));
  }
}

void CellResolver::add_cell_block(CellArray& cells, std::int64_t x_from, std::int64_t y_from,
                                  std::int64_t x_to, std::int64_t y_to) const {
  constexpr std::int64_t kLast = landdefs::kLandcellsPerSide - 1;
  for (std::int64_t x = std::max<std::int64_t>(x_from, 0); x <= std::min(x_to, kLast); ++x) {
    for (std::int64_t y = std::max<std::int64_t>(y_from, 0); y <= std::min(y_to, kLast); ++y) {
      add_resolved(cells, landdefs::landcell_at(static_cast<std::uint32_t>(x),
                                                static_cast<std::uint32_t>(y)));
    }
  }
}

void CellResolver::add_all_outside_cells(CellArray& cells, const Position& position,
                                         std::span<const Sphere> spheres) const {
  if (cells.added_outside) {
    return;
  }
  cells.added_outside = true;
  if (land_.add_outside_cells(position, spheres, cells)) {
    return;
  }
  if (spheres.empty()) {
    CellId id = position.cell;
    float x = position.frame.origin.x;
    float y = position.frame.origin.y;
    if (land_.adjust_to_outside(id, x, y)) {
      add_resolved(cells, id);
    }
    return;
  }
  constexpr std::uint32_t kLast = landdefs::kLandcellsPerSide - 1;
  for (const Sphere& sphere : spheres) {
    CellId id = position.cell;
    float x = sphere.center.x;
    float y = sphere.center.y;
    if (!land_.adjust_to_outside(id, x, y)) {
      break;
    }
    const auto coords = landdefs::gid_to_lcoord(id);
    if (!coords || ((id.value >> 16) & 0xFF) == 0xFF || (id.value >> 24) == 0xFF) {
      continue;
    }
    const auto [gx, gy] = *coords;
    add_resolved(cells, id);
    const float g = x - static_cast<float>(gx & 7) * 24.0F;
    const float u = y - static_cast<float>(gy & 7) * 24.0F;
    const float r = sphere.radius;
    const bool north = u > 24.0F - r && gy < kLast;
    const bool south = u < r && gy > 0;
    auto column = [&](std::uint32_t cx) {
      add_resolved(cells, landdefs::landcell_at(cx, gy));
      if (north) {
        add_resolved(cells, landdefs::landcell_at(cx, gy + 1));
      }
      if (south) {
        add_resolved(cells, landdefs::landcell_at(cx, gy - 1));
      }
    };
    if (g > 24.0F - r && gx < kLast) {
      column(gx + 1);
    }
    if (g < r && gx > 0) {
      column(gx - 1);
    }
    if (north) {
      add_resolved(cells, landdefs::landcell_at(gx, gy + 1));
    }
    if (south) {
      add_resolved(cells, landdefs::landcell_at(gx, gy - 1));
    }
  }
}

void CellResolver::add_all_outside_cells_bbox(CellArray& cells, const Position& start,
                                              std::span<const PhysicsPart> parts) const {
  if (cells.added_outside) {
    return;
  }
  cells.added_outside = true;
  CellId id = start.cell;
  float x = start.frame.origin.x;
  float y = start.frame.origin.y;
  if (!land_.adjust_to_outside(id, x, y)) {
    return;
  }
  const auto coords = landdefs::gid_to_lcoord(id);
  if (!coords) {
    return;
  }
  // Landcell coordinates relative to the start landcell's landblock.
  const auto block_x = static_cast<std::int64_t>(id.value >> 24) * 8;
  const auto block_y = static_cast<std::int64_t>((id.value >> 16) & 0xFF) * 8;
  bool any = false;
  double lo_x = 0;
  double lo_y = 0;
  double hi_x = 0;
  double hi_y = 0;
  auto take = [&](float ax, float ay, float bx, float by) {
    if (!any) {
      lo_x = ax;
      lo_y = ay;
      hi_x = bx;
      hi_y = by;
      any = true;
      return;
    }
    lo_x = std::min<double>(lo_x, ax);
    lo_y = std::min<double>(lo_y, ay);
    hi_x = std::max<double>(hi_x, bx);
    hi_y = std::max<double>(hi_y, by);
  };
  for (const PhysicsPart& part : parts) {
    if (part.first_degrade_mode && *part.first_degrade_mode != 1) {
      float radius = 0.0F;
      if (part.physics_bsp && !part.physics_bsp->nodes.empty()) {
        radius = part.physics_bsp->nodes[0].sphere.radius;
      } else if (part.drawing_sphere) {
        radius = part.drawing_sphere->radius;
      } else {
        continue;
      }
      const Vec3 o = part.frame.origin + landblock_offset(part.cell, id);
      take(o.x - radius, o.y - radius, o.x + radius, o.y + radius);
      continue;
    }
    if (const auto box = part_box(part, id)) {
      take(box->min.x, box->min.y, box->max.x, box->max.y);
    }
  }
  if (!any) {
    return;
  }
  add_cell_block(cells, block_x + static_cast<std::int64_t>(std::floor(lo_x / 24.0)),
                 block_y + static_cast<std::int64_t>(std::floor(lo_y / 24.0)),
                 block_x + static_cast<std::int64_t>(std::floor(hi_x / 24.0)),
                 block_y + static_cast<std::int64_t>(std::floor(hi_y / 24.0)));
}

std::optional<Cell> CellResolver::find_cell_list(const Position& position,
                                                 std::span<const Sphere> spheres, CellArray& cells,
                                                 bool find_current, bool& interior_seen) const {
  if (auto answer = land_.host_cell_list(position, spheres, cells, find_current, interior_seen)) {
    return std::move(*answer);
  }
  cells.clear();
  const CellId start_id = position.cell;
  std::optional<Cell> start;
  const bool start_interior = is_interior_id(start_id) && (start_id.value & 0xFFFF) <= 0xFFFD;
  const auto hosted_start = land_.host_cell(start_id);
  if (start_interior || (hosted_start && hosted_start->is_interior())) {
    start = resolve(start_id);
    cells.add_cell(start_id, start);
    interior_seen = true;
    if (!start) {
      return std::nullopt;
    }
  } else {
    add_all_outside_cells(cells, position, spheres);
    if (hosted_start) {
      start = Cell::hosted_cell(start_id, hosted_start);
    } else if (landdefs::is_landcell_index(start_id.value & 0xFFFF)) {
      start = resolve(start_id);
    }
    if (!start) {
      return std::nullopt;
    }
  }

  if (!spheres.empty()) {
    for (std::size_t i = 0; i < cells.cells.size(); ++i) {
      if (!cells.cells[i].cell) {
        continue;
      }
      // A copy: adding cells may move the array.
      const Cell cell = *cells.cells[i].cell;
      if (cell.kind == Cell::Kind::Interior && cell.env) {
        bool outside = false;
        const Vec3 shift = landblock_offset(position.cell, cell.id);
        for (const CellPortal& portal : cell.env->portals) {
          const Plane& plane = portal.polygon.plane;
          if (portal.other_cell_id == kOutsideCellId) {
            outside = outside || std::any_of(spheres.begin(), spheres.end(), [&](const Sphere& s) {
                        const float d =
                            plane_distance(plane, into_cell(*cell.env, s.center + shift));
                        return std::fabs(d) < s.radius + kEpsilon;
                      });
            continue;
          }
          const CellId other{portal.other_cell_id};
          const auto resolved = other.value == 0 ? std::nullopt : resolve(other);
          if (resolved) {
            if (!cells.contains(other) && spheres_in_cell(*resolved, position.cell, spheres)) {
              interior_seen = interior_seen || resolved->is_interior();
              cells.add_cell(other, resolved);
            }
            continue;
          }
          const bool reaches = std::any_of(spheres.begin(), spheres.end(), [&](const Sphere& s) {
            const float d = plane_distance(plane, into_cell(*cell.env, s.center + shift));
            return portal.side_flag ? d > -(s.radius + kEpsilon) : d < s.radius + kEpsilon;
          });
          if (reaches) {
            cells.add_cell(other, std::nullopt);
          }
        }
        if (outside) {
          add_all_outside_cells(cells, position, spheres);
        }
      } else if (cell.kind == Cell::Kind::Land) {
        add_all_outside_cells(cells, position, spheres);
        for (const std::uint32_t raw : land_.building_cells(cell.id)) {
          const CellId other{raw};
          if (raw == 0 || cells.contains(other)) {
            continue;
          }
          const auto resolved = resolve(other);
          if (resolved && spheres_in_cell(*resolved, position.cell, spheres)) {
            interior_seen = interior_seen || resolved->is_interior();
            cells.add_cell(other, resolved);
          }
        }
      }
    }
  }

  std::optional<Cell> current = start;
  if (find_current && !spheres.empty()) {
    for (const CellInfo& info : cells.cells) {
      if (!info.cell) {
        continue;
      }
      if (cell_holds_point(*info.cell, position.cell, spheres[0].center)) {
        current = info.cell;
        if (info.cell->is_interior()) {
          break;
        }
      }
    }
  }

  if (cells.do_not_load && start_interior && current && current->kind == Cell::Kind::Interior &&
      current->env) {
    const auto& visible = current->env->visible_cells;
    for (std::size_t i = cells.cells.size(); i-- > 0;) {
      const std::uint32_t id = cells.cells[i].id.value;
      if (id != current->id.value &&
          std::find(visible.begin(), visible.end(), id) == visible.end()) {
        cells.remove_cell(i);
      }
    }
  }
  return current;
}

std::optional<Cell> CellResolver::find_bbox_cell_list(const Position& position,
                                                      std::span<const PhysicsPart> parts,
                                                      CellArray& cells) const {
  cells.clear();
  const CellId start_id = position.cell;
  std::optional<Cell> start;
  const bool start_interior = is_interior_id(start_id) && (start_id.value & 0xFFFF) <= 0xFFFD;
  const auto hosted_start = land_.host_cell(start_id);
  if (start_interior || (hosted_start && hosted_start->is_interior())) {
    start = resolve(start_id);
    cells.add_cell(start_id, start);
    if (!start) {
      return std::nullopt;
    }
  } else {
    add_all_outside_cells_bbox(cells, position, parts);
    if (hosted_start) {
      start = Cell::hosted_cell(start_id, hosted_start);
    } else if (landdefs::is_landcell_index(start_id.value & 0xFFFF)) {
      start = resolve(start_id);
    }
    if (!start) {
      return std::nullopt;
    }
  }
  if (parts.empty()) {
    return start;
  }
  for (std::size_t i = 0; i < cells.cells.size(); ++i) {
    if (!cells.cells[i].cell) {
      continue;
    }
    const Cell cell = *cells.cells[i].cell;
    if (cell.kind == Cell::Kind::Interior && cell.env) {
      bool outside = false;
      for (const CellPortal& portal : cell.env->portals) {
        const Plane& plane = portal.polygon.plane;
        auto ranges = [&](auto&& test) {
          return std::any_of(parts.begin(), parts.end(), [&](const PhysicsPart& part) {
            if (!part.bound_box) {
              return false;
            }
            const BBox local =
                bbox::local_to_local(*part.bound_box, Position{part.cell, part.frame},
                                     Position{cell.id, cell.env->frame});
            const auto [lo, hi] = box_plane_range(local, plane);
            return test(lo, hi);
          });
        };
        if (portal.other_cell_id == kOutsideCellId) {
          outside = outside ||
                    ranges([](float lo, float hi) { return lo <= kEpsilon && hi >= -kEpsilon; });
          continue;
        }
        const CellId other{portal.other_cell_id};
        const auto resolved = other.value == 0 ? std::nullopt : resolve(other);
        if (resolved) {
          if (!cells.contains(other) && boxes_in_cell(*resolved, parts)) {
            cells.add_cell(other, resolved);
          }
          continue;
        }
        const bool reaches = ranges(
            [&](float lo, float hi) { return portal.side_flag ? hi > -kEpsilon : lo < kEpsilon; });
        if (reaches) {
          cells.add_cell(other, std::nullopt);
        }
      }
      if (outside) {
        add_all_outside_cells_bbox(cells, position, parts);
      }
    } else if (cell.kind == Cell::Kind::Land) {
      add_all_outside_cells_bbox(cells, position, parts);
      for (const std::uint32_t raw : land_.building_cells(cell.id)) {
        const CellId other{raw};
        if (raw == 0 || cells.contains(other)) {
          continue;
        }
        const auto resolved = resolve(other);
        if (resolved && boxes_in_cell(*resolved, parts)) {
          cells.add_cell(other, resolved);
        }
      }
    }
  }
  return start;
}

std::optional<Cell> CellResolver::find_static_cell_list(
    const Position& position, const SetupGeometry& setup, float scale, bool has_physics_bsp,
    std::optional<std::span<const Frame>> part_frames, CellArray& cells) const {
  cells.do_not_load = true;
  std::optional<Cell> result;
  if (has_physics_bsp || setup.cyl_spheres.empty()) {
    std::vector<PhysicsPart> parts;
    for (std::size_t i = 0; i < setup.parts.size(); ++i) {
      if (auto placed = setup.placed_part_posed(i, position, part_frames, scale)) {
        parts.push_back(std::move(*placed));
      }
    }
    result = find_bbox_cell_list(position, parts, cells);
  } else {
    const auto spheres =
        cylinder_spheres(setup.cyl_spheres, setup.sorting_sphere, position.frame, scale);
    bool interior_seen = false;
    result = find_cell_list(position, spheres, cells, false, interior_seen);
  }
  if (!setup.added_cyl_spheres.empty()) {
    const auto spheres =
        cylinder_spheres(setup.added_cyl_spheres, setup.sorting_sphere, position.frame, scale);
    CellArray more;
    more.do_not_load = true;
    bool interior_seen = false;
    find_cell_list(position, spheres, more, false, interior_seen);
    for (CellInfo& info : more.cells) {
      cells.add_cell(info.id, std::move(info.cell));
    }
  }
  return result;
}

std::optional<Cell> CellResolver::find_visible_child_cell(const Cell& cell,
                                                          const Vec3& point) const {
  switch (cell.kind) {
    case Cell::Kind::Land:
      if (cell.land && cell.land->find_terrain_poly(cell.id, point) != nullptr) {
        return cell;
      }
      return std::nullopt;
    case Cell::Kind::Hosted:
      if (cell.hosted && cell.hosted->contains_point(point)) {
        return cell;
      }
      return std::nullopt;
    case Cell::Kind::Interior:
      break;
  }
  if (!cell.env) {
    return std::nullopt;
  }
  if (interior_holds_point(*cell.env, point)) {
    return cell;
  }
  for (const std::uint32_t raw : cell.env->visible_cells) {
    const auto other = resolve(CellId{raw});
    if (other && cell_holds_point(*other, cell.id, point)) {
      return other;
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::physics

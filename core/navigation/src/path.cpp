#include <ostrel/navigation/path.hpp>

#include <fmt/format.h>

#include <cmath>

namespace ostrel::navigation {

namespace {

std::string cell_form(CellId cell) {
  std::string out;
  primitives::write_form(out, cell);
  return out;
}

// 01D9010A (12.0, 40.5, 6.0)
std::string ledge_form(const Position& p) {
  const Vec3& o = p.frame.origin;
  return fmt::format("{:08X} ({:.1f}, {:.1f}, {:.1f})", p.cell.value, o.x, o.y, o.z);
}

}  // namespace

Vec3 global(const Position& position) {
  const std::uint32_t cell = position.cell.value;
  const Vec3& o = position.frame.origin;
  return Vec3{o.x + static_cast<float>(cell >> 24) * primitives::kLandblockSize,
              o.y + static_cast<float>((cell >> 16) & 0xFFU) * primitives::kLandblockSize, o.z};
}

float global_distance(const Position& a, const Position& b) {
  const Vec3 p = global(a);
  const Vec3 q = global(b);
  const float dx = p.x - q.x;
  const float dy = p.y - q.y;
  const float dz = p.z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float NavPath::length() const {
  float sum = -0.0F;
  for (std::size_t i = 1; i < waypoints.size(); ++i) {
    sum += global_distance(waypoints[i - 1].position, waypoints[i].position);
  }
  return sum;
}

std::vector<CellId> NavPath::cells() const {
  std::vector<CellId> out;
  auto add = [&out](CellId cell) {
    if (out.empty() || out.back() != cell) {
      out.push_back(cell);
    }
  };
  if (!waypoints.empty()) {
    add(waypoints.front().position.cell);
  }
  for (const auto& leg : legs) {
    for (const Position& p : leg) {
      add(p.cell);
    }
  }
  return out;
}

void NavPath::densify_leg(std::size_t i) {
  if (i >= legs.size()) {
    return;
  }
  const std::vector<Position> leg = legs[i];
  const std::size_t m = leg.size();
  if (m <= 1 || i + 1 >= waypoints.size()) {
    return;
  }
  std::vector<Waypoint> fresh;
  fresh.reserve(m);
  for (const Position& p : leg) {
    fresh.push_back(Waypoint{WaypointKind::plain(), p});
  }
  fresh.back().kind = waypoints[i + 1].kind;
  const auto at = static_cast<std::ptrdiff_t>(i + 1);
  waypoints.erase(waypoints.begin() + at);
  waypoints.insert(waypoints.begin() + at, fresh.begin(), fresh.end());
  legs.erase(legs.begin() + static_cast<std::ptrdiff_t>(i));
  legs.insert(legs.begin() + static_cast<std::ptrdiff_t>(i), m, std::vector<Position>{});
  if (cuts.size() > i + 1) {
    cuts.erase(cuts.begin() + at);
    cuts.insert(cuts.begin() + at, m, 0.0F);
  }
}

const char* end_name(End end) {
  return end == End::Start ? "Start" : "Goal";
}

std::string NoPath::message() const {
  switch (kind) {
    case Kind::Outdoors:
      return fmt::format("{} is outdoors", cell_form(cell));
    case Kind::NotLoaded:
      return fmt::format("no interior cell {} is loaded", cell_form(cell));
    case Kind::NotConnected:
      return fmt::format("{} and {} are not in one connected set of cells", cell_form(cell),
                         cell_form(other));
    case Kind::NoPlace:
      return fmt::format("no place to stand near the {}", end_name(end));
    case Kind::NoRoute:
      return "no walkable route";
    case Kind::TooFar:
      return "too far apart for one region";
    case Kind::Drop:
      return fmt::format("a drop of {:.1f} m, off the ledge at {} to {}", height, ledge_form(from),
                         ledge_form(to));
  }
  return "no walkable route";
}

void write_form(std::string& out, const NoPath& failure) {
  out += "NoPath(";
  out += failure.message();
  out += ")";
}

}  // namespace ostrel::navigation

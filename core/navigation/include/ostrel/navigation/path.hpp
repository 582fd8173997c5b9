#pragma once

// A planned route and the failure of a planning task. A route is a list of waypoints a body
// walks between in straight lines, for each straight leg the positions of the searched places
// it stands for, a corner allowance per waypoint, and how far the last waypoint falls short of
// the goal that was asked for. Distances here are world distances: a position's world point
// adds 192 units per landblock step to its landblock-local origin.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/space.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::navigation {

using primitives::CellId;
using primitives::ObjectId;
using primitives::Position;
using primitives::Vec3;

// Plain, or a waypoint just before a closed door that is to be opened before walking on.
struct WaypointKind {
  enum class Tag : std::uint8_t { Plain = 0, Door = 1 };
  Tag tag = Tag::Plain;
  // The door's object, for Door.
  ObjectId door;

  static constexpr WaypointKind plain() { return {}; }
  static constexpr WaypointKind door_of(ObjectId id) { return {Tag::Door, id}; }
  constexpr bool is_door() const { return tag == Tag::Door; }

  friend constexpr bool operator==(const WaypointKind&, const WaypointKind&) = default;
};

struct Waypoint {
  WaypointKind kind;
  Position position;

  friend constexpr bool operator==(const Waypoint&, const Waypoint&) = default;
};

struct NavPath {
  // The corners of the route, start first.
  std::vector<Waypoint> waypoints;
  // For each pair of consecutive waypoints, the positions the straight leg between them stands
  // for, ending at the leg's far waypoint; one entry fewer than the waypoints.
  std::vector<std::vector<Position>> legs;
  // Per waypoint, how far the follower may cut the corner there (0: not at all).
  std::vector<float> cuts;
  // World distance from the last waypoint to the goal that was asked for.
  float goal_gap = 0.0F;

  // The sum of the world distances between consecutive waypoints; -0 with fewer than two.
  float length() const;
  // The first waypoint's cell, then the cell of every leg position in order, leaving out a
  // repeat of the cell just listed.
  std::vector<CellId> cells() const;
  // Replaces leg i by its positions as waypoints joined by straight steps; the far
  // waypoint's kind moves to the last of them. A leg of fewer than two positions, or an i
  // past the legs, changes nothing.
  void densify_leg(std::size_t i);

  friend bool operator==(const NavPath&, const NavPath&) = default;
};

// A position's world point: the origin plus the landblock's x and y times 192.
Vec3 global(const Position& position);
// The three-dimensional distance between two positions' world points.
float global_distance(const Position& a, const Position& b);

// The end of a route that has no standing place.
enum class End : std::uint8_t { Start, Goal };

// "Start" or "Goal".
const char* end_name(End end);

// Why a planning task found no route.
struct NoPath {
  enum class Kind : std::uint8_t {
    Outdoors,
    NotLoaded,
    NotConnected,
    NoPlace,
    NoRoute,
    TooFar,
    Drop
  };
  Kind kind = Kind::NoRoute;
  // Outdoors, NotLoaded: the cell; NotConnected: the two cells.
  CellId cell;
  CellId other;
  // NoPlace.
  End end = End::Start;
  // Drop: its height and the ledge's two positions.
  float height = 0.0F;
  Position from;
  Position to;

  static NoPath outdoors(CellId cell) { return with(Kind::Outdoors, cell); }
  static NoPath not_loaded(CellId cell) { return with(Kind::NotLoaded, cell); }
  static NoPath not_connected(CellId a, CellId b) {
    NoPath out = with(Kind::NotConnected, a);
    out.other = b;
    return out;
  }
  static NoPath no_place(End end) {
    NoPath out = with(Kind::NoPlace);
    out.end = end;
    return out;
  }
  static NoPath no_route() { return with(Kind::NoRoute); }
  static NoPath too_far() { return with(Kind::TooFar); }
  static NoPath drop(float height, const Position& from, const Position& to) {
    NoPath out = with(Kind::Drop);
    out.height = height;
    out.from = from;
    out.to = to;
    return out;
  }

  // "no walkable route", "no interior cell CellId(0x01D9010A) is loaded", "a drop of 1.2 m,
  // off the ledge at 01D9010A (12.0, 40.5, 6.0) to 01D9010A (12.0, 41.8, 4.8)", …
  std::string message() const;

  friend bool operator==(const NoPath&, const NoPath&) = default;

 private:
  static NoPath with(Kind kind, CellId cell = {}) {
    NoPath out;
    out.kind = kind;
    out.cell = cell;
    return out;
  }
};

void write_form(std::string& out, const NoPath& failure);

}  // namespace ostrel::navigation

#pragma once

// A place in the world: a cell and a frame within the cell's landblock, and the two
// distance measures between places.

#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/ids.hpp>

#include <string>

namespace ostrel::primitives {

struct Position {
  CellId cell;
  Frame frame;

  friend constexpr bool operator==(const Position&, const Position&) = default;
};

// Position { cell: CellId(0x...), frame: Frame { ... } }.
void write_form(std::string& out, const Position& position);

// The distance between the origins, across landblocks (192 units each); the cells' low 16
// bits play no part.
float distance(const Position& a, const Position& b);

// The signed gap between an upright cylinder standing at a's origin (radius ra, height ha)
// and one at b's: negative when they overlap both across and in height.
float cylinder_distance(const Position& a, float radius_a, float height_a, const Position& b,
                        float radius_b, float height_b);

}  // namespace ostrel::primitives

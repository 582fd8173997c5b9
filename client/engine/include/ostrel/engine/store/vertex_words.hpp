#pragma once

// The meanings of the GPU vertex's two extra words (`Vertex::extra`, `Vertex::extra2`). The
// record is shared by every kind of mesh; each producer fills the words its kind uses and
// leaves the others zero:
// - game polygons: `extra` holds the hold bits; `extra2` is 0 until the inside shade is baked
//   into its bits 0-7 (0-255, read as `extra2 & 255` / 255);
// - heads with face detail: `extra` bits 8-15 say how far short of whole a point's border
//   weight is (0-255), and `FACE_MOVES` marks a point of an eye or mouth picture that may move;
// - posed bodies: `extra` holds x and y of where the vertex stood last frame less where it
//   stands now, two half floats (x in the low half), and `extra2`'s low half the z;
// - ground copies over a neighbour's border: `extra` is the ground's cell; `extra2` holds
//   `BLEND_COPY`, `BLEND_FLIP` and in bits 8-15 the copy's share (0-255).

#include <cstdint>

namespace ostrel::engine {

// Hold bits: the picture is held to its edge across (u) or down (v).
inline constexpr std::uint32_t HOLD_U = 1;
inline constexpr std::uint32_t HOLD_V = 2;
// A point of a head's eye or mouth picture that may move.
inline constexpr std::uint32_t FACE_MOVES = 65536;
// A ground vertex copied over a neighbouring block's border, and one whose copy is flipped.
inline constexpr std::uint32_t BLEND_COPY = 65536;
inline constexpr std::uint32_t BLEND_FLIP = 131072;

}  // namespace ostrel::engine

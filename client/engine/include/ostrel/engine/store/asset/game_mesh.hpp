#pragma once

// The game's meshes built with the mesh builder: models (`GfxObj`) and the walls of interior
// cells (`CellStruct`) with their portals cut, and the inside shade of worn models baked into
// the skin's `extra2` word, which the shaders darken by up to `INSIDE_SHADE`.

#include <ostrel/engine/store/asset/mesh.hpp>

#include <ostrel/assets/geometry.hpp>

#include <cstdint>
#include <span>

namespace ostrel::engine {

// Both kinds draw each polygon of three or more corners in list order: its front with
// `pos_surface`, and with sides type 2 its back with `neg_surface`.

// A model's mesh over its own surface list, without the polygons any node of its drawing BSP
// lists as portals.
MeshData gfxobj_mesh(const assets::GfxObj& mesh);

// An interior cell's walls. Portal polygons without texture coordinates are openings and left
// out; a one-sided textured portal (a door or window picture) that faces out of the cell is
// drawn 0.01 units inside it, on vertices of its own; other portals are drawn in place.
MeshData cell_mesh(const assets::CellStruct& cell, std::span<const primitives::DataId> surfaces);

// How much of its sky the cover (every submesh not of a skin surface) hides from each skin
// vertex within `reach` metres: 32 rays over the hemisphere of its normal, the count of those
// that hit written as hits × 255 / 32 into the whole of `extra2`. A skin vertex without cover
// near it is left as it was. True when any vertex got a shade above 0.
bool shade_inside(MeshData& mesh, std::span<const std::uint32_t> skins, float reach);

}  // namespace ostrel::engine

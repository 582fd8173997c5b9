#pragma once

// The geometric judgements of the era comparison: meshes equal in their positions or as
// drawn, the box a mesh or a resting setup occupies, how far apart two boxes are for their
// size, and whether the other era's setup sits on the world's part placements. Coordinates
// compare exactly (a NaN is never equal, 0 and -0 are) except where a tolerance is named.

#include <ostrel/assets/geometry.hpp>
#include <ostrel/dat/container.hpp>
#include <ostrel/primitives/frame.hpp>

#include <optional>
#include <vector>

namespace ostrel::object_identity {

using primitives::DataId;
using primitives::Vec3;

struct Box {
  Vec3 min;
  Vec3 max;

  friend bool operator==(const Box&, const Box&) = default;
};

struct MeshEquality {
  bool positions = false;
  bool as_drawn = false;

  friend bool operator==(const MeshEquality&, const MeshEquality&) = default;
};

// The placement a setup rests in when it names one.
inline constexpr std::uint32_t kRestingPlacement = 101;
inline constexpr std::uint32_t kDefaultPlacement = 0;
// How far a part's origin may move, and the cosine of half the turn its rotation may make,
// for the other era's setup to be put together on the world's placements.
inline constexpr float kRemodelDistance = 0.1F;
inline constexpr float kRemodelCosine = 0.9961947F;
// The smallest extent an axis is measured against, so that flat boxes still compare.
inline constexpr float kBoxFloor = 0.05F;

MeshEquality mesh_equality(const assets::GfxObj& world, const assets::GfxObj& other);

// None for a mesh without vertices.
std::optional<Box> vertex_box(const assets::GfxObj& mesh);

// The largest shift of a corner along an axis, relative to the larger of the two extents
// there (at least `kBoxFloor`).
float box_measure(const Box& a, const Box& b);

// The frames of placement 101, else of placement 0, else none.
const std::vector<primitives::Frame>& resting_frames(const assets::Setup& setup);
// The resting frame of part `index`: the identity frame past the list's end.
primitives::Frame resting_frame(const assets::Setup& setup, std::size_t index);

// The box the setup's parts occupy at rest, in the setup's own space; none when no part
// reads or has vertices.
std::optional<Box> setup_box(const dat::DatFile& file, const assets::Setup& setup);

// The other era's part list when each of its parts rests where the world's part of the same
// index rests, within the named tolerances.
std::optional<std::vector<DataId>> remodel_parts(const assets::Setup& world,
                                                 const assets::Setup& other);

}  // namespace ostrel::object_identity

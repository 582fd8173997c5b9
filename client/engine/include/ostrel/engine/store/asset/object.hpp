#pragma once

// A drawn game object is one mesh (`GfxObj`) or a `Setup` placing several meshes. Meshes may
// carry a degrade table: the coarser meshes drawn with distance and their drawing modes. This
// module reads those records from the data store and answers the object's placed parts, a
// mesh's near mesh and near mode, and its chain of coarser meshes with their switch distances.
// Nothing is reported: unreadable or undecodable records give the fallbacks (the id itself,
// mode 1, an empty chain, no parts).
//
// Threads: any; the store is only read.

#include <ostrel/assets/geometry.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/frame.hpp>

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::engine {

// A point p maps to x·p.x + y·p.y + z·p.z + translation.
struct Affine {
  glm::vec3 x{1.0f, 0.0f, 0.0f};
  glm::vec3 y{0.0f, 1.0f, 0.0f};
  glm::vec3 z{0.0f, 0.0f, 1.0f};
  glm::vec3 translation{0.0f};
  friend bool operator==(const Affine&, const Affine&) = default;
};

// The frame's rotation (normalised; a zero quaternion is the identity) and origin.
Affine frame_affine(const primitives::Frame& frame);
// The same with every axis multiplied by the scale.
Affine object_affine(const primitives::Frame& frame, float scale);

// The record kind each decoded type is read as.
template <class T>
inline constexpr dat::DbType kRecordKind = dat::DbType::None;
template <>
inline constexpr dat::DbType kRecordKind<assets::GfxObj> = dat::DbType::GfxObj;
template <>
inline constexpr dat::DbType kRecordKind<assets::Setup> = dat::DbType::Setup;
template <>
inline constexpr dat::DbType kRecordKind<assets::GfxObjDegradeInfo> = dat::DbType::DegradeInfo;

// The one reader of a typed game record by id: the store's typed read, decoded in the era of
// the container that holds it. Any failure is an absent record.
template <class T>
  requires(kRecordKind<T> != dat::DbType::None)
std::optional<T> decode(const dat::RetailDatStore& store, std::uint32_t id) {
  auto bytes = store.read_typed(kRecordKind<T>, primitives::DataId{id});
  if (!bytes) {
    return std::nullopt;
  }
  auto record =
      T::decode_payload_in(store.era_of(primitives::DataId{id}), primitives::DataId{id}, *bytes);
  if (!record) {
    return std::nullopt;
  }
  return std::move(*record);
}

// One step of a chain: from `distance` metres on, `mesh` is drawn (nothing when not present).
struct DegradeLevel {
  bool present = false;
  std::uint32_t mesh = 0;
  float distance = 0.0f;
  std::uint32_t mode = 1;
  friend bool operator==(const DegradeLevel&, const DegradeLevel&) = default;
};

// One drawn part of an object.
struct Part {
  Affine transform;
  std::uint32_t gfxobj = 0;
  friend bool operator==(const Part&, const Part&) = default;
};

// The mesh drawn close by: the entry of its degrade table chosen at distance 0; the id itself
// without a table; none when that entry's mesh is 0.
std::optional<std::uint32_t> near_mesh(const dat::RetailDatStore& store, std::uint32_t id);
// That entry's mode (1 without a table, and for a negative mode).
std::uint32_t near_mode(const dat::RetailDatStore& store, std::uint32_t id);
// The coarser meshes after the near one, each from 50 metres past the previous entry's ideal
// distance.
std::vector<DegradeLevel> degrade_chain(const dat::RetailDatStore& store, std::uint32_t id);
// A GfxObj as one part; a Setup's parts in its placement 101 (else 0), scaled by its default
// scales, each with its near mesh; parts without a near mesh dropped.
std::vector<Part> object_parts(const dat::RetailDatStore& store, std::uint32_t id);
// The parts of a decoded Setup: a part past its placement's frames keeps the identity (and its
// default scale).
std::vector<Part> setup_parts(const dat::RetailDatStore& store, const assets::Setup& setup);

}  // namespace ostrel::engine

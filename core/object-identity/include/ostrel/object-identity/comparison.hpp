#pragma once

// The comparison of the two eras' portal containers: every record of four kinds that both
// hold gets a verdict on whether the other era's record may stand for the world's, and the
// index's tables of shapes, bodies, hair styles and palettes are filled beside it.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/divine.hpp>
#include <ostrel/object-identity/get.hpp>
#include <ostrel/object-identity/index.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <cstdint>
#include <map>
#include <utility>

namespace ostrel::object_identity {

using primitives::DataId;

enum class Verdict : std::uint8_t {
  Same = 0,
  UsedTogether = 1,
  NearShape = 2,
  SameUse = 3,
  OtherUse = 4,
  NoUse = 5,
  RoughShape = 6,
  Different = 7,
};

// Boxes closer than these measures are near, then rough, in shape.
inline constexpr float kNearShape = 0.25F;
inline constexpr float kRoughShape = 1.0F;

// (record kind, id) to the record's verdict; writing a key again replaces its verdict.
using VerdictMap = std::map<std::pair<dat::DbType, std::uint32_t>, Verdict>;

// The ids of every verdict but `Different`, of all kinds together.
IdSet kept_ids(const VerdictMap& verdicts);

// The pass's verdicts beside the index they give.
struct Comparison {
  VerdictMap verdicts;
  ObjectIdentity index;
};

Paced<Comparison> compare(const dat::DatFile& world, const dat::DatFile& other, Pace& pace);

// The index without its rooms, worked out from the world's container (without its overlay
// and client layers) and the other era's.
Paced<ObjectIdentity> build(const dat::DatFile& world, const dat::DatFile& other, Pace& pace);

}  // namespace ostrel::object_identity

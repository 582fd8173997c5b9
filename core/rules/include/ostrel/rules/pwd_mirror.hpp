#pragma once

// Which quality of an object feeds which field of its public description, and writing the
// new value there, so that the description keeps in step with the qualities.

#include <ostrel/protocol/public_description.hpp>

#include <cstdint>
#include <variant>

namespace ostrel::rules {

enum class QualityKind : std::uint8_t { Int = 0, DataId = 1, InstanceId = 2, Bool = 3 };

// A changed quality's kind and value.
struct MirrorValue {
  QualityKind kind = QualityKind::Int;
  std::uint32_t number = 0;
  bool flag = false;
};

// Tag 0 to 29 of the description field; kNoMirrorField for a quality without one.
inline constexpr std::uint8_t kNoMirrorField = 255;

// A tag of 29 carries a bitfield bit and whether the quality sets it when false.
struct MirrorField {
  std::uint8_t tag = kNoMirrorField;
  std::uint32_t bit = 0;
  bool inverted = false;
  friend constexpr bool operator==(MirrorField, MirrorField) = default;
};

MirrorField pwd_mirror_field(QualityKind kind, std::uint32_t property);

// Whether the value was written: its kind must be the one the tag expects.
bool apply_pwd_field(protocol::PublicWeenieDesc& description, MirrorField field,
                     const MirrorValue& value);

}  // namespace ostrel::rules

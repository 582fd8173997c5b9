#pragma once

// The 32-bit ids of server objects, data records and cells, and the 16-bit landblock id.
// Each is a plain number with equality, order and hashing by value, kept as its own type so
// that an object id can never be passed where a cell id is wanted.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ostrel::primitives {

// A server object (a weenie).
struct ObjectId {
  std::uint32_t value = 0;

  friend constexpr auto operator<=>(const ObjectId&, const ObjectId&) = default;
};

// A record of the game's data files.
struct DataId {
  std::uint32_t value = 0;

  friend constexpr auto operator<=>(const DataId&, const DataId&) = default;
};

// A landblock: x index in the high byte, y index in the low byte.
struct LandblockId {
  std::uint16_t value = 0;

  constexpr std::uint8_t x() const { return static_cast<std::uint8_t>(value >> 8); }
  constexpr std::uint8_t y() const { return static_cast<std::uint8_t>(value & 0xFF); }

  friend constexpr auto operator<=>(const LandblockId&, const LandblockId&) = default;
};

// A cell: the landblock in the top 16 bits, the cell within the landblock in the low 16.
struct CellId {
  std::uint32_t value = 0;

  constexpr LandblockId landblock() const {
    return LandblockId{static_cast<std::uint16_t>(value >> 16)};
  }
  constexpr std::uint16_t cell_index() const { return static_cast<std::uint16_t>(value); }

  friend constexpr auto operator<=>(const CellId&, const CellId&) = default;
};

// A landblock is a square of this many world units.
inline constexpr float kLandblockSize = 192.0F;

// Diagnostic forms: ObjectId(0x50000001), DataId(0x00001234), CellId(0xA9B40022),
// LandblockId(0x7F7F).
void write_form(std::string& out, ObjectId id);
void write_form(std::string& out, DataId id);
void write_form(std::string& out, CellId id);
void write_form(std::string& out, LandblockId id);

// Display forms: "0x" and eight upper-case hex digits.
std::string display(DataId id);
std::string display(CellId id);

}  // namespace ostrel::primitives

template <>
struct std::hash<ostrel::primitives::ObjectId> {
  std::size_t operator()(ostrel::primitives::ObjectId id) const noexcept {
    return std::hash<std::uint32_t>{}(id.value);
  }
};
template <>
struct std::hash<ostrel::primitives::DataId> {
  std::size_t operator()(ostrel::primitives::DataId id) const noexcept {
    return std::hash<std::uint32_t>{}(id.value);
  }
};
template <>
struct std::hash<ostrel::primitives::CellId> {
  std::size_t operator()(ostrel::primitives::CellId id) const noexcept {
    return std::hash<std::uint32_t>{}(id.value);
  }
};
template <>
struct std::hash<ostrel::primitives::LandblockId> {
  std::size_t operator()(ostrel::primitives::LandblockId id) const noexcept {
    return std::hash<std::uint16_t>{}(id.value);
  }
};

#pragma once

// The served game's lookup tables: enum mappers (numbers to names), data-id mappers (numbers
// to data ids and names) with the two-level lookup through them, quality filters and the
// object hierarchy.

#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/error.hpp>
#include <ostrel/dat/cursor.hpp>
#include <ostrel/primitives/asset.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::assets {

struct EnumMapper : Decode<EnumMapper> {
  DataId id;
  // Stored, not followed.
  DataId base_emp_did;
  std::vector<std::pair<std::uint32_t, std::string>> id_to_string;

  static AssetResult<EnumMapper> decode(dat::Cursor& cursor);
  friend bool operator==(const EnumMapper&, const EnumMapper&) = default;
};

struct DidMapper : Decode<DidMapper> {
  DataId id;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> enum_to_id;
  std::vector<std::pair<std::uint32_t, std::string>> enum_to_name;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> enum_to_id_internal;
  std::vector<std::pair<std::uint32_t, std::string>> enum_to_name_internal;

  static AssetResult<DidMapper> read(dat::Cursor& cursor);
  static AssetResult<DidMapper> decode(dat::Cursor& cursor) { return read(cursor); }
  friend bool operator==(const DidMapper&, const DidMapper&) = default;
};

// Stored exactly as a data-id mapper.
struct DualDidMapper {
  DidMapper mapper;

  static AssetResult<DualDidMapper> decode(dat::Cursor& cursor);
  static AssetResult<DualDidMapper> decode_classic(dat::Cursor& cursor) { return decode(cursor); }
  // The entry points of `Decode`, with the inner mapper's id checked.
  static AssetResult<DualDidMapper> decode_payload(DataId id,
                                                   std::span<const std::uint8_t> payload);
  static AssetResult<DualDidMapper> decode_payload_in(ContainerEra era, DataId id,
                                                      std::span<const std::uint8_t> payload);
  friend bool operator==(const DualDidMapper&, const DualDidMapper&) = default;
};

struct QualityFilter : Decode<QualityFilter> {
  DataId id;
  // One list per property kind; list 0 holds the integer property ids.
  std::array<std::vector<std::uint32_t>, 8> property_lists;
  // List 1 holds the vital ids.
  std::array<std::vector<std::uint32_t>, 3> attribute_lists;

  static AssetResult<QualityFilter> decode(dat::Cursor& cursor);
  // The classic filter has no list 1 of properties; it stays empty.
  static AssetResult<QualityFilter> decode_classic(dat::Cursor& cursor);

  bool allows_int(std::uint32_t property) const;
  bool allows_attribute_2nd(std::uint32_t vital) const;

  friend bool operator==(const QualityFilter&, const QualityFilter&) = default;
};

// Three u32 counts, then the three lists.
AssetResult<std::array<std::vector<std::uint32_t>, 3>> read_quality_attribute_lists(
    dat::Cursor& cursor);

struct HierarchyNode {
  std::string name;
  std::uint32_t id = 0;
  // Indexes into `ObjectHierarchy::nodes`.
  std::vector<std::uint32_t> children;
  friend bool operator==(const HierarchyNode&, const HierarchyNode&) = default;
};

struct ObjectHierarchy : Decode<ObjectHierarchy> {
  DataId id;
  // Depth-first, the root first.
  std::vector<HierarchyNode> nodes;

  static AssetResult<ObjectHierarchy> decode(dat::Cursor& cursor);
  friend bool operator==(const ObjectHierarchy&, const ObjectHierarchy&) = default;
};

// The data id the game's two-level mapping gives a pair of enumeration values: the mapper
// 0x25000000 names a second mapper for `outer`, which maps `inner`. Any failure along the
// way, and a mapped id of 0, give none.
std::optional<DataId> did_by_enum(const primitives::AssetSource& source, std::uint32_t outer,
                                  std::uint32_t inner);

void write_form(std::string& out, const EnumMapper& value);
void write_form(std::string& out, const DidMapper& value);
void write_form(std::string& out, const DualDidMapper& value);
void write_form(std::string& out, const QualityFilter& value);
void write_form(std::string& out, const HierarchyNode& value);
void write_form(std::string& out, const ObjectHierarchy& value);

}  // namespace ostrel::assets

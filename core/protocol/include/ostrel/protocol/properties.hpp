#pragma once

// The generic property archive: typed values keyed by property names, in collections that
// may nest. Every property name has one fixed value kind, given by the built-in property-type
// table; a value travels in the form of its name's kind, and a name the table does not know
// can be neither read nor written. Nothing in the archive is aligned.

#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::protocol {

// Value kinds, numbered as the property-type table numbers them.
enum class PropertyKind : std::uint8_t {
  Invalid = 0,
  Bool = 1,
  Integer = 2,
  LongInteger = 3,
  Float = 4,
  Vector = 5,
  Color = 6,
  String = 7,
  StringInfo = 8,
  Enum = 9,
  DataFile = 10,
  Waveform = 11,
  InstanceId = 12,
  Position = 13,
  TimeStamp = 14,
  Bitfield32 = 15,
  Bitfield64 = 16,
  Array = 17,
  Struct = 18,
  StringToken = 19,
  PropertyName = 20,
  TriState = 21,
  Unknown22 = 22,
};

std::string_view kind_name(PropertyKind kind);

struct PropertyTypeRow {
  std::uint32_t name = 0;
  std::uint8_t kind = 0;
};

// 383 rows sorted by name: 274 names from 0x1 to 0x133 and 109 from 0x10000001 to
// 0x1000008F.
extern const std::array<PropertyTypeRow, 383> kPropertyTypeTable;

inline constexpr std::uint8_t kUnknownPropertyType = 255;

// The kind of a property name, or 255 when the table does not know the name.
std::uint8_t property_type(std::uint32_t name);

// Properties and collections nest at most this deep below the archive's own collection;
// the limit keeps a forged archive from recursing without end.
inline constexpr unsigned kMaxPropertyDepth = 16;

// A text by string-table reference, or carried literally (over = 1) as UTF-16 on the wire.
struct StringInfo {
  std::uint8_t over = 0;
  std::optional<std::string> literal;
  std::uint32_t string_id = 0;
  std::uint32_t table_id = 0;
  std::optional<std::array<std::string, 3>> adder;
  std::uint8_t variables_bucket_index = 0;

  static Result<StringInfo> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const StringInfo&) const = default;
};

struct BaseProperty;
struct BasePropertyValue;

// A collection: bucket_index (the hash table's size class, 0 to 22, kept as received), a
// compressed count, then (u32 key, property) entries in wire order.
struct PropertyCollection {
  std::uint8_t bucket_index = 0;
  std::vector<std::pair<std::uint32_t, BaseProperty>> entries;

  // `depth` counts the Struct and Array levels above; the archive's collection is 0.
  static Result<PropertyCollection> read_at(Reader& reader, unsigned depth);
  static Result<PropertyCollection> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  // The value of the first entry whose property carries `name` (the property's own name,
  // not the entry's key); null when none matches or the match has no value.
  const BasePropertyValue* get(std::uint32_t name) const;

  bool operator==(const PropertyCollection&) const;
};

// One typed value. `kind` names the variant; `payload` holds the matching alternative:
// i32 (Integer), bool (Bool), i64 (LongInteger), f32 (Float), Vec3 (Vector), u32 (Color,
// Enum, DataFile, Waveform, InstanceId, Bitfield32, PropertyName), u64 (Bitfield64), u8
// (TriState, any value), string (String, StringToken), StringInfo, a list of properties
// (Array) or a collection (Struct). A default value is an Integer 0: the payload's first
// alternative, so that no initializer here instantiates the alternatives that hold
// properties while BaseProperty is still incomplete.
struct BasePropertyValue {
  using Payload = std::variant<std::int32_t, bool, std::int64_t, float, Vec3, std::uint32_t,
                               std::uint64_t, std::uint8_t, std::string, StringInfo,
                               std::vector<BaseProperty>, PropertyCollection>;

  PropertyKind kind = PropertyKind::Integer;
  Payload payload;

  // Whether the payload holds the alternative that `kind` travels as.
  bool consistent() const;

  bool operator==(const BasePropertyValue&) const;
};

// A named property; name 0 is an empty slot, four zero bytes on the wire.
struct BaseProperty {
  std::uint32_t name = 0;
  std::optional<BasePropertyValue> value;

  static Result<BaseProperty> read_at(Reader& reader, unsigned depth);
  static Result<BaseProperty> read(Reader& reader) { return read_at(reader, 0); }
  Result<void> write(Writer& writer) const;

  bool operator==(const BaseProperty&) const = default;
};

// The archive: a u32 header whose bits 0 to 29 are the version (bit 30 is ignored, bit 31
// marks a multi-token form that is not supported), then the collection at depth 0.
struct PackObjPropertyCollection {
  std::uint32_t version = 0;
  PropertyCollection properties;

  static Result<PackObjPropertyCollection> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PackObjPropertyCollection&) const = default;
};

void write_form(std::string& out, PropertyKind kind);
void write_form(std::string& out, const StringInfo& value);
void write_form(std::string& out, const PropertyCollection& value);
void write_form(std::string& out, const BasePropertyValue& value);
void write_form(std::string& out, const BaseProperty& value);
void write_form(std::string& out, const PackObjPropertyCollection& value);

}  // namespace ostrel::protocol

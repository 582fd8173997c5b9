#pragma once

// Three records of the served game's interface data: the master property record (interface
// properties with their types, defaults and limits), the action map (input actions per input
// map with their bindings and conflicts) and the data files' key map.

#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/error.hpp>
#include <ostrel/dat/archive.hpp>
#include <ostrel/dat/cursor.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/space.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::assets {

struct BaseProperty;

struct StringInfo {
  std::uint8_t override_flag = 0;
  std::optional<std::string> literal;
  std::optional<std::uint32_t> string_id;
  std::optional<DataId> table_id;
  std::uint8_t is_adder = 0;
  std::optional<std::array<std::string, 3>> adder;
  std::vector<std::pair<std::uint32_t, StringInfo>> variables;
  friend bool operator==(const StringInfo&, const StringInfo&) = default;
};

// One property value. The alternative's index is its kind; several kinds share a C++ type,
// so build and read them by index.
struct PropertyValue {
  enum class Kind : std::uint8_t {
    Bool,
    Integer,
    LongInteger,
    Float,
    Vector,
    Color,
    String,
    StringInfo,
    Enum,
    DataFile,
    Waveform,
    InstanceId,
    Position,
    TimeStamp,
    Bitfield32,
    Bitfield64,
    Array,
    Struct,
    StringToken,
    PropertyName,
    TriState,
  };

  using Value =
      std::variant<bool, std::int32_t, std::uint64_t, float, primitives::Vec3, std::uint32_t,
                   std::string, StringInfo, std::uint32_t, DataId, DataId, std::uint32_t,
                   primitives::Position, std::uint64_t, std::uint32_t, std::uint64_t,
                   std::vector<BaseProperty>, std::vector<std::pair<std::uint32_t, BaseProperty>>,
                   std::string, std::uint32_t, std::uint8_t>;

  Value value;

  // Defined below BaseProperty, which the list alternatives need complete.
  template <Kind K, class T>
  static PropertyValue of(T&& v);
  Kind kind() const { return static_cast<Kind>(value.index()); }

  friend bool operator==(const PropertyValue&, const PropertyValue&);
};

struct BaseProperty {
  std::uint32_t id = 0;
  PropertyValue value;
  friend bool operator==(const BaseProperty&, const BaseProperty&);
};

template <PropertyValue::Kind K, class T>
PropertyValue PropertyValue::of(T&& v) {
  return PropertyValue{Value(std::in_place_index<static_cast<std::size_t>(K)>, std::forward<T>(v))};
}

struct PropertyDesc {
  std::uint32_t name = 0;
  std::uint32_t property_type = 0;
  std::uint32_t group = 0;
  std::uint32_t provider = 0;
  std::uint32_t data = 0;
  std::uint32_t patch_flags = 0;
  std::optional<PropertyValue> default_value;
  std::optional<PropertyValue> min;
  std::optional<PropertyValue> max;
  float prediction_timeout = 0.0F;
  std::uint8_t inheritance_type = 0;
  std::uint8_t dat_file_type = 0;
  std::uint8_t propagation_type = 0;
  std::uint8_t caching_type = 0;
  std::array<std::uint8_t, 8> flags{};
  std::vector<std::uint32_t> available_properties;
  friend bool operator==(const PropertyDesc&, const PropertyDesc&) = default;
};

struct MasterProperty : Decode<MasterProperty> {
  DataId id;
  std::uint32_t unk0 = 0;
  std::uint32_t unk1 = 0;
  std::vector<std::pair<std::uint32_t, std::string>> enum_names;
  std::vector<std::pair<std::uint32_t, PropertyDesc>> properties;

  static AssetResult<MasterProperty> decode(dat::Cursor& cursor);
  friend bool operator==(const MasterProperty&, const MasterProperty&) = default;
};

struct UserBindingValue {
  std::uint32_t action_class = 0;
  std::uint32_t action_name_strid = 0;
  std::uint32_t description_strid = 0;
  friend bool operator==(const UserBindingValue&, const UserBindingValue&) = default;
};

struct ActionMapValue {
  std::uint32_t magic = 0;
  std::uint8_t unused_bool = 0;
  std::uint32_t toggle_type = 0;
  std::vector<std::uint32_t> scratch_list;
  UserBindingValue binding;
  friend bool operator==(const ActionMapValue&, const ActionMapValue&) = default;
};

using ActionList = std::vector<std::pair<std::uint32_t, ActionMapValue>>;

struct ActionMap : Decode<ActionMap> {
  DataId id;
  std::vector<std::pair<std::uint32_t, ActionList>> input_maps;
  DataId string_table;
  std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::vector<std::uint32_t>>>>
      conflicting_maps;
  std::uint8_t conflict_bucket_index = 0;

  static AssetResult<ActionMap> decode(dat::Cursor& cursor);
  friend bool operator==(const ActionMap&, const ActionMap&) = default;
};

struct ControlBinding {
  std::uint32_t key = 0;
  std::uint32_t metamode = 0;
  std::uint32_t activation = 0;
  std::uint32_t action = 0;
  friend bool operator==(const ControlBinding&, const ControlBinding&) = default;
};

// The data files' key map.
struct MasterInputMap : Decode<MasterInputMap> {
  DataId id;
  std::string name;
  std::array<std::uint8_t, 16> map_guid{};
  std::vector<std::pair<std::uint8_t, std::array<std::uint8_t, 16>>> devices;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> meta_keys;
  std::vector<std::pair<std::uint32_t, std::vector<ControlBinding>>> input_maps;

  static AssetResult<MasterInputMap> decode(dat::Cursor& cursor);
  friend bool operator==(const MasterInputMap&, const MasterInputMap&) = default;
};

namespace ui {

// A hash table with u32 keys: the intrusive table header, then each key and its value read
// by `read`. Gives the bucket-size index and the entries in file order.
template <class Reader>
auto hash_table(dat::Cursor& cursor, Reader&& read) -> AssetResult<std::pair<
    std::uint8_t, std::vector<std::pair<std::uint32_t, typename std::invoke_result_t<
                                                           Reader&, dat::Cursor&>::value_type>>>> {
  using T = typename std::invoke_result_t<Reader&, dat::Cursor&>::value_type;
  auto header = dat::archive::intrusive_hash_table_header(cursor);
  if (!header) {
    return std::unexpected(AssetError(header.error()));
  }
  std::vector<std::pair<std::uint32_t, T>> entries;
  for (std::uint32_t i = 0; i < header->count; ++i) {
    auto key = cursor.u32();
    if (!key) {
      return std::unexpected(AssetError(key.error()));
    }
    auto value = read(cursor);
    if (!value) {
      return std::unexpected(AssetError(value.error()));
    }
    entries.emplace_back(*key, std::move(*value));
  }
  return std::pair{header->bucket_size_index.value_or(0), std::move(entries)};
}

}  // namespace ui

void write_form(std::string& out, const StringInfo& value);
void write_form(std::string& out, const PropertyValue& value);
void write_form(std::string& out, const BaseProperty& value);
void write_form(std::string& out, const PropertyDesc& value);
void write_form(std::string& out, const MasterProperty& value);
void write_form(std::string& out, const UserBindingValue& value);
void write_form(std::string& out, const ActionMapValue& value);
void write_form(std::string& out, const ActionMap& value);
void write_form(std::string& out, const ControlBinding& value);
void write_form(std::string& out, const MasterInputMap& value);

}  // namespace ostrel::assets

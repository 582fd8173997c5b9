#include <ostrel/assets/interface_tables.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

bool operator==(const PropertyValue& a, const PropertyValue& b) {
  return a.value == b.value;
}
bool operator==(const BaseProperty& a, const BaseProperty& b) {
  return a.id == b.id && a.value == b.value;
}

namespace {

using Kind = PropertyValue::Kind;

AssetResult<std::uint32_t> read_u32(dat::Cursor& cursor) {
  TRY(auto value, cursor.u32());
  return value;
}

AssetResult<std::vector<std::uint32_t>> read_u32_list(dat::Cursor& cursor) {
  TRY(auto count, cursor.u32());
  return detail::read_list(cursor, count, read_u32);
}

AssetResult<std::optional<PropertyValue>> read_optional_value(dat::Cursor& cursor,
                                                              std::uint32_t type) {
  TRY(auto present, cursor.u8());
  if (present == 0) {
    return std::optional<PropertyValue>{};
  }
  switch (type) {
    case 1: {
      TRY(auto v, cursor.u8());
      return PropertyValue::of<Kind::Bool>(v != 0);
    }
    case 2: {
      TRY(auto v, cursor.i32());
      return PropertyValue::of<Kind::Integer>(v);
    }
    case 4: {
      TRY(auto v, cursor.f32());
      return PropertyValue::of<Kind::Float>(v);
    }
    case 5: {
      TRY(auto v, cursor.vec3());
      return PropertyValue::of<Kind::Vector>(v);
    }
    case 6: {
      TRY(auto v, cursor.u32());
      return PropertyValue::of<Kind::Color>(v);
    }
    case 9: {
      TRY(auto v, cursor.u32());
      return PropertyValue::of<Kind::Enum>(v);
    }
    case 10: {
      TRY(auto v, cursor.data_id());
      return PropertyValue::of<Kind::DataFile>(v);
    }
    default:
      // The other kinds' stored forms are not known; reading on would misplace every
      // field after this one.
      return std::unexpected(AssetError::unsupported("MasterProperty default/min/max type", type));
  }
}

AssetResult<PropertyDesc> read_property_desc(dat::Cursor& cursor) {
  PropertyDesc desc;
  TRY(desc.name, cursor.u32());
  TRY(desc.property_type, cursor.u32());
  TRY(desc.group, cursor.u32());
  TRY(desc.provider, cursor.u32());
  TRY(desc.data, cursor.u32());
  TRY(desc.patch_flags, cursor.u32());
  TRY(desc.default_value, read_optional_value(cursor, desc.property_type));
  TRY(desc.min, read_optional_value(cursor, desc.property_type));
  TRY(desc.max, read_optional_value(cursor, desc.property_type));
  TRY(desc.prediction_timeout, cursor.f32());
  TRY(desc.inheritance_type, cursor.u8());
  TRY(desc.dat_file_type, cursor.u8());
  TRY(desc.propagation_type, cursor.u8());
  TRY(desc.caching_type, cursor.u8());
  TRY(auto flags, cursor.bytes(desc.flags.size()));
  std::copy(flags.begin(), flags.end(), desc.flags.begin());
  TRY(auto available, ui::hash_table(cursor, read_u32));
  for (const auto& entry : available.second) {
    desc.available_properties.push_back(entry.first);
  }
  return desc;
}

// An intrusive hash list header whose element count the bucket count can carry.
AssetResult<std::uint32_t> hash_list_count(dat::Cursor& cursor) {
  TRY(auto header, dat::archive::intrusive_hash_list_header(cursor));
  if (std::uint64_t{header.count} > 2 * std::uint64_t{header.buckets}) {
    return std::unexpected(AssetError::unsupported(
        "intrusive hash list: elements past twice its bucket count", header.count));
  }
  return header.count;
}

AssetResult<ActionMapValue> read_action(dat::Cursor& cursor) {
  ActionMapValue action;
  TRY(action.magic, cursor.u32());
  TRY(action.unused_bool, cursor.u8());
  // Straight after the byte, no padding.
  TRY(action.toggle_type, cursor.u32());
  TRY(action.scratch_list, read_u32_list(cursor));
  TRY(action.binding.action_class, cursor.u32());
  TRY(action.binding.action_name_strid, cursor.u32());
  TRY(action.binding.description_strid, cursor.u32());
  return action;
}

template <std::size_t N>
AssetResult<std::array<std::uint8_t, N>> read_array(dat::Cursor& cursor) {
  TRY(auto bytes, cursor.bytes(N));
  std::array<std::uint8_t, N> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

}  // namespace

AssetResult<MasterProperty> MasterProperty::decode(dat::Cursor& cursor) {
  MasterProperty record;
  TRY(record.id, cursor.data_id());
  TRY(record.unk0, cursor.u32());
  TRY(record.unk1, cursor.u32());
  TRY(auto names, ui::hash_table(cursor, [](dat::Cursor& c) -> AssetResult<std::string> {
        TRY(auto text, c.archive_string());
        return text;
      }));
  record.enum_names = std::move(names.second);
  TRY(auto properties, ui::hash_table(cursor, read_property_desc));
  record.properties = std::move(properties.second);
  return record;
}

AssetResult<ActionMap> ActionMap::decode(dat::Cursor& cursor) {
  ActionMap map;
  TRY(map.id, cursor.data_id());
  TRY(auto map_count, hash_list_count(cursor));
  for (std::uint32_t i = 0; i < map_count; ++i) {
    TRY(auto input_map, cursor.u32());
    TRY(auto action_count, hash_list_count(cursor));
    ActionList actions;
    for (std::uint32_t k = 0; k < action_count; ++k) {
      TRY(auto action_id, cursor.u32());
      TRY(auto action, read_action(cursor));
      actions.emplace_back(action_id, std::move(action));
    }
    map.input_maps.emplace_back(input_map, std::move(actions));
  }
  TRY(map.string_table, cursor.data_id());
  TRY(auto header, dat::archive::intrusive_hash_table_header(cursor));
  map.conflict_bucket_index = header.bucket_size_index.value_or(0);
  for (std::uint32_t i = 0; i < header.count; ++i) {
    TRY(auto key, cursor.u32());
    TRY(auto first, cursor.u32());
    TRY(auto list, read_u32_list(cursor));
    map.conflicting_maps.emplace_back(key, std::pair{first, std::move(list)});
  }
  return map;
}

AssetResult<MasterInputMap> MasterInputMap::decode(dat::Cursor& cursor) {
  MasterInputMap map;
  TRY(map.id, cursor.data_id());
  TRY(map.name, cursor.archive_string());
  TRY(map.map_guid, read_array<16>(cursor));
  TRY(auto devices, cursor.u32());
  for (std::uint32_t i = 0; i < devices; ++i) {
    TRY(auto kind, cursor.u8());
    TRY(auto guid, read_array<16>(cursor));
    map.devices.emplace_back(kind, guid);
  }
  TRY(auto meta_keys, cursor.u32());
  for (std::uint32_t i = 0; i < meta_keys; ++i) {
    TRY(auto first, cursor.u32());
    TRY(auto second, cursor.u32());
    map.meta_keys.emplace_back(first, second);
  }
  TRY(auto maps, cursor.u32());
  for (std::uint32_t i = 0; i < maps; ++i) {
    TRY(auto input_map, cursor.u32());
    TRY(auto count, cursor.u32());
    TRY(auto bindings,
        detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<ControlBinding> {
          ControlBinding binding;
          TRY(binding.key, c.u32());
          TRY(binding.metamode, c.u32());
          TRY(binding.activation, c.u32());
          TRY(binding.action, c.u32());
          return binding;
        }));
    map.input_maps.emplace_back(input_map, std::move(bindings));
  }
  return map;
}

void write_form(std::string& out, const StringInfo& value) {
  RecordForm(out, "StringInfo")
      .field("override_flag", value.override_flag)
      .field("literal", value.literal)
      .field("string_id", value.string_id)
      .field("table_id", value.table_id)
      .field("is_adder", value.is_adder)
      .field("adder", value.adder)
      .field("variables", value.variables)
      .end();
}

void write_form(std::string& out, const PropertyValue& value) {
  static constexpr std::array<std::string_view, std::variant_size_v<PropertyValue::Value>> kNames{
      "Bool",        "Integer",      "LongInteger", "Float",      "Vector",   "Color",
      "String",      "StringInfo",   "Enum",        "DataFile",   "Waveform", "InstanceId",
      "Position",    "TimeStamp",    "Bitfield32",  "Bitfield64", "Array",    "Struct",
      "StringToken", "PropertyName", "TriState"};
  std::visit(
      [&](const auto& inner) {
        using primitives::write_form;
        primitives::write_wrapped(out, kNames[value.value.index()], inner);
      },
      value.value);
}

void write_form(std::string& out, const BaseProperty& value) {
  RecordForm(out, "BaseProperty").field("id", value.id).field("value", value.value).end();
}

void write_form(std::string& out, const PropertyDesc& value) {
  RecordForm(out, "PropertyDesc")
      .field("name", value.name)
      .field("property_type", value.property_type)
      .field("group", value.group)
      .field("provider", value.provider)
      .field("data", value.data)
      .field("patch_flags", value.patch_flags)
      .field("default", value.default_value)
      .field("min", value.min)
      .field("max", value.max)
      .field("prediction_timeout", value.prediction_timeout)
      .field("inheritance_type", value.inheritance_type)
      .field("dat_file_type", value.dat_file_type)
      .field("propagation_type", value.propagation_type)
      .field("caching_type", value.caching_type)
      .field("flags", value.flags)
      .field("available_properties", value.available_properties)
      .end();
}

void write_form(std::string& out, const MasterProperty& value) {
  RecordForm(out, "MasterProperty")
      .field("id", value.id)
      .field("unk0", value.unk0)
      .field("unk1", value.unk1)
      .field("enum_names", value.enum_names)
      .field("properties", value.properties)
      .end();
}

void write_form(std::string& out, const UserBindingValue& value) {
  RecordForm(out, "UserBindingValue")
      .field("action_class", value.action_class)
      .field("action_name_strid", value.action_name_strid)
      .field("description_strid", value.description_strid)
      .end();
}

void write_form(std::string& out, const ActionMapValue& value) {
  RecordForm(out, "ActionMapValue")
      .field("magic", value.magic)
      .field("unused_bool", value.unused_bool)
      .field("toggle_type", value.toggle_type)
      .field("scratch_list", value.scratch_list)
      .field("binding", value.binding)
      .end();
}

void write_form(std::string& out, const ActionMap& value) {
  RecordForm(out, "ActionMap")
      .field("id", value.id)
      .field("input_maps", value.input_maps)
      .field("string_table", value.string_table)
      .field("conflicting_maps", value.conflicting_maps)
      .field("conflict_bucket_index", value.conflict_bucket_index)
      .end();
}

void write_form(std::string& out, const ControlBinding& value) {
  RecordForm(out, "ControlBinding")
      .field("key", value.key)
      .field("metamode", value.metamode)
      .field("activation", value.activation)
      .field("action", value.action)
      .end();
}

void write_form(std::string& out, const MasterInputMap& value) {
  RecordForm(out, "MasterInputMap")
      .field("id", value.id)
      .field("name", value.name)
      .field("map_guid", value.map_guid)
      .field("devices", value.devices)
      .field("meta_keys", value.meta_keys)
      .field("input_maps", value.input_maps)
      .end();
}

}  // namespace ostrel::assets

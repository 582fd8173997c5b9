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
  auto value = OSTREL_TRY(cursor.u32());
  return value;
}

AssetResult<std::vector<std::uint32_t>> read_u32_list(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.u32());
  return detail::read_list(cursor, count, read_u32);
}

AssetResult<std::optional<PropertyValue>> read_optional_value(dat::Cursor& cursor,
                                                              std::uint32_t type) {
  auto present = OSTREL_TRY(cursor.u8());
  if (present == 0) {
    return std::optional<PropertyValue>{};
  }
  switch (type) {
    case 1: {
      auto v = OSTREL_TRY(cursor.u8());
      return PropertyValue::of<Kind::Bool>(v != 0);
    }
    case 2: {
      auto v = OSTREL_TRY(cursor.i32());
      return PropertyValue::of<Kind::Integer>(v);
    }
    case 4: {
      auto v = OSTREL_TRY(cursor.f32());
      return PropertyValue::of<Kind::Float>(v);
    }
    case 5: {
      auto v = OSTREL_TRY(cursor.vec3());
      return PropertyValue::of<Kind::Vector>(v);
    }
    case 6: {
      auto v = OSTREL_TRY(cursor.u32());
      return PropertyValue::of<Kind::Color>(v);
    }
    case 9: {
      auto v = OSTREL_TRY(cursor.u32());
      return PropertyValue::of<Kind::Enum>(v);
    }
    case 10: {
      auto v = OSTREL_TRY(cursor.data_id());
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
  desc.name = OSTREL_TRY(cursor.u32());
  desc.property_type = OSTREL_TRY(cursor.u32());
  desc.group = OSTREL_TRY(cursor.u32());
  desc.provider = OSTREL_TRY(cursor.u32());
  desc.data = OSTREL_TRY(cursor.u32());
  desc.patch_flags = OSTREL_TRY(cursor.u32());
  desc.default_value = OSTREL_TRY(read_optional_value(cursor, desc.property_type));
  desc.min = OSTREL_TRY(read_optional_value(cursor, desc.property_type));
  desc.max = OSTREL_TRY(read_optional_value(cursor, desc.property_type));
  desc.prediction_timeout = OSTREL_TRY(cursor.f32());
  desc.inheritance_type = OSTREL_TRY(cursor.u8());
  desc.dat_file_type = OSTREL_TRY(cursor.u8());
  desc.propagation_type = OSTREL_TRY(cursor.u8());
  desc.caching_type = OSTREL_TRY(cursor.u8());
  auto flags = OSTREL_TRY(cursor.bytes(desc.flags.size()));
  std::copy(flags.begin(), flags.end(), desc.flags.begin());
  auto available = OSTREL_TRY(ui::hash_table(cursor, read_u32));
  for (const auto& entry : available.second) {
    desc.available_properties.push_back(entry.first);
  }
  return desc;
}

// An intrusive hash list header whose element count the bucket count can carry.
AssetResult<std::uint32_t> hash_list_count(dat::Cursor& cursor) {
  auto header = OSTREL_TRY(dat::archive::intrusive_hash_list_header(cursor));
  if (std::uint64_t{header.count} > 2 * std::uint64_t{header.buckets}) {
    return std::unexpected(AssetError::unsupported(
        "intrusive hash list: elements past twice its bucket count", header.count));
  }
  return header.count;
}

AssetResult<ActionMapValue> read_action(dat::Cursor& cursor) {
  ActionMapValue action;
  action.magic = OSTREL_TRY(cursor.u32());
  action.unused_bool = OSTREL_TRY(cursor.u8());
  // Straight after the byte, no padding.
  action.toggle_type = OSTREL_TRY(cursor.u32());
  action.scratch_list = OSTREL_TRY(read_u32_list(cursor));
  action.binding.action_class = OSTREL_TRY(cursor.u32());
  action.binding.action_name_strid = OSTREL_TRY(cursor.u32());
  action.binding.description_strid = OSTREL_TRY(cursor.u32());
  return action;
}

template <std::size_t N>
AssetResult<std::array<std::uint8_t, N>> read_array(dat::Cursor& cursor) {
  auto bytes = OSTREL_TRY(cursor.bytes(N));
  std::array<std::uint8_t, N> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

}  // namespace

AssetResult<MasterProperty> MasterProperty::decode(dat::Cursor& cursor) {
  MasterProperty record;
  record.id = OSTREL_TRY(cursor.data_id());
  record.unk0 = OSTREL_TRY(cursor.u32());
  record.unk1 = OSTREL_TRY(cursor.u32());
  auto names = OSTREL_TRY(ui::hash_table(cursor, [](dat::Cursor& c) -> AssetResult<std::string> {
    auto text = OSTREL_TRY(c.archive_string());
    return text;
  }));
  record.enum_names = std::move(names.second);
  auto properties = OSTREL_TRY(ui::hash_table(cursor, read_property_desc));
  record.properties = std::move(properties.second);
  return record;
}

AssetResult<ActionMap> ActionMap::decode(dat::Cursor& cursor) {
  ActionMap map;
  map.id = OSTREL_TRY(cursor.data_id());
  auto map_count = OSTREL_TRY(hash_list_count(cursor));
  for (std::uint32_t i = 0; i < map_count; ++i) {
    auto input_map = OSTREL_TRY(cursor.u32());
    auto action_count = OSTREL_TRY(hash_list_count(cursor));
    ActionList actions;
    for (std::uint32_t k = 0; k < action_count; ++k) {
      auto action_id = OSTREL_TRY(cursor.u32());
      auto action = OSTREL_TRY(read_action(cursor));
      actions.emplace_back(action_id, std::move(action));
    }
    map.input_maps.emplace_back(input_map, std::move(actions));
  }
  map.string_table = OSTREL_TRY(cursor.data_id());
  auto header = OSTREL_TRY(dat::archive::intrusive_hash_table_header(cursor));
  map.conflict_bucket_index = header.bucket_size_index.value_or(0);
  for (std::uint32_t i = 0; i < header.count; ++i) {
    auto key = OSTREL_TRY(cursor.u32());
    auto first = OSTREL_TRY(cursor.u32());
    auto list = OSTREL_TRY(read_u32_list(cursor));
    map.conflicting_maps.emplace_back(key, std::pair{first, std::move(list)});
  }
  return map;
}

AssetResult<MasterInputMap> MasterInputMap::decode(dat::Cursor& cursor) {
  MasterInputMap map;
  map.id = OSTREL_TRY(cursor.data_id());
  map.name = OSTREL_TRY(cursor.archive_string());
  map.map_guid = OSTREL_TRY(read_array<16>(cursor));
  auto devices = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < devices; ++i) {
    auto kind = OSTREL_TRY(cursor.u8());
    auto guid = OSTREL_TRY(read_array<16>(cursor));
    map.devices.emplace_back(kind, guid);
  }
  auto meta_keys = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < meta_keys; ++i) {
    auto first = OSTREL_TRY(cursor.u32());
    auto second = OSTREL_TRY(cursor.u32());
    map.meta_keys.emplace_back(first, second);
  }
  auto maps = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < maps; ++i) {
    auto input_map = OSTREL_TRY(cursor.u32());
    auto count = OSTREL_TRY(cursor.u32());
    auto bindings = OSTREL_TRY(
        detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<ControlBinding> {
          ControlBinding binding;
          binding.key = OSTREL_TRY(c.u32());
          binding.metamode = OSTREL_TRY(c.u32());
          binding.activation = OSTREL_TRY(c.u32());
          binding.action = OSTREL_TRY(c.u32());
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

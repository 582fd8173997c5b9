#include <ostrel/protocol/properties.hpp>

#include <ostrel/primitives/try.hpp>
#include <ostrel/primitives/utf16.hpp>

#include <algorithm>

namespace ostrel::protocol {

using primitives::RecordForm;

std::string_view kind_name(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::Invalid:
      return "Invalid";
    case PropertyKind::Bool:
      return "Bool";
    case PropertyKind::Integer:
      return "Integer";
    case PropertyKind::LongInteger:
      return "LongInteger";
    case PropertyKind::Float:
      return "Float";
    case PropertyKind::Vector:
      return "Vector";
    case PropertyKind::Color:
      return "Color";
    case PropertyKind::String:
      return "String";
    case PropertyKind::StringInfo:
      return "StringInfo";
    case PropertyKind::Enum:
      return "Enum";
    case PropertyKind::DataFile:
      return "DataFile";
    case PropertyKind::Waveform:
      return "Waveform";
    case PropertyKind::InstanceId:
      return "InstanceId";
    case PropertyKind::Position:
      return "Position";
    case PropertyKind::TimeStamp:
      return "TimeStamp";
    case PropertyKind::Bitfield32:
      return "Bitfield32";
    case PropertyKind::Bitfield64:
      return "Bitfield64";
    case PropertyKind::Array:
      return "Array";
    case PropertyKind::Struct:
      return "Struct";
    case PropertyKind::StringToken:
      return "StringToken";
    case PropertyKind::PropertyName:
      return "PropertyName";
    case PropertyKind::TriState:
      return "TriState";
    case PropertyKind::Unknown22:
      return "Unknown22";
  }
  return "Unknown";
}

std::uint8_t property_type(std::uint32_t name) {
  const auto* row = std::lower_bound(
      kPropertyTypeTable.begin(), kPropertyTypeTable.end(), name,
      [](const PropertyTypeRow& entry, std::uint32_t key) { return entry.name < key; });
  if (row == kPropertyTypeTable.end() || row->name != name) {
    return kUnknownPropertyType;
  }
  return row->kind;
}

namespace {

// The payload alternative each kind travels as.
std::size_t payload_index(PropertyKind kind) {
  using P = BasePropertyValue::Payload;
  switch (kind) {
    case PropertyKind::Bool:
      return P(std::in_place_type<bool>).index();
    case PropertyKind::Integer:
      return P(std::in_place_type<std::int32_t>).index();
    case PropertyKind::LongInteger:
      return P(std::in_place_type<std::int64_t>).index();
    case PropertyKind::Float:
      return P(std::in_place_type<float>).index();
    case PropertyKind::Vector:
      return P(std::in_place_type<Vec3>).index();
    case PropertyKind::Color:
    case PropertyKind::Enum:
    case PropertyKind::DataFile:
    case PropertyKind::Waveform:
    case PropertyKind::InstanceId:
    case PropertyKind::Bitfield32:
    case PropertyKind::PropertyName:
      return P(std::in_place_type<std::uint32_t>).index();
    case PropertyKind::Bitfield64:
      return P(std::in_place_type<std::uint64_t>).index();
    case PropertyKind::TriState:
      return P(std::in_place_type<std::uint8_t>).index();
    case PropertyKind::String:
    case PropertyKind::StringToken:
      return P(std::in_place_type<std::string>).index();
    case PropertyKind::StringInfo:
      return P(std::in_place_type<StringInfo>).index();
    case PropertyKind::Array:
      return P(std::in_place_type<std::vector<BaseProperty>>).index();
    case PropertyKind::Struct:
      return P(std::in_place_type<PropertyCollection>).index();
    case PropertyKind::Invalid:
    case PropertyKind::Position:
    case PropertyKind::TimeStamp:
    case PropertyKind::Unknown22:
      break;
  }
  return std::variant_npos;
}

// UTF-8 to UTF-16 code units; a malformed sequence becomes U+FFFD.
std::vector<std::uint16_t> utf8_to_utf16(std::string_view text) {
  std::vector<std::uint16_t> units;
  units.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t length = 1;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      cp = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      cp = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      cp = lead & 0x07;
      minimum = 0x10000;
    } else {
      length = 0;
    }
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    valid = valid && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000);
    if (!valid) {
      cp = 0xFFFD;
      length = 1;
    }
    if (cp >= 0x10000) {
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp));
    }
    i += length;
  }
  return units;
}

}  // namespace

bool BasePropertyValue::consistent() const {
  return payload.index() == payload_index(kind);
}

bool BasePropertyValue::operator==(const BasePropertyValue& other) const {
  return kind == other.kind && payload == other.payload;
}

bool PropertyCollection::operator==(const PropertyCollection& other) const {
  return bucket_index == other.bucket_index && entries == other.entries;
}

Result<StringInfo> StringInfo::read(Reader& reader) {
  StringInfo info;
  info.over = OSTREL_TRY(reader.u8());
  if (info.over == 1) {
    std::uint32_t count = 0;
    count = OSTREL_TRY(reader.compressed_u32());
    const std::uint64_t byte_length = std::uint64_t{count} * 2;
    if (byte_length > reader.remaining()) {
      return std::unexpected(
          MessageError::length_overrun("UTF-16 string length", byte_length, reader.remaining()));
    }
    std::vector<std::uint16_t> units(count);
    for (std::uint16_t& unit : units) {
      unit = OSTREL_TRY(reader.u16());
    }
    // An unpaired surrogate becomes U+FFFD.
    info.literal = *primitives::utf16::to_utf8(std::u16string(units.begin(), units.end()),
                                               primitives::utf16::Policy::Lenient);
  } else {
    info.string_id = OSTREL_TRY(reader.u32());
    info.table_id = OSTREL_TRY(reader.u32());
  }
  std::uint8_t add_flag = 0;
  add_flag = OSTREL_TRY(reader.u8());
  if (add_flag == 1) {
    std::array<std::string, 3> adder;
    for (std::string& text : adder) {
      text = OSTREL_TRY(reader.astring());
    }
    info.adder = std::move(adder);
  } else if (add_flag != 0) {
    return std::unexpected(MessageError::invalid_value("string-info add flag", add_flag));
  }
  IntrusiveHashHeader variables;
  variables = OSTREL_TRY(reader.intrusive_hash_header());
  if (variables.count != 0) {
    return std::unexpected(MessageError::unsupported(
        "string-info variables",
        "non-empty string-info variable table; polymorphic element layout not known"));
  }
  info.variables_bucket_index = variables.bucket_index;
  return info;
}

Result<void> StringInfo::write(Writer& writer) const {
  if (variables_bucket_index > kMaxBucketIndex) {
    return std::unexpected(MessageError::unencodable("string-info variables bucket index",
                                                     "a bucket index is at most 22"));
  }
  writer.u8(over);
  if (over == 1) {
    const std::vector<std::uint16_t> units = utf8_to_utf16(literal.value_or(std::string()));
    if (units.size() > 0xFFFFFFFFu) {
      return std::unexpected(
          MessageError::unencodable("UTF-16 string", "string longer than 4 Gchars"));
    }
    OSTREL_TRY_VOID(writer.compressed_u32(static_cast<std::uint32_t>(units.size())));
    for (std::uint16_t unit : units) {
      writer.u16(unit);
    }
  } else {
    writer.u32(string_id);
    writer.u32(table_id);
  }
  writer.u8(adder ? 1 : 0);
  if (adder) {
    for (const std::string& text : *adder) {
      OSTREL_TRY_VOID(writer.astring(text));
    }
  }
  writer.u8(variables_bucket_index);
  writer.u8(0);
  return {};
}

namespace {

Result<BasePropertyValue> read_value(Reader& reader, PropertyKind kind, unsigned depth) {
  BasePropertyValue value;
  value.kind = kind;
  switch (kind) {
    case PropertyKind::Bool: {
      std::uint8_t byte = 0;
      byte = OSTREL_TRY(reader.u8());
      if (byte > 1) {
        return std::unexpected(MessageError::invalid_value("Boolean property value", byte));
      }
      value.payload = byte == 1;
      return value;
    }
    case PropertyKind::Integer: {
      std::int32_t number = 0;
      number = OSTREL_TRY(reader.i32());
      value.payload = number;
      return value;
    }
    case PropertyKind::LongInteger: {
      std::int64_t number = 0;
      number = OSTREL_TRY(reader.i64());
      value.payload = number;
      return value;
    }
    case PropertyKind::Float: {
      float number = 0;
      number = OSTREL_TRY(reader.f32());
      value.payload = number;
      return value;
    }
    case PropertyKind::Vector: {
      Vec3 vector;
      vector = OSTREL_TRY(Vec3::read(reader));
      value.payload = vector;
      return value;
    }
    case PropertyKind::Color:
    case PropertyKind::Enum:
    case PropertyKind::DataFile:
    case PropertyKind::Waveform:
    case PropertyKind::InstanceId:
    case PropertyKind::Bitfield32:
    case PropertyKind::PropertyName: {
      std::uint32_t number = 0;
      number = OSTREL_TRY(reader.u32());
      value.payload = number;
      return value;
    }
    case PropertyKind::Bitfield64: {
      std::uint64_t number = 0;
      number = OSTREL_TRY(reader.u64());
      value.payload = number;
      return value;
    }
    case PropertyKind::TriState: {
      std::uint8_t number = 0;
      number = OSTREL_TRY(reader.u8());
      value.payload = number;
      return value;
    }
    case PropertyKind::String:
    case PropertyKind::StringToken: {
      std::string text;
      text = OSTREL_TRY(reader.astring());
      value.payload = std::move(text);
      return value;
    }
    case PropertyKind::StringInfo: {
      StringInfo info;
      info = OSTREL_TRY(StringInfo::read(reader));
      value.payload = std::move(info);
      return value;
    }
    case PropertyKind::Array: {
      std::uint32_t count = 0;
      count = OSTREL_TRY(reader.u32());
      // Checked before any room is taken: a forged count fails at once.
      if (count > reader.remaining()) {
        return std::unexpected(MessageError::length_overrun("property array element count", count,
                                                            reader.remaining()));
      }
      std::vector<BaseProperty> elements;
      elements.reserve(reader.reservation<BaseProperty>(count, 4));
      for (std::uint32_t i = 0; i < count; ++i) {
        BaseProperty element;
        element = OSTREL_TRY(BaseProperty::read_at(reader, depth + 1));
        elements.push_back(std::move(element));
      }
      value.payload = std::move(elements);
      return value;
    }
    case PropertyKind::Struct: {
      PropertyCollection nested;
      nested = OSTREL_TRY(PropertyCollection::read_at(reader, depth + 1));
      value.payload = std::move(nested);
      return value;
    }
    case PropertyKind::Invalid:
    case PropertyKind::Position:
    case PropertyKind::TimeStamp:
    case PropertyKind::Unknown22:
      break;
  }
  return std::unexpected(MessageError::unsupported(
      "BasePropertyValue", "Invalid/Position/TimeStamp: no retail property declares these types"));
}

Result<void> write_value(Writer& writer, const BasePropertyValue& value) {
  return std::visit(
      [&writer](const auto& payload) -> Result<void> {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::same_as<T, bool>) {
          writer.u8(payload ? 1 : 0);
        } else if constexpr (std::same_as<T, std::int32_t>) {
          writer.i32(payload);
        } else if constexpr (std::same_as<T, std::int64_t>) {
          writer.i64(payload);
        } else if constexpr (std::same_as<T, float>) {
          writer.f32(payload);
        } else if constexpr (std::same_as<T, Vec3>) {
          payload.write(writer);
        } else if constexpr (std::same_as<T, std::uint32_t>) {
          writer.u32(payload);
        } else if constexpr (std::same_as<T, std::uint64_t>) {
          writer.u64(payload);
        } else if constexpr (std::same_as<T, std::uint8_t>) {
          writer.u8(payload);
        } else if constexpr (std::same_as<T, std::string>) {
          return writer.astring(payload);
        } else if constexpr (std::same_as<T, StringInfo>) {
          return payload.write(writer);
        } else if constexpr (std::same_as<T, std::vector<BaseProperty>>) {
          if (payload.size() > 0xFFFFFFFFu) {
            return std::unexpected(MessageError::unencodable("property array element count",
                                                             "more than 4 G elements"));
          }
          writer.u32(static_cast<std::uint32_t>(payload.size()));
          for (const BaseProperty& element : payload) {
            OSTREL_TRY_VOID(element.write(writer));
          }
        } else {
          return payload.write(writer);
        }
        return {};
      },
      value.payload);
}

}  // namespace

Result<BaseProperty> BaseProperty::read_at(Reader& reader, unsigned depth) {
  if (depth > kMaxPropertyDepth) {
    return std::unexpected(MessageError::invalid_value("property nesting depth", depth));
  }
  BaseProperty property;
  property.name = OSTREL_TRY(reader.u32());
  if (property.name == 0) {
    return property;
  }
  const std::uint8_t kind = property_type(property.name);
  if (kind == kUnknownPropertyType) {
    return std::unexpected(MessageError::invalid_value("property name", property.name));
  }
  property.value = OSTREL_TRY(read_value(reader, static_cast<PropertyKind>(kind), depth));
  return property;
}

Result<void> BaseProperty::write(Writer& writer) const {
  if (name == 0) {
    writer.u32(0);
    return {};
  }
  if (!value) {
    return std::unexpected(
        MessageError::unencodable("property value", "a named property must carry a value"));
  }
  const std::uint8_t kind = property_type(name);
  if (kind == kUnknownPropertyType) {
    return std::unexpected(MessageError::unencodable(
        "property name", "no retail MasterProperty descriptor declares this name"));
  }
  // A payload that is not the alternative of its kind would write another kind's bytes.
  if (static_cast<PropertyKind>(kind) != value->kind || !value->consistent()) {
    return std::unexpected(MessageError::unencodable(
        "property value", "value type disagrees with the MasterProperty descriptor"));
  }
  writer.u32(name);
  return write_value(writer, *value);
}

Result<PropertyCollection> PropertyCollection::read_at(Reader& reader, unsigned depth) {
  if (depth > kMaxPropertyDepth) {
    return std::unexpected(MessageError::invalid_value("property-collection nesting depth", depth));
  }
  PropertyCollection collection;
  IntrusiveHashHeader header;
  header = OSTREL_TRY(reader.intrusive_hash_header());
  collection.bucket_index = header.bucket_index;
  collection.entries.reserve(
      reader.reservation<std::pair<std::uint32_t, BaseProperty>>(header.count, 8));
  for (std::uint32_t i = 0; i < header.count; ++i) {
    std::pair<std::uint32_t, BaseProperty> entry;
    entry.first = OSTREL_TRY(reader.u32());
    entry.second = OSTREL_TRY(BaseProperty::read_at(reader, depth));
    collection.entries.push_back(std::move(entry));
  }
  return collection;
}

Result<PropertyCollection> PropertyCollection::read(Reader& reader) {
  return read_at(reader, 0);
}

Result<void> PropertyCollection::write(Writer& writer) const {
  if (entries.size() > 0xFFFFFFFFu) {
    return std::unexpected(
        MessageError::unencodable("property-collection element count", "more than 4 G elements"));
  }
  if (bucket_index > kMaxBucketIndex) {
    return std::unexpected(MessageError::unencodable("property-collection bucket index",
                                                     "a bucket index is at most 22"));
  }
  writer.u8(bucket_index);
  OSTREL_TRY_VOID(writer.compressed_u32(static_cast<std::uint32_t>(entries.size())));
  for (const auto& [key, property] : entries) {
    writer.u32(key);
    OSTREL_TRY_VOID(property.write(writer));
  }
  return {};
}

const BasePropertyValue* PropertyCollection::get(std::uint32_t name) const {
  for (const auto& entry : entries) {
    if (entry.second.name == name) {
      return entry.second.value ? &*entry.second.value : nullptr;
    }
  }
  return nullptr;
}

namespace {
constexpr std::uint32_t kArchiveMultiToken = 0x80000000;
constexpr std::uint32_t kArchiveVersionMask = 0x3FFFFFFF;
}  // namespace

Result<PackObjPropertyCollection> PackObjPropertyCollection::read(Reader& reader) {
  std::uint32_t header = 0;
  header = OSTREL_TRY(reader.u32());
  if ((header & kArchiveMultiToken) != 0) {
    return std::unexpected(MessageError::unsupported(
        "property archive header",
        "multi-token version row (offset form); retail writes a single 'Core' entry"));
  }
  PackObjPropertyCollection archive;
  archive.version = header & kArchiveVersionMask;
  archive.properties = OSTREL_TRY(PropertyCollection::read_at(reader, 0));
  return archive;
}

Result<void> PackObjPropertyCollection::write(Writer& writer) const {
  if (version > kArchiveVersionMask) {
    return std::unexpected(MessageError::unencodable(
        "property archive header",
        "version does not fit the 30 bits the archive footer leaves for it"));
  }
  writer.u32(version);
  return properties.write(writer);
}

void write_form(std::string& out, PropertyKind kind) {
  out += kind_name(kind);
}

void write_form(std::string& out, const StringInfo& value) {
  RecordForm(out, "StringInfo")
      .field("over", value.over)
      .field("literal", value.literal)
      .field("string_id", value.string_id)
      .field("table_id", value.table_id)
      .field("adder", value.adder)
      .field("variables_bucket_index", value.variables_bucket_index)
      .end();
}

void write_form(std::string& out, const PropertyCollection& value) {
  RecordForm(out, "PropertyCollection")
      .field("bucket_index", value.bucket_index)
      .field("entries", value.entries)
      .end();
}

void write_form(std::string& out, const BasePropertyValue& value) {
  out += kind_name(value.kind);
  out += '(';
  std::visit(
      [&out](const auto& payload) {
        using primitives::write_form;
        write_form(out, payload);
      },
      value.payload);
  out += ')';
}

void write_form(std::string& out, const BaseProperty& value) {
  RecordForm(out, "BaseProperty").field("name", value.name).field("value", value.value).end();
}

void write_form(std::string& out, const PackObjPropertyCollection& value) {
  RecordForm(out, "PackObjPropertyCollection")
      .field("version", value.version)
      .field("properties", value.properties)
      .end();
}

}  // namespace ostrel::protocol

#include <ostrel/protocol/quality_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

namespace {

template <class V>
Result<void> read_value(Reader& reader, V& value) {
  return fields::get(reader, value);
}
Result<void> read_value(Reader& reader, AlignedString& value) {
  OSTREL_TRY_VOID(reader.align4());
  return fields::get(reader, value.text);
}

template <class V>
Result<void> write_value(Writer& writer, const V& value) {
  return fields::put(writer, value);
}
Result<void> write_value(Writer& writer, const AlignedString& value) {
  writer.align4();
  return fields::put(writer, value.text);
}

}  // namespace

template <class V>
Result<V> QualityValue<V>::read(Reader& reader) {
  V value{};
  OSTREL_TRY_VOID(read_value(reader, value));
  return value;
}
template <class V>
Result<void> QualityValue<V>::write(Writer& writer, const V& value) {
  return write_value(writer, value);
}

template <class V>
Result<PublicUpdate<V>> PublicUpdate<V>::read(Reader& reader) {
  PublicUpdate m;
  OSTREL_TRY_VOID(fields::get_all(reader, m.sequence, m.object, m.property_id));
  OSTREL_TRY_VOID(read_value(reader, m.value));
  return m;
}
template <class V>
Result<void> PublicUpdate<V>::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, sequence, object, property_id));
  return write_value(writer, value);
}

template <class V>
Result<PrivateUpdate<V>> PrivateUpdate<V>::read(Reader& reader) {
  PrivateUpdate m;
  OSTREL_TRY_VOID(fields::get_all(reader, m.sequence, m.property_id));
  OSTREL_TRY_VOID(read_value(reader, m.value));
  return m;
}
template <class V>
Result<void> PrivateUpdate<V>::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, sequence, property_id));
  return write_value(writer, value);
}

#define OSTREL_QUALITY_KIND(V)     \
  template struct QualityValue<V>; \
  template struct PublicUpdate<V>; \
  template struct PrivateUpdate<V>;

OSTREL_QUALITY_KIND(std::int32_t)
OSTREL_QUALITY_KIND(std::uint32_t)
OSTREL_QUALITY_KIND(std::int64_t)
OSTREL_QUALITY_KIND(double)
OSTREL_QUALITY_KIND(ObjectId)
OSTREL_QUALITY_KIND(AlignedString)
OSTREL_QUALITY_KIND(PositionWire)
OSTREL_QUALITY_KIND(Skill)
OSTREL_QUALITY_KIND(Attribute)
OSTREL_QUALITY_KIND(SecondaryAttribute)

#undef OSTREL_QUALITY_KIND

Result<PublicRemove> PublicRemove::read(Reader& reader) {
  return fields::read_as<PublicRemove>(
      reader, [](PublicRemove& m) { return std::tie(m.sequence, m.object, m.property_id); });
}
Result<void> PublicRemove::write(Writer& writer) const {
  return fields::put_all(writer, sequence, object, property_id);
}

Result<PrivateRemove> PrivateRemove::read(Reader& reader) {
  return fields::read_as<PrivateRemove>(
      reader, [](PrivateRemove& m) { return std::tie(m.sequence, m.property_id); });
}
Result<void> PrivateRemove::write(Writer& writer) const {
  return fields::put_all(writer, sequence, property_id);
}

void write_form(std::string& out, const AlignedString& value) {
  primitives::write_wrapped(out, "AlignedString", value.text);
}
void write_form(std::string& out, const PublicRemove& v) {
  primitives::RecordForm(out, "PublicRemove")
      .field("sequence", v.sequence)
      .field("object", v.object)
      .field("property_id", v.property_id)
      .end();
}
void write_form(std::string& out, const PrivateRemove& v) {
  primitives::RecordForm(out, "PrivateRemove")
      .field("sequence", v.sequence)
      .field("property_id", v.property_id)
      .end();
}

}  // namespace ostrel::protocol

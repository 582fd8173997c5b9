#pragma once

// Quality update and removal messages: one property of an object (public shapes) or of the
// player's own character (private shapes) changed or went away. Every message is a
// one-field wrapper around one of four shapes, the updates carrying a value of one kind.
// The one-byte sequence is followed directly by the next word, unaligned.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/attributes.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <cstdint>
#include <string>

namespace ostrel::protocol {

using primitives::ObjectId;

// A text value that first skips to the next multiple of four counted from the start of the
// message. The skipped bytes are written as zeros and not checked when read.
struct AlignedString {
  std::string text;

  bool operator==(const AlignedString&) const = default;
};

// The value kinds an update carries: i32, u32, i64, f64, ObjectId, AlignedString,
// PositionWire, Skill, Attribute, SecondaryAttribute.
template <class V>
struct QualityValue {
  static Result<V> read(Reader& reader);
  static Result<void> write(Writer& writer, const V& value);
};

template <class V>
struct PublicUpdate {
  std::uint8_t sequence = 0;
  ObjectId object;
  std::uint32_t property_id = 0;
  V value{};

  static Result<PublicUpdate> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PublicUpdate&) const = default;
};

template <class V>
struct PrivateUpdate {
  std::uint8_t sequence = 0;
  std::uint32_t property_id = 0;
  V value{};

  static Result<PrivateUpdate> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PrivateUpdate&) const = default;
};

struct PublicRemove {
  std::uint8_t sequence = 0;
  ObjectId object;
  std::uint32_t property_id = 0;

  static Result<PublicRemove> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PublicRemove&) const = default;
};

struct PrivateRemove {
  std::uint8_t sequence = 0;
  std::uint32_t property_id = 0;

  static Result<PrivateRemove> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PrivateRemove&) const = default;
};

void write_form(std::string& out, const AlignedString& value);
void write_form(std::string& out, const PublicRemove& value);
void write_form(std::string& out, const PrivateRemove& value);

template <class V>
void write_form(std::string& out, const PublicUpdate<V>& v) {
  primitives::RecordForm(out, "PublicUpdate")
      .field("sequence", v.sequence)
      .field("object", v.object)
      .field("property_id", v.property_id)
      .field("value", v.value)
      .end();
}

template <class V>
void write_form(std::string& out, const PrivateUpdate<V>& v) {
  primitives::RecordForm(out, "PrivateUpdate")
      .field("sequence", v.sequence)
      .field("property_id", v.property_id)
      .field("value", v.value)
      .end();
}

// One message record around its shape; prints as its name around the shape.
#define OSTREL_QUALITY_MESSAGE(Name, Code, ...)             \
  struct Name {                                             \
    static constexpr std::uint32_t OPCODE = Code;           \
    __VA_ARGS__ body;                                       \
                                                            \
    static Result<Name> read(Reader& reader) {              \
      auto shape = decltype(body)::read(reader);            \
      if (!shape) {                                         \
        return std::unexpected(shape.error());              \
      }                                                     \
      return Name{std::move(*shape)};                       \
    }                                                       \
    Result<void> write(Writer& writer) const {              \
      return body.write(writer);                            \
    }                                                       \
                                                            \
    bool operator==(const Name&) const = default;           \
  };                                                        \
  inline void write_form(std::string& out, const Name& v) { \
    primitives::write_wrapped(out, #Name, v.body);          \
  }

OSTREL_QUALITY_MESSAGE(QualitiesPrivateRemoveInt, 0x01D1, PrivateRemove)
OSTREL_QUALITY_MESSAGE(QualitiesRemoveInt, 0x01D2, PublicRemove)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateRemoveBool, 0x01D3, PrivateRemove)
OSTREL_QUALITY_MESSAGE(QualitiesRemoveBool, 0x01D4, PublicRemove)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateRemoveFloat, 0x01D5, PrivateRemove)
OSTREL_QUALITY_MESSAGE(QualitiesRemoveFloat, 0x01D6, PublicRemove)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateRemoveString, 0x01D7, PrivateRemove)
OSTREL_QUALITY_MESSAGE(QualitiesRemoveString, 0x01D8, PublicRemove)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateRemoveDataId, 0x01D9, PrivateRemove)
OSTREL_QUALITY_MESSAGE(QualitiesRemoveDataId, 0x01DA, PublicRemove)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateRemoveInstanceId, 0x01DB, PrivateRemove)
OSTREL_QUALITY_MESSAGE(QualitiesRemoveInstanceId, 0x01DC, PublicRemove)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateRemovePosition, 0x01DD, PrivateRemove)
OSTREL_QUALITY_MESSAGE(QualitiesRemovePosition, 0x01DE, PublicRemove)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateRemoveInt64, 0x02B8, PrivateRemove)
OSTREL_QUALITY_MESSAGE(QualitiesRemoveInt64, 0x02B9, PublicRemove)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateInt, 0x02CD, PrivateUpdate<std::int32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateInt, 0x02CE, PublicUpdate<std::int32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateInt64, 0x02CF, PrivateUpdate<std::int64_t>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateInt64, 0x02D0, PublicUpdate<std::int64_t>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateBool, 0x02D1, PrivateUpdate<std::int32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateBool, 0x02D2, PublicUpdate<std::int32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateFloat, 0x02D3, PrivateUpdate<double>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateFloat, 0x02D4, PublicUpdate<double>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateString, 0x02D5, PrivateUpdate<AlignedString>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateString, 0x02D6, PublicUpdate<AlignedString>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateDataId, 0x02D7, PrivateUpdate<std::uint32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateDataId, 0x02D8, PublicUpdate<std::uint32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateInstanceId, 0x02D9, PrivateUpdate<ObjectId>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateInstanceId, 0x02DA, PublicUpdate<ObjectId>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdatePosition, 0x02DB, PrivateUpdate<PositionWire>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdatePosition, 0x02DC, PublicUpdate<PositionWire>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateSkill, 0x02DD, PrivateUpdate<Skill>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateSkill, 0x02DE, PublicUpdate<Skill>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateSkillLevel, 0x02DF, PrivateUpdate<std::uint32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateSkillLevel, 0x02E0, PublicUpdate<std::uint32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateSkillAc, 0x02E1, PrivateUpdate<std::uint32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateSkillAc, 0x02E2, PublicUpdate<std::uint32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateAttribute, 0x02E3, PrivateUpdate<Attribute>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateAttribute, 0x02E4, PublicUpdate<Attribute>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateAttributeLevel, 0x02E5, PrivateUpdate<std::uint32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateAttributeLevel, 0x02E6, PublicUpdate<std::uint32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateAttribute2nd, 0x02E7,
                       PrivateUpdate<SecondaryAttribute>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateAttribute2nd, 0x02E8, PublicUpdate<SecondaryAttribute>)
OSTREL_QUALITY_MESSAGE(QualitiesPrivateUpdateAttribute2ndLevel, 0x02E9,
                       PrivateUpdate<std::uint32_t>)
OSTREL_QUALITY_MESSAGE(QualitiesUpdateAttribute2ndLevel, 0x02EA, PublicUpdate<std::uint32_t>)

#undef OSTREL_QUALITY_MESSAGE

}  // namespace ostrel::protocol

#pragma once

// A character's primary attributes, vitals and skills as the qualities carry them. The
// records only carry numbers; the rules compute the buffed values from them.

#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::protocol {

// 12 bytes.
struct Attribute {
  std::uint32_t level_from_cp = 0;
  std::uint32_t init_level = 0;
  std::uint32_t cp_spent = 0;

  static Result<Attribute> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const Attribute&) const = default;
};

// A vital (health, stamina or mana), 16 bytes: the attribute layout, then the current value.
struct SecondaryAttribute {
  Attribute attribute;
  std::uint32_t current_level = 0;

  static Result<SecondaryAttribute> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const SecondaryAttribute&) const = default;
};

// All six attributes and three vitals; `flags` selects the members, in bit order. Bits
// above 0x100 select nothing and are written back unchanged.
struct AttributeCache {
  std::uint32_t flags = 0;
  std::optional<Attribute> strength;
  std::optional<Attribute> endurance;
  std::optional<Attribute> quickness;
  std::optional<Attribute> coordination;
  std::optional<Attribute> focus;
  std::optional<Attribute> self_;
  std::optional<SecondaryAttribute> health;
  std::optional<SecondaryAttribute> stamina;
  std::optional<SecondaryAttribute> mana;

  static Result<AttributeCache> read(Reader& reader);
  // `flags` as held, then the present members: a cache built in code keeps them agreeing.
  void write(Writer& writer) const;

  bool operator==(const AttributeCache&) const = default;
};

// 28 bytes. The skill's id is the key it is stored under, not part of the record.
struct Skill {
  // One 4-byte unit on the wire: level_from_pp is its low half, format_version its high.
  std::uint16_t level_from_pp = 0;
  std::uint16_t format_version = 0;
  std::uint32_t sac = 0;
  std::uint32_t pp = 0;
  std::uint32_t init_level = 0;
  std::int32_t resistance_of_last_check = 0;
  double last_used_time = 0;

  static Result<Skill> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const Skill&) const = default;
};

void write_form(std::string& out, const Attribute& value);
void write_form(std::string& out, const SecondaryAttribute& value);
void write_form(std::string& out, const AttributeCache& value);
void write_form(std::string& out, const Skill& value);

}  // namespace ostrel::protocol

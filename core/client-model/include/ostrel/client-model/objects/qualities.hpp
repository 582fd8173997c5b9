#pragma once

// Qualities: the client's store of the served game's properties of one object (the player
// character's full description, or the public properties of another object), the keys and
// values of single property changes, the decoding of the quality update and removal events
// into plain records, and the per-object sequence gate that drops stale updates.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <ostrel/assets/mappings.hpp>
#include <ostrel/assets/skill_table.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/attributes.hpp>
#include <ostrel/protocol/enchantments.hpp>
#include <ostrel/protocol/qualities.hpp>
#include <ostrel/protocol/wire_position.hpp>
#include <ostrel/rules/enchant.hpp>
#include <ostrel/rules/quality_read.hpp>

namespace ostrel::client_model {

using primitives::DataId;
using primitives::ObjectId;

// The property kind numbers that travel in the high half of a StatKey.
enum class StatKind : std::uint16_t {
  Int = 1,
  Float = 2,
  Position = 3,
  Skill = 4,
  String = 5,
  DataId = 6,
  InstanceId = 7,
  Attribute = 8,
  Attribute2nd = 9,
  Unused10 = 10,
  Unused11 = 11,
  Unused12 = 12,
  Bool = 13,
  Int64 = 14,
};

// A property key: the kind number in the high 16 bits, the property id in the low 16.
struct StatKey {
  std::uint32_t raw = 0;

  static constexpr StatKey of(StatKind kind, std::uint32_t id) {
    return StatKey{(static_cast<std::uint32_t>(kind) << 16) | (id & 0xFFFFU)};
  }
  // Any kind number outside 2 to 14 reads as Int.
  constexpr StatKind kind() const {
    const std::uint32_t k = raw >> 16;
    return k >= 2 && k <= 14 ? static_cast<StatKind>(k) : StatKind::Int;
  }
  constexpr std::uint16_t id() const { return static_cast<std::uint16_t>(raw & 0xFFFFU); }

  friend constexpr bool operator==(StatKey, StatKey) = default;
  friend constexpr auto operator<=>(StatKey, StatKey) = default;
};

// Keys the model reads by name.
namespace stat_key {
inline constexpr StatKey kStackSize = StatKey::of(StatKind::Int, 12);
inline constexpr StatKey kCoinValue = StatKey::of(StatKind::Int, 20);
inline constexpr StatKey kPlayerKillerStatus = StatKey::of(StatKind::Int, 134);
inline constexpr StatKey kMonarch = StatKey::of(StatKind::InstanceId, 26);
}  // namespace stat_key

// One quality value. The last seven variants change a skill, attribute or vital record: the
// whole record, or one of its numbers.
namespace stat_value {
struct Int {
  std::int32_t value = 0;
  bool operator==(const Int&) const = default;
};
struct Int64 {
  std::int64_t value = 0;
  bool operator==(const Int64&) const = default;
};
struct Bool {
  bool value = false;
  bool operator==(const Bool&) const = default;
};
struct Float {
  double value = 0;
  bool operator==(const Float&) const = default;
};
struct Str {
  std::string value;
  bool operator==(const Str&) const = default;
};
struct Did {
  DataId value;
  bool operator==(const Did&) const = default;
};
struct Iid {
  ObjectId value;
  bool operator==(const Iid&) const = default;
};
struct Position {
  protocol::PositionWire value;
  bool operator==(const Position&) const = default;
};
struct Skill {
  protocol::Skill value;
  bool operator==(const Skill&) const = default;
};
struct SkillLevel {
  std::uint32_t value = 0;
  bool operator==(const SkillLevel&) const = default;
};
struct SkillAdvancementClass {
  std::uint32_t value = 0;
  bool operator==(const SkillAdvancementClass&) const = default;
};
struct Attribute {
  protocol::Attribute value;
  bool operator==(const Attribute&) const = default;
};
struct AttributeLevel {
  std::uint32_t value = 0;
  bool operator==(const AttributeLevel&) const = default;
};
struct Attribute2nd {
  protocol::SecondaryAttribute value;
  bool operator==(const Attribute2nd&) const = default;
};
struct Attribute2ndLevel {
  std::uint32_t value = 0;
  bool operator==(const Attribute2ndLevel&) const = default;
};
}  // namespace stat_value

using StatValue =
    std::variant<stat_value::Int, stat_value::Int64, stat_value::Bool, stat_value::Float,
                 stat_value::Str, stat_value::Did, stat_value::Iid, stat_value::Position,
                 stat_value::Skill, stat_value::SkillLevel, stat_value::SkillAdvancementClass,
                 stat_value::Attribute, stat_value::AttributeLevel, stat_value::Attribute2nd,
                 stat_value::Attribute2ndLevel>;

// A decoded update event; object is absent for the private form, which concerns the player.
struct QualityUpdate {
  std::optional<ObjectId> object;
  StatValue value;
  StatKey key;
  std::uint8_t sequence = 0;
  bool operator==(const QualityUpdate&) const = default;
};

struct QualityRemoval {
  std::optional<ObjectId> object;
  StatKey key;
  std::uint8_t sequence = 0;
  bool operator==(const QualityRemoval&) const = default;
};

// The per-object filter of property updates: each key remembers the last 8-bit sequence it
// accepted, and an update older than that (allowing for the counter wrapping) is refused.
struct PropertySequenceGate {
  std::map<StatKey, std::uint8_t> stamps;
  std::uint32_t rejected = 0;

  bool update(StatKey key, std::uint8_t sequence);

  bool operator==(const PropertySequenceGate&) const = default;
};

// The result of applying one update to the model.
enum class Outcome : std::uint8_t { Stale, Applied, Unstorable };

class Qualities {
 public:
  std::uint32_t weenie_type = 0;
  std::optional<std::map<std::uint32_t, std::int32_t>> ints;
  std::optional<std::map<std::uint32_t, std::int64_t>> int64s;
  std::optional<std::map<std::uint32_t, bool>> bools;
  std::optional<std::map<std::uint32_t, double>> floats;
  std::optional<std::map<std::uint32_t, std::string>> strings;
  std::optional<std::map<std::uint32_t, DataId>> dids;
  std::optional<std::map<std::uint32_t, ObjectId>> iids;
  std::optional<std::map<std::uint32_t, protocol::PositionWire>> positions;
  // flags is kept as a presence mask: bits 0 to 5 for attributes 1 to 6, 0x40 health,
  // 0x80 stamina, 0x100 mana.
  std::optional<protocol::AttributeCache> attributes;
  std::optional<std::map<std::uint32_t, protocol::Skill>> skills;
  std::optional<std::map<std::uint32_t, protocol::SpellBookPage>> spell_book;
  // Always present; named with a trailing underscore because the formulas read it through
  // enchantments().
  rules::EnchantmentRegistry enchantments_;
  std::optional<std::vector<std::uint32_t>> event_filter;
  std::optional<std::vector<protocol::CreationProfile>> creation_profiles;
  std::uint32_t wcid_dword = 0;

  // The value of that kind and id; nothing for an absent table, record or id, for kinds 10
  // to 12, and for an attribute or vital id outside 1 to 6 or not present.
  std::optional<StatValue> get(StatKey key) const;
  // Stores the value under the property id in the table its variant names. A level change
  // of a skill, attribute or vital that is not there, or an id outside 1 to 6, gives false.
  bool set(std::uint16_t id, const StatValue& value);
  // set, except that a received current vital value is held to the vital's maximum when
  // the vital formulas are known; a maximum that cannot be computed stores nothing.
  bool set_received(StatKey key, const StatValue& value, const assets::Attribute2ndTable* formulas,
                    const assets::QualityFilter* filter);
  // Removes an entry of a property table; skills, attributes and vitals are never removed.
  bool remove(StatKey key);

  // The skill record, if any, in place.
  const protocol::Skill* skill_record(std::uint32_t id) const;
  std::int32_t inq_int(std::uint32_t id) const;
  bool inq_bool(std::uint32_t id) const;

  // Replaces everything from the player description's qualities payload; relative
  // enchantment times are made absolute with now.
  void apply_kc_qualities(const protocol::KcQualities& payload, primitives::ServerTime now);

  // The reads every character formula works through (rules::QualityRead).
  std::optional<std::int32_t> int_property(std::uint32_t id) const;
  std::optional<protocol::Skill> skill(std::uint32_t id) const;
  std::optional<protocol::Attribute> attribute(std::uint32_t id) const;
  std::optional<protocol::SecondaryAttribute> attribute_2nd(rules::VitalPool pool) const;
  // By vital id 1 to 6: 1 and 2 health, 3 and 4 stamina, 5 and 6 mana.
  std::optional<protocol::SecondaryAttribute> attribute_2nd(std::uint32_t vital) const;
  const rules::EnchantmentRegistry& enchantments() const { return enchantments_; }
  rules::EnchantmentRegistry& enchantments_mut() { return enchantments_; }

  bool operator==(const Qualities&) const = default;
};

static_assert(rules::QualityRead<Qualities>);

namespace stat_value {
// Beside the variants so that argument-dependent lookup finds it for StatValue.
void write_form(std::string& out, const StatValue& value);
}  // namespace stat_value

namespace update {
// 0x02CD to 0x02EA.
bool is_update_opcode(std::uint32_t opcode);
// The event body after its opcode; nothing for another opcode or a body that does not read.
std::optional<QualityUpdate> decode(std::uint32_t opcode, protocol::ByteView body);
// Whether the update is the kind of answer a raise request gets: a whole vital, any skill
// or attribute change, skill credits, level, or total or available experience.
bool answers_a_raise_update(const QualityUpdate& update);
}  // namespace update

namespace remove {
// 0x01D1 to 0x01DE, 0x02B8 and 0x02B9.
bool is_remove_opcode(std::uint32_t opcode);
std::optional<QualityRemoval> decode(std::uint32_t opcode, protocol::ByteView body);
}  // namespace remove

void write_form(std::string& out, StatKind kind);
void write_form(std::string& out, StatKey key);
void write_form(std::string& out, const QualityUpdate& value);
void write_form(std::string& out, const QualityRemoval& value);
void write_form(std::string& out, const PropertySequenceGate& value);
void write_form(std::string& out, Outcome outcome);
void write_form(std::string& out, const Qualities& value);

}  // namespace ostrel::client_model

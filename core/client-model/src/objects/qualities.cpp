#include <ostrel/client-model/objects/qualities.hpp>

#include <algorithm>
#include <utility>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/quality_messages.hpp>
#include <ostrel/rules/inquiries.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The presence bit of an attribute (1 to 6) or of a vital pool in AttributeCache::flags.
constexpr std::uint32_t attribute_bit(std::uint32_t id) {
  return 1U << (id - 1);
}
constexpr std::uint32_t pool_bit(rules::VitalPool pool) {
  switch (pool) {
    case rules::VitalPool::Health:
      return 0x40;
    case rules::VitalPool::Stamina:
      return 0x80;
    case rules::VitalPool::Mana:
      return 0x100;
  }
  return 0;
}

template <class Cache>
auto attribute_slot(Cache& cache, std::uint32_t id) -> decltype(&cache.strength) {
  switch (id) {
    case 1:
      return &cache.strength;
    case 2:
      return &cache.endurance;
    case 3:
      return &cache.quickness;
    case 4:
      return &cache.coordination;
    case 5:
      return &cache.focus;
    case 6:
      return &cache.self_;
    default:
      return nullptr;
  }
}

template <class Cache>
auto pool_slot(Cache& cache, rules::VitalPool pool) -> decltype(&cache.health) {
  switch (pool) {
    case rules::VitalPool::Health:
      return &cache.health;
    case rules::VitalPool::Stamina:
      return &cache.stamina;
    case rules::VitalPool::Mana:
      return &cache.mana;
  }
  return nullptr;
}

// Vital ids pair up: the odd id names a pool's maximum, the even id its current value.
std::optional<rules::VitalPool> pool_of_vital(std::uint32_t vital) {
  switch (vital) {
    case 1:
    case 2:
      return rules::VitalPool::Health;
    case 3:
    case 4:
      return rules::VitalPool::Stamina;
    case 5:
    case 6:
      return rules::VitalPool::Mana;
    default:
      return std::nullopt;
  }
}

template <class V>
std::optional<StatValue> lookup(const std::optional<std::map<std::uint32_t, V>>& table,
                                std::uint32_t id, auto wrap) {
  if (!table) {
    return std::nullopt;
  }
  const auto it = table->find(id);
  if (it == table->end()) {
    return std::nullopt;
  }
  return StatValue{wrap(it->second)};
}

template <class V>
void put(std::optional<std::map<std::uint32_t, V>>& table, std::uint32_t id, V value) {
  if (!table) {
    table.emplace();
  }
  table->insert_or_assign(id, std::move(value));
}

template <class V>
bool erase(std::optional<std::map<std::uint32_t, V>>& table, std::uint32_t id) {
  // A table that becomes empty stays present: the store keeps the difference between a
  // table the server sent empty and one it never sent.
  return table && table->erase(id) > 0;
}

// A present wire list becomes a table, a key that repeats keeping its last value; an
// absent list makes the table absent.
template <class K, class W, class V>
void rebuild(std::optional<std::map<std::uint32_t, V>>& table,
             const std::optional<protocol::PackedHash<K, W>>& wire, auto convert) {
  table.reset();
  if (!wire) {
    return;
  }
  table.emplace();
  for (const auto& [key, value] : wire->entries) {
    table->insert_or_assign(key, convert(value));
  }
}

constexpr auto same = [](const auto& v) { return v; };

template <class K, class V>
std::optional<std::vector<std::pair<K, V>>> as_list(const std::optional<std::map<K, V>>& table) {
  if (!table) {
    return std::nullopt;
  }
  return std::vector<std::pair<K, V>>(table->begin(), table->end());
}

}  // namespace

// ---- Qualities ----

std::optional<StatValue> Qualities::get(StatKey key) const {
  const std::uint32_t id = key.id();
  switch (key.kind()) {
    case StatKind::Int:
      return lookup(ints, id, [](std::int32_t v) { return stat_value::Int{v}; });
    case StatKind::Float:
      return lookup(floats, id, [](double v) { return stat_value::Float{v}; });
    case StatKind::Position:
      return lookup(positions, id,
                    [](const protocol::PositionWire& v) { return stat_value::Position{v}; });
    case StatKind::Skill:
      return lookup(skills, id, [](const protocol::Skill& v) { return stat_value::Skill{v}; });
    case StatKind::String:
      return lookup(strings, id, [](const std::string& v) { return stat_value::Str{v}; });
    case StatKind::DataId:
      return lookup(dids, id, [](DataId v) { return stat_value::Did{v}; });
    case StatKind::InstanceId:
      return lookup(iids, id, [](ObjectId v) { return stat_value::Iid{v}; });
    case StatKind::Attribute: {
      const auto a = attribute(id);
      return a ? std::optional<StatValue>{stat_value::Attribute{*a}} : std::nullopt;
    }
    case StatKind::Attribute2nd: {
      const auto v = attribute_2nd(static_cast<std::uint32_t>(id));
      return v ? std::optional<StatValue>{stat_value::Attribute2nd{*v}} : std::nullopt;
    }
    case StatKind::Bool:
      return lookup(bools, id, [](bool v) { return stat_value::Bool{v}; });
    case StatKind::Int64:
      return lookup(int64s, id, [](std::int64_t v) { return stat_value::Int64{v}; });
    case StatKind::Unused10:
    case StatKind::Unused11:
    case StatKind::Unused12:
      return std::nullopt;
  }
  return std::nullopt;
}

bool Qualities::set(std::uint16_t id, const StatValue& value) {
  const auto skill_entry = [&]() -> protocol::Skill* {
    if (!skills) {
      return nullptr;
    }
    const auto it = skills->find(id);
    return it == skills->end() ? nullptr : &it->second;
  };
  return std::visit(
      Overloaded{
          [&](const stat_value::Int& v) { return put(ints, id, v.value), true; },
          [&](const stat_value::Int64& v) { return put(int64s, id, v.value), true; },
          [&](const stat_value::Bool& v) { return put(bools, id, v.value), true; },
          [&](const stat_value::Float& v) { return put(floats, id, v.value), true; },
          [&](const stat_value::Str& v) { return put(strings, id, v.value), true; },
          [&](const stat_value::Did& v) { return put(dids, id, v.value), true; },
          [&](const stat_value::Iid& v) { return put(iids, id, v.value), true; },
          [&](const stat_value::Position& v) { return put(positions, id, v.value), true; },
          [&](const stat_value::Skill& v) { return put(skills, id, v.value), true; },
          [&](const stat_value::SkillLevel& v) {
            protocol::Skill* s = skill_entry();
            if (s == nullptr) {
              return false;
            }
            s->level_from_pp = static_cast<std::uint16_t>(std::min<std::uint32_t>(v.value, 0xFFFF));
            return true;
          },
          [&](const stat_value::SkillAdvancementClass& v) {
            protocol::Skill* s = skill_entry();
            if (s == nullptr) {
              return false;
            }
            s->sac = v.value;
            return true;
          },
          [&](const stat_value::Attribute& v) {
            if (!attributes) {
              attributes.emplace();
            }
            auto* slot = attribute_slot(*attributes, id);
            if (slot == nullptr) {
              return false;
            }
            *slot = v.value;
            attributes->flags |= attribute_bit(id);
            return true;
          },
          [&](const stat_value::AttributeLevel& v) {
            if (!attributes) {
              return false;
            }
            auto* slot = attribute_slot(*attributes, id);
            if (slot == nullptr || !slot->has_value()) {
              return false;
            }
            (*slot)->level_from_cp = v.value;
            attributes->flags |= attribute_bit(id);
            return true;
          },
          [&](const stat_value::Attribute2nd& v) {
            if (!attributes) {
              attributes.emplace();
            }
            const auto pool = pool_of_vital(id);
            if (!pool) {
              return false;
            }
            *pool_slot(*attributes, *pool) = v.value;
            attributes->flags |= pool_bit(*pool);
            return true;
          },
          [&](const stat_value::Attribute2ndLevel& v) {
            const auto pool = pool_of_vital(id);
            if (!attributes || !pool) {
              return false;
            }
            auto* slot = pool_slot(*attributes, *pool);
            if (!slot->has_value()) {
              return false;
            }
            (*slot)->current_level = v.value;
            attributes->flags |= pool_bit(*pool);
            return true;
          },
      },
      value);
}

bool Qualities::set_received(StatKey key, const StatValue& value,
                             const assets::Attribute2ndTable* formulas,
                             const assets::QualityFilter* filter) {
  const std::uint16_t id = key.id();
  const bool current_vital = id == 2 || id == 4 || id == 6;
  if (formulas == nullptr || !current_vital) {
    return set(id, value);
  }
  // The server may send a current value above what the character's own formulas allow (or
  // a negative one); the client holds it to the maximum it computes itself.
  const auto maximum = [&] {
    return rules::inq_attribute_2nd(*this, *formulas, id - 1U, rules::Reading::Enchanted, filter);
  };
  if (const auto* level = std::get_if<stat_value::Attribute2ndLevel>(&value)) {
    if ((level->value & 0x80000000U) != 0) {
      return set(id, stat_value::Attribute2ndLevel{0});
    }
    const std::optional<std::uint32_t> max = maximum();
    if (!max) {
      return false;
    }
    return set(id, stat_value::Attribute2ndLevel{std::min(level->value, *max)});
  }
  if (const auto* whole = std::get_if<stat_value::Attribute2nd>(&value)) {
    const std::optional<std::uint32_t> max = maximum();
    if (!max) {
      return false;
    }
    stat_value::Attribute2nd held = *whole;
    held.value.current_level = std::min(held.value.current_level, *max);
    return set(id, held);
  }
  return set(id, value);
}

bool Qualities::remove(StatKey key) {
  const std::uint32_t id = key.id();
  switch (key.kind()) {
    case StatKind::Int:
      return erase(ints, id);
    case StatKind::Float:
      return erase(floats, id);
    case StatKind::Position:
      return erase(positions, id);
    case StatKind::String:
      return erase(strings, id);
    case StatKind::DataId:
      return erase(dids, id);
    case StatKind::InstanceId:
      return erase(iids, id);
    case StatKind::Bool:
      return erase(bools, id);
    case StatKind::Int64:
      return erase(int64s, id);
    case StatKind::Skill:
    case StatKind::Attribute:
    case StatKind::Attribute2nd:
    case StatKind::Unused10:
    case StatKind::Unused11:
    case StatKind::Unused12:
      return false;
  }
  return false;
}

const protocol::Skill* Qualities::skill_record(std::uint32_t id) const {
  if (!skills) {
    return nullptr;
  }
  const auto it = skills->find(id);
  return it == skills->end() ? nullptr : &it->second;
}

std::int32_t Qualities::inq_int(std::uint32_t id) const {
  return int_property(id).value_or(0);
}

bool Qualities::inq_bool(std::uint32_t id) const {
  if (!bools) {
    return false;
  }
  const auto it = bools->find(id);
  return it != bools->end() && it->second;
}

void Qualities::apply_kc_qualities(const protocol::KcQualities& payload,
                                   primitives::ServerTime now) {
  const protocol::PropertyTables& t = payload.base.tables;
  weenie_type = payload.base.weenie_type;
  rebuild(ints, t.ints, same);
  rebuild(int64s, t.int64s, same);
  rebuild(bools, t.bools, [](std::int32_t v) { return v != 0; });
  rebuild(floats, t.floats, same);
  rebuild(strings, t.strings, same);
  rebuild(dids, t.dids, same);
  rebuild(iids, t.iids, same);
  rebuild(positions, t.positions, same);
  attributes = payload.attribute_cache;
  rebuild(skills, payload.skills, same);
  rebuild(spell_book, payload.spell_book, same);
  enchantments_ = payload.enchantments
                      ? rules::EnchantmentRegistry::from_wire(*payload.enchantments, now)
                      : rules::EnchantmentRegistry{};
  event_filter = payload.event_filter;
  creation_profiles = payload.creation_profiles;
  wcid_dword = payload.has_health;
}

std::optional<std::int32_t> Qualities::int_property(std::uint32_t id) const {
  if (!ints) {
    return std::nullopt;
  }
  const auto it = ints->find(id);
  return it == ints->end() ? std::nullopt : std::optional<std::int32_t>{it->second};
}

std::optional<protocol::Skill> Qualities::skill(std::uint32_t id) const {
  const protocol::Skill* s = skill_record(id);
  return s == nullptr ? std::nullopt : std::optional<protocol::Skill>{*s};
}

std::optional<protocol::Attribute> Qualities::attribute(std::uint32_t id) const {
  if (!attributes) {
    return std::nullopt;
  }
  const auto* slot = attribute_slot(*attributes, id);
  return slot == nullptr ? std::nullopt : *slot;
}

std::optional<protocol::SecondaryAttribute> Qualities::attribute_2nd(rules::VitalPool pool) const {
  if (!attributes) {
    return std::nullopt;
  }
  return *pool_slot(*attributes, pool);
}

std::optional<protocol::SecondaryAttribute> Qualities::attribute_2nd(std::uint32_t vital) const {
  const auto pool = pool_of_vital(vital);
  if (!pool) {
    return std::nullopt;
  }
  return attribute_2nd(*pool);
}

// ---- the sequence gate ----

bool PropertySequenceGate::update(StatKey key, std::uint8_t sequence) {
  const auto it = stamps.find(key);
  if (it == stamps.end()) {
    stamps.emplace(key, sequence);
    return true;
  }
  const int s = sequence;
  const int t = it->second;
  const int distance = s > t ? s - t : t - s;
  // Half the 8-bit range or more apart means the counter wrapped: the smaller is newer.
  const bool accepted = distance < 128 ? s >= t : s <= t;
  if (!accepted) {
    ++rejected;
    return false;
  }
  it->second = sequence;
  return true;
}

// ---- decoding ----

namespace {

template <class Msg, class Convert>
std::optional<QualityUpdate> read_update(protocol::ByteView body, StatKind kind, Convert convert) {
  protocol::Reader reader(body, 4);
  auto message = Msg::read(reader);
  if (!message) {
    return std::nullopt;
  }
  QualityUpdate update;
  if constexpr (requires { message->body.object; }) {
    update.object = message->body.object;
  }
  update.value = convert(message->body.value);
  update.key = StatKey::of(kind, message->body.property_id);
  update.sequence = message->body.sequence;
  return update;
}

// Each opcode pair: the private form (no object, the player) and the public form.
template <class Private, class Public, class Convert>
std::optional<QualityUpdate> read_pair(std::uint32_t opcode, protocol::ByteView body, StatKind kind,
                                       Convert convert) {
  if (opcode == Private::OPCODE) {
    return read_update<Private>(body, kind, convert);
  }
  return read_update<Public>(body, kind, convert);
}

template <class Msg>
std::optional<QualityRemoval> read_removal(protocol::ByteView body, StatKind kind) {
  protocol::Reader reader(body, 4);
  auto message = Msg::read(reader);
  if (!message) {
    return std::nullopt;
  }
  QualityRemoval removal;
  if constexpr (requires { message->body.object; }) {
    removal.object = message->body.object;
  }
  removal.key = StatKey::of(kind, message->body.property_id);
  removal.sequence = message->body.sequence;
  return removal;
}

}  // namespace

namespace update {

bool is_update_opcode(std::uint32_t opcode) {
  return opcode >= 0x02CD && opcode <= 0x02EA;
}

std::optional<QualityUpdate> decode(std::uint32_t opcode, protocol::ByteView body) {
  using namespace protocol;
  namespace sv = stat_value;
  const auto u32 = [](auto make) { return [make](std::uint32_t v) { return make(v); }; };
  switch (opcode) {
    case 0x02CD:
    case 0x02CE:
      return read_pair<QualitiesPrivateUpdateInt, QualitiesUpdateInt>(
          opcode, body, StatKind::Int, [](std::int32_t v) { return sv::Int{v}; });
    case 0x02CF:
    case 0x02D0:
      return read_pair<QualitiesPrivateUpdateInt64, QualitiesUpdateInt64>(
          opcode, body, StatKind::Int64, [](std::int64_t v) { return sv::Int64{v}; });
    case 0x02D1:
    case 0x02D2:
      return read_pair<QualitiesPrivateUpdateBool, QualitiesUpdateBool>(
          opcode, body, StatKind::Bool, [](std::int32_t v) { return sv::Bool{v != 0}; });
    case 0x02D3:
    case 0x02D4:
      return read_pair<QualitiesPrivateUpdateFloat, QualitiesUpdateFloat>(
          opcode, body, StatKind::Float, [](double v) { return sv::Float{v}; });
    case 0x02D5:
    case 0x02D6:
      return read_pair<QualitiesPrivateUpdateString, QualitiesUpdateString>(
          opcode, body, StatKind::String, [](const AlignedString& v) { return sv::Str{v.text}; });
    case 0x02D7:
    case 0x02D8:
      return read_pair<QualitiesPrivateUpdateDataId, QualitiesUpdateDataId>(
          opcode, body, StatKind::DataId, [](std::uint32_t v) { return sv::Did{DataId{v}}; });
    case 0x02D9:
    case 0x02DA:
      return read_pair<QualitiesPrivateUpdateInstanceId, QualitiesUpdateInstanceId>(
          opcode, body, StatKind::InstanceId, [](ObjectId v) { return sv::Iid{v}; });
    case 0x02DB:
    case 0x02DC:
      return read_pair<QualitiesPrivateUpdatePosition, QualitiesUpdatePosition>(
          opcode, body, StatKind::Position, [](const PositionWire& v) { return sv::Position{v}; });
    case 0x02DD:
    case 0x02DE:
      return read_pair<QualitiesPrivateUpdateSkill, QualitiesUpdateSkill>(
          opcode, body, StatKind::Skill, [](const protocol::Skill& v) { return sv::Skill{v}; });
    case 0x02DF:
    case 0x02E0:
      return read_pair<QualitiesPrivateUpdateSkillLevel, QualitiesUpdateSkillLevel>(
          opcode, body, StatKind::Skill, u32([](std::uint32_t v) { return sv::SkillLevel{v}; }));
    case 0x02E1:
    case 0x02E2:
      return read_pair<QualitiesPrivateUpdateSkillAc, QualitiesUpdateSkillAc>(
          opcode, body, StatKind::Skill,
          u32([](std::uint32_t v) { return sv::SkillAdvancementClass{v}; }));
    case 0x02E3:
    case 0x02E4:
      return read_pair<QualitiesPrivateUpdateAttribute, QualitiesUpdateAttribute>(
          opcode, body, StatKind::Attribute,
          [](const protocol::Attribute& v) { return sv::Attribute{v}; });
    case 0x02E5:
    case 0x02E6:
      return read_pair<QualitiesPrivateUpdateAttributeLevel, QualitiesUpdateAttributeLevel>(
          opcode, body, StatKind::Attribute,
          u32([](std::uint32_t v) { return sv::AttributeLevel{v}; }));
    case 0x02E7:
    case 0x02E8:
      return read_pair<QualitiesPrivateUpdateAttribute2nd, QualitiesUpdateAttribute2nd>(
          opcode, body, StatKind::Attribute2nd,
          [](const SecondaryAttribute& v) { return sv::Attribute2nd{v}; });
    case 0x02E9:
    case 0x02EA:
      return read_pair<QualitiesPrivateUpdateAttribute2ndLevel, QualitiesUpdateAttribute2ndLevel>(
          opcode, body, StatKind::Attribute2nd,
          u32([](std::uint32_t v) { return sv::Attribute2ndLevel{v}; }));
    default:
      return std::nullopt;
  }
}

bool answers_a_raise_update(const QualityUpdate& update) {
  if (std::holds_alternative<stat_value::Attribute2nd>(update.value)) {
    return true;
  }
  const std::uint16_t id = update.key.id();
  switch (update.key.kind()) {
    case StatKind::Skill:
    case StatKind::Attribute:
      return true;
    case StatKind::Int:
      return id == 24 || id == 25;  // AvailableSkillCredits, Level
    case StatKind::Int64:
      return id == 1 || id == 2;  // TotalExperience, AvailableExperience
    default:
      return false;
  }
}

}  // namespace update

namespace remove {

bool is_remove_opcode(std::uint32_t opcode) {
  return (opcode >= 0x01D1 && opcode <= 0x01DE) || opcode == 0x02B8 || opcode == 0x02B9;
}

std::optional<QualityRemoval> decode(std::uint32_t opcode, protocol::ByteView body) {
  using namespace protocol;
  switch (opcode) {
    case 0x01D1:
      return read_removal<QualitiesPrivateRemoveInt>(body, StatKind::Int);
    case 0x01D2:
      return read_removal<QualitiesRemoveInt>(body, StatKind::Int);
    case 0x01D3:
      return read_removal<QualitiesPrivateRemoveBool>(body, StatKind::Bool);
    case 0x01D4:
      return read_removal<QualitiesRemoveBool>(body, StatKind::Bool);
    case 0x01D5:
      return read_removal<QualitiesPrivateRemoveFloat>(body, StatKind::Float);
    case 0x01D6:
      return read_removal<QualitiesRemoveFloat>(body, StatKind::Float);
    case 0x01D7:
      return read_removal<QualitiesPrivateRemoveString>(body, StatKind::String);
    case 0x01D8:
      return read_removal<QualitiesRemoveString>(body, StatKind::String);
    case 0x01D9:
      return read_removal<QualitiesPrivateRemoveDataId>(body, StatKind::DataId);
    case 0x01DA:
      return read_removal<QualitiesRemoveDataId>(body, StatKind::DataId);
    case 0x01DB:
      return read_removal<QualitiesPrivateRemoveInstanceId>(body, StatKind::InstanceId);
    case 0x01DC:
      return read_removal<QualitiesRemoveInstanceId>(body, StatKind::InstanceId);
    case 0x01DD:
      return read_removal<QualitiesPrivateRemovePosition>(body, StatKind::Position);
    case 0x01DE:
      return read_removal<QualitiesRemovePosition>(body, StatKind::Position);
    case 0x02B8:
      return read_removal<QualitiesPrivateRemoveInt64>(body, StatKind::Int64);
    case 0x02B9:
      return read_removal<QualitiesRemoveInt64>(body, StatKind::Int64);
    default:
      return std::nullopt;
  }
}

}  // namespace remove

// ---- forms ----

void write_form(std::string& out, StatKind kind) {
  static constexpr const char* kNames[] = {"Int",       "Int",          "Float",    "Position",
                                           "Skill",     "String",       "DataId",   "InstanceId",
                                           "Attribute", "Attribute2nd", "Unused10", "Unused11",
                                           "Unused12",  "Bool",         "Int64"};
  out += kNames[static_cast<std::size_t>(kind) < 15 ? static_cast<std::size_t>(kind) : 0];
}

void write_form(std::string& out, StatKey key) {
  out += "StatKey(";
  primitives::write_hex(out, key.raw, 8);
  out += ")";
}

namespace stat_value {
void write_form(std::string& out, const StatValue& value) {
  using primitives::write_wrapped;
  std::visit(
      Overloaded{
          [&](const Int& v) { write_wrapped(out, "Int", v.value); },
          [&](const Int64& v) { write_wrapped(out, "Int64", v.value); },
          [&](const Bool& v) { write_wrapped(out, "Bool", v.value); },
          [&](const Float& v) { write_wrapped(out, "Float", v.value); },
          [&](const Str& v) { write_wrapped(out, "Str", v.value); },
          [&](const Did& v) { write_wrapped(out, "Did", v.value); },
          [&](const Iid& v) { write_wrapped(out, "Iid", v.value); },
          [&](const Position& v) { write_wrapped(out, "Position", v.value); },
          [&](const Skill& v) { write_wrapped(out, "Skill", v.value); },
          [&](const SkillLevel& v) { write_wrapped(out, "SkillLevel", v.value); },
          [&](const SkillAdvancementClass& v) {
            write_wrapped(out, "SkillAdvancementClass", v.value);
          },
          [&](const Attribute& v) { write_wrapped(out, "Attribute", v.value); },
          [&](const AttributeLevel& v) { write_wrapped(out, "AttributeLevel", v.value); },
          [&](const Attribute2nd& v) { write_wrapped(out, "Attribute2nd", v.value); },
          [&](const Attribute2ndLevel& v) { write_wrapped(out, "Attribute2ndLevel", v.value); },
      },
      value);
}
}  // namespace stat_value

void write_form(std::string& out, const QualityUpdate& value) {
  RecordForm(out, "QualityUpdate")
      .field("object", value.object)
      .field("value", value.value)
      .field("key", value.key)
      .field("sequence", value.sequence)
      .end();
}

void write_form(std::string& out, const QualityRemoval& value) {
  RecordForm(out, "QualityRemoval")
      .field("object", value.object)
      .field("key", value.key)
      .field("sequence", value.sequence)
      .end();
}

void write_form(std::string& out, const PropertySequenceGate& value) {
  RecordForm(out, "PropertySequenceGate")
      .field("stamps", std::vector<std::pair<StatKey, std::uint8_t>>(value.stamps.begin(),
                                                                     value.stamps.end()))
      .field("rejected", value.rejected)
      .end();
}

void write_form(std::string& out, Outcome outcome) {
  switch (outcome) {
    case Outcome::Stale:
      out += "Stale";
      return;
    case Outcome::Applied:
      out += "Applied";
      return;
    case Outcome::Unstorable:
      out += "Unstorable";
      return;
  }
}

void write_form(std::string& out, const Qualities& value) {
  RecordForm(out, "Qualities")
      .field("weenie_type", value.weenie_type)
      .field("ints", as_list(value.ints))
      .field("int64s", as_list(value.int64s))
      .field("bools", as_list(value.bools))
      .field("floats", as_list(value.floats))
      .field("strings", as_list(value.strings))
      .field("dids", as_list(value.dids))
      .field("iids", as_list(value.iids))
      .field("positions", as_list(value.positions))
      .field("attributes", value.attributes)
      .field("skills", as_list(value.skills))
      .field("spell_book", as_list(value.spell_book))
      .field("enchantments", value.enchantments())
      .field("event_filter", value.event_filter)
      .field("creation_profiles", value.creation_profiles)
      .field("wcid_dword", value.wcid_dword)
      .end();
}

}  // namespace ostrel::client_model

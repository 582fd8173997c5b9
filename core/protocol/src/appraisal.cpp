#include <ostrel/protocol/appraisal.hpp>

#include <ostrel/primitives/try.hpp>

namespace ostrel::protocol {

using primitives::RecordForm;
namespace bits = appraisal_bits;

namespace {

template <std::size_t N>
Result<std::array<std::uint32_t, N>> read_words(Reader& reader) {
  std::array<std::uint32_t, N> words{};
  for (std::uint32_t& word : words) {
    word = OSTREL_TRY(reader.u32());
  }
  return words;
}

template <std::size_t N>
void write_words(Writer& writer, const std::array<std::uint32_t, N>& words) {
  for (std::uint32_t word : words) {
    writer.u32(word);
  }
}

Result<void> read_word(Reader& reader, std::uint32_t flags, std::uint32_t bit,
                       std::optional<std::uint32_t>& target) {
  if ((flags & bit) != 0) {
    target = OSTREL_TRY(reader.u32());
  }
  return {};
}

void write_word(Writer& writer, const std::optional<std::uint32_t>& word) {
  if (word) {
    writer.u32(*word);
  }
}

template <class T>
Result<void> read_member(Reader& reader, std::uint32_t flags, std::uint32_t bit,
                         std::optional<T>& target) {
  if ((flags & bit) != 0) {
    target = OSTREL_TRY(T::read(reader));
  }
  return {};
}

template <class T>
void write_member(Writer& writer, const std::optional<T>& member) {
  if (member) {
    member->write(writer);
  }
}

}  // namespace

Result<ArmorProfile> ArmorProfile::read(Reader& reader) {
  ArmorProfile p;
  for (float* field : {&p.mod_vs_slash, &p.mod_vs_pierce, &p.mod_vs_bludgeon, &p.mod_vs_cold,
                       &p.mod_vs_fire, &p.mod_vs_acid, &p.mod_vs_nether, &p.mod_vs_electric}) {
    *field = OSTREL_TRY(reader.f32());
  }
  return p;
}

void ArmorProfile::write(Writer& writer) const {
  for (float field : {mod_vs_slash, mod_vs_pierce, mod_vs_bludgeon, mod_vs_cold, mod_vs_fire,
                      mod_vs_acid, mod_vs_nether, mod_vs_electric}) {
    writer.f32(field);
  }
}

Result<CreatureAppraisalProfile> CreatureAppraisalProfile::read(Reader& reader) {
  CreatureAppraisalProfile p;
  p.flags = OSTREL_TRY(reader.u32());
  p.health = OSTREL_TRY(reader.u32());
  p.max_health = OSTREL_TRY(reader.u32());
  // The attributes come first although their bit is the higher one.
  if ((p.flags & 0x8) != 0) {
    p.attributes = OSTREL_TRY(read_words<10>(reader));
  }
  OSTREL_TRY_VOID(read_word(reader, p.flags, 0x1, p.enchantment_bitfield));
  return p;
}

void CreatureAppraisalProfile::write(Writer& writer) const {
  writer.u32(flags);
  writer.u32(health);
  writer.u32(max_health);
  if (attributes) {
    write_words(writer, *attributes);
  }
  write_word(writer, enchantment_bitfield);
}

Result<WeaponProfile> WeaponProfile::read(Reader& reader) {
  WeaponProfile p;
  p.damage_type = OSTREL_TRY(reader.u32());
  p.weapon_time = OSTREL_TRY(reader.i32());
  p.weapon_skill = OSTREL_TRY(reader.u32());
  p.weapon_damage = OSTREL_TRY(reader.i32());
  p.damage_variance = OSTREL_TRY(reader.f64());
  p.damage_mod = OSTREL_TRY(reader.f64());
  p.weapon_length = OSTREL_TRY(reader.f64());
  p.max_velocity = OSTREL_TRY(reader.f64());
  p.weapon_offense = OSTREL_TRY(reader.f64());
  p.max_velocity_estimated = OSTREL_TRY(reader.i32());
  return p;
}

void WeaponProfile::write(Writer& writer) const {
  writer.u32(damage_type);
  writer.i32(weapon_time);
  writer.u32(weapon_skill);
  writer.i32(weapon_damage);
  writer.f64(damage_variance);
  writer.f64(damage_mod);
  writer.f64(weapon_length);
  writer.f64(max_velocity);
  writer.f64(weapon_offense);
  writer.i32(max_velocity_estimated);
}

Result<HookAppraisalProfile> HookAppraisalProfile::read(Reader& reader) {
  HookAppraisalProfile p;
  p.bitfield = OSTREL_TRY(reader.u32());
  p.valid_locations = OSTREL_TRY(reader.u32());
  p.ammo_type = OSTREL_TRY(reader.u32());
  return p;
}

void HookAppraisalProfile::write(Writer& writer) const {
  writer.u32(bitfield);
  writer.u32(valid_locations);
  writer.u32(ammo_type);
}

namespace {

using Table = PropertyTables::Table;

struct TableBit {
  Table table;
  std::uint32_t bit;
};

constexpr TableBit kProfileTables[] = {
    {Table::Ints, bits::kInts},     {Table::Int64s, bits::kInt64s},   {Table::Bools, bits::kBools},
    {Table::Floats, bits::kFloats}, {Table::Strings, bits::kStrings}, {Table::Dids, bits::kDids},
};

}  // namespace

Result<AppraisalProfile> AppraisalProfile::read(Reader& reader) {
  AppraisalProfile p;
  p.flags = OSTREL_TRY(reader.u32());
  p.success_flag = OSTREL_TRY(reader.u32());
  const std::uint32_t f = p.flags;
  for (const TableBit& entry : kProfileTables) {
    if ((f & entry.bit) != 0) {
      OSTREL_TRY_VOID(p.tables.read_table(reader, entry.table));
    }
  }
  if ((f & bits::kSpellBook) != 0) {
    p.spell_book = OSTREL_TRY(reader.packed_fixed_list<std::uint32_t>());
  }
  OSTREL_TRY_VOID(read_member(reader, f, bits::kArmorProfile, p.armor_profile));
  OSTREL_TRY_VOID(read_member(reader, f, bits::kCreatureProfile, p.creature_profile));
  OSTREL_TRY_VOID(read_member(reader, f, bits::kWeaponProfile, p.weapon_profile));
  OSTREL_TRY_VOID(read_member(reader, f, bits::kHookProfile, p.hook_profile));
  OSTREL_TRY_VOID(read_word(reader, f, bits::kArmorEnchantment, p.armor_enchantment));
  OSTREL_TRY_VOID(read_word(reader, f, bits::kWeaponEnchantment, p.weapon_enchantment));
  OSTREL_TRY_VOID(read_word(reader, f, bits::kResistEnchantment, p.resist_enchantment));
  if ((f & bits::kBaseArmor) != 0) {
    p.base_armor = OSTREL_TRY(read_words<9>(reader));
  }
  return p;
}

Result<void> AppraisalProfile::write(Writer& writer) const {
  writer.u32(flags);
  writer.u32(success_flag);
  for (const TableBit& entry : kProfileTables) {
    OSTREL_TRY_VOID(tables.write_table(writer, entry.table));
  }
  if (spell_book) {
    OSTREL_TRY_VOID(writer.packed_list(*spell_book, [](Writer& w, std::uint32_t v) { w.u32(v); }));
  }
  write_member(writer, armor_profile);
  write_member(writer, creature_profile);
  write_member(writer, weapon_profile);
  write_member(writer, hook_profile);
  write_word(writer, armor_enchantment);
  write_word(writer, weapon_enchantment);
  write_word(writer, resist_enchantment);
  if (base_armor) {
    write_words(writer, *base_armor);
  }
  return {};
}

void write_form(std::string& out, const ArmorProfile& p) {
  RecordForm(out, "ArmorProfile")
      .field("mod_vs_slash", p.mod_vs_slash)
      .field("mod_vs_pierce", p.mod_vs_pierce)
      .field("mod_vs_bludgeon", p.mod_vs_bludgeon)
      .field("mod_vs_cold", p.mod_vs_cold)
      .field("mod_vs_fire", p.mod_vs_fire)
      .field("mod_vs_acid", p.mod_vs_acid)
      .field("mod_vs_nether", p.mod_vs_nether)
      .field("mod_vs_electric", p.mod_vs_electric)
      .end();
}

void write_form(std::string& out, const CreatureAppraisalProfile& p) {
  RecordForm(out, "CreatureAppraisalProfile")
      .field("flags", p.flags)
      .field("health", p.health)
      .field("max_health", p.max_health)
      .field("attributes", p.attributes)
      .field("enchantment_bitfield", p.enchantment_bitfield)
      .end();
}

void write_form(std::string& out, const WeaponProfile& p) {
  RecordForm(out, "WeaponProfile")
      .field("damage_type", p.damage_type)
      .field("weapon_time", p.weapon_time)
      .field("weapon_skill", p.weapon_skill)
      .field("weapon_damage", p.weapon_damage)
      .field("damage_variance", p.damage_variance)
      .field("damage_mod", p.damage_mod)
      .field("weapon_length", p.weapon_length)
      .field("max_velocity", p.max_velocity)
      .field("weapon_offense", p.weapon_offense)
      .field("max_velocity_estimated", p.max_velocity_estimated)
      .end();
}

void write_form(std::string& out, const HookAppraisalProfile& p) {
  RecordForm(out, "HookAppraisalProfile")
      .field("bitfield", p.bitfield)
      .field("valid_locations", p.valid_locations)
      .field("ammo_type", p.ammo_type)
      .end();
}

void write_form(std::string& out, const AppraisalProfile& p) {
  RecordForm(out, "AppraisalProfile")
      .field("flags", p.flags)
      .field("success_flag", p.success_flag)
      .field("tables", p.tables)
      .field("spell_book", p.spell_book)
      .field("armor_profile", p.armor_profile)
      .field("creature_profile", p.creature_profile)
      .field("weapon_profile", p.weapon_profile)
      .field("hook_profile", p.hook_profile)
      .field("armor_enchantment", p.armor_enchantment)
      .field("weapon_enchantment", p.weapon_enchantment)
      .field("resist_enchantment", p.resist_enchantment)
      .field("base_armor", p.base_armor)
      .end();
}

}  // namespace ostrel::protocol

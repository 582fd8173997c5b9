#include <ostrel/assets/form.hpp>
#include <ostrel/assets/spell_table.hpp>

#include "read.hpp"

#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

// The scrambling exchanges each byte's two halves; it is its own inverse.
std::vector<std::uint8_t> unscramble(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  for (auto& byte : out) {
    byte = static_cast<std::uint8_t>(((byte << 4) | (byte >> 4)) & 0xFF);
  }
  return out;
}

AssetResult<std::vector<std::uint8_t>> read_scrambled(dat::Cursor& cursor) {
  auto bytes = OSTREL_TRY(cursor.packobj_string_bytes());
  return unscramble(bytes);
}

std::string fmt_tuple(const std::tuple<double, float, float>& value) {
  std::string out = "Some((";
  primitives::write_form(out, std::get<0>(value));
  out += ", ";
  primitives::write_form(out, std::get<1>(value));
  out += ", ";
  primitives::write_form(out, std::get<2>(value));
  out += "))";
  return out;
}

}  // namespace

AssetResult<std::string> obfuscated_string(dat::Cursor& cursor) {
  auto bytes = OSTREL_TRY(read_scrambled(cursor));
  return primitives::cp1252::decode(std::span<const std::uint8_t>(bytes));
}

std::uint32_t elf_hash(std::span<const std::uint8_t> bytes) {
  std::uint32_t h = 0;
  for (std::uint8_t byte : bytes) {
    // The game hashes its texts as signed chars: bytes from 0x80 subtract.
    const auto signed_byte =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
    h = (h << 4) + signed_byte;
    const std::uint32_t g = h & 0xF0000000U;
    if (g != 0) {
      h = (h & 0x0FFFFFFFU) ^ (g >> 24);
    }
  }
  return h;
}

std::uint32_t spell_comp_key(std::span<const std::uint8_t> name,
                             std::span<const std::uint8_t> description,
                             const CompKeyConstants& constants) {
  std::uint32_t name_hash = elf_hash(name);
  if (constants.modulus != 0) {
    name_hash %= constants.modulus;
  }
  std::uint32_t description_hash = elf_hash(description);
  if (description_hash >= constants.threshold) {
    description_hash += constants.addend;
  }
  return name_hash + description_hash;
}

AssetResult<SpellBase> read_spell_base(dat::Cursor& cursor, SpellForm form,
                                       const CompKeyConstants& key) {
  SpellBase spell;
  auto name = OSTREL_TRY(read_scrambled(cursor));
  auto description = OSTREL_TRY(read_scrambled(cursor));
  spell.school = OSTREL_TRY(cursor.u32());
  spell.icon = OSTREL_TRY(cursor.u32());
  spell.category = OSTREL_TRY(cursor.u32());
  spell.bitfield = OSTREL_TRY(cursor.u32());
  spell.base_mana = OSTREL_TRY(cursor.i32());
  spell.base_range_constant = OSTREL_TRY(cursor.f32());
  spell.base_range_mod = OSTREL_TRY(cursor.f32());
  spell.power = OSTREL_TRY(cursor.i32());
  spell.spell_economy_mod = OSTREL_TRY(cursor.f32());
  spell.formula_version = OSTREL_TRY(cursor.u32());
  spell.component_loss = OSTREL_TRY(cursor.f32());
  spell.meta_spell_type = OSTREL_TRY(cursor.u32());
  if (spell.meta_spell_type < 1 || spell.meta_spell_type > 15) {
    return std::unexpected(AssetError::unknown_tag("meta-spell type", spell.meta_spell_type));
  }
  spell.meta_spell_id = OSTREL_TRY(cursor.u32());
  if (spell.meta_spell_type == 1 || spell.meta_spell_type == 12) {
    auto duration = OSTREL_TRY(cursor.f64());
    auto second = OSTREL_TRY(cursor.f32());
    auto third = OSTREL_TRY(cursor.f32());
    spell.duration = std::tuple{duration, second, third};
  } else if (spell.meta_spell_type == 7) {
    spell.portal_lifetime = OSTREL_TRY(cursor.f64());
  }
  for (auto& slot : spell.raw_comps) {
    slot = OSTREL_TRY(cursor.u32());
  }
  spell.comp_key = spell_comp_key(name, description, key);
  for (std::uint32_t slot : spell.raw_comps) {
    if (slot != 0) {
      spell.comps.push_back(slot - spell.comp_key);
    }
  }
  spell.name = primitives::cp1252::decode(std::span<const std::uint8_t>(name));
  spell.description = primitives::cp1252::decode(std::span<const std::uint8_t>(description));
  spell.caster_effect = OSTREL_TRY(cursor.u32());
  spell.target_effect = OSTREL_TRY(cursor.u32());
  spell.fizzle_effect = OSTREL_TRY(cursor.u32());
  spell.recovery_interval = OSTREL_TRY(cursor.f64());
  spell.recovery_amount = OSTREL_TRY(cursor.f32());
  if (form == SpellForm::Modern) {
    spell.display_order = OSTREL_TRY(cursor.i32());
    spell.non_component_target_type = OSTREL_TRY(cursor.u32());
    spell.mana_mod = OSTREL_TRY(cursor.i32());
  }
  return spell;
}

AssetResult<std::pair<std::map<std::uint32_t, SpellBase>, std::uint32_t>> read_spells(
    dat::Cursor& cursor, SpellForm form, const CompKeyConstants& key) {
  auto count = OSTREL_TRY(cursor.u16());
  auto buckets = OSTREL_TRY(cursor.u16());
  std::map<std::uint32_t, SpellBase> spells;
  for (std::uint16_t i = 0; i < count; ++i) {
    auto spell_id = OSTREL_TRY(cursor.u32());
    auto spell = OSTREL_TRY(read_spell_base(cursor, form, key));
    spells.insert_or_assign(spell_id, std::move(spell));
  }
  return std::pair{std::move(spells), std::uint32_t{buckets}};
}

AssetResult<SpellTable> SpellTable::decode(dat::Cursor& cursor) {
  return decode_with(cursor, kSpellCompKey);
}

AssetResult<SpellTable> SpellTable::decode_classic(dat::Cursor& cursor) {
  return decode_classic_with(cursor, kSpellCompKey);
}

AssetResult<SpellTable> SpellTable::decode_with(dat::Cursor& cursor, const CompKeyConstants& key) {
  SpellTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto spells = OSTREL_TRY(read_spells(cursor, SpellForm::Modern, key));
  table.spells = std::move(spells.first);
  table.spell_buckets = spells.second;
  auto header = OSTREL_TRY(cursor.u32());
  table.spellset_bucket_index = static_cast<std::uint8_t>(header >> 24);
  const std::uint32_t set_count = header & 0x00FFFFFFU;
  for (std::uint32_t i = 0; i < set_count; ++i) {
    auto set_id = OSTREL_TRY(cursor.u32());
    auto tier_count = OSTREL_TRY(cursor.u32());
    SpellSet set;
    for (std::uint32_t t = 0; t < tier_count; ++t) {
      auto pieces = OSTREL_TRY(cursor.u32());
      auto n = OSTREL_TRY(cursor.u32());
      std::vector<std::uint32_t> ids;
      for (std::uint32_t k = 0; k < n; ++k) {
        auto spell_id = OSTREL_TRY(cursor.u32());
        ids.push_back(spell_id);
      }
      if (!set.tiers.emplace(pieces, std::move(ids)).second) {
        return std::unexpected(AssetError::unsupported("repeated spell-set piece count", pieces));
      }
    }
    table.spellsets.insert_or_assign(set_id, std::move(set));
  }
  return table;
}

AssetResult<SpellTable> SpellTable::decode_classic_with(dat::Cursor& cursor,
                                                        const CompKeyConstants& key) {
  SpellTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  const std::size_t start = cursor.pos;
  // Classic data come in both spell-record forms and say nothing of which: the form that
  // reads the payload exactly is the one, the longer form tried first.
  auto modern = read_spells(cursor, SpellForm::Modern, key);
  std::optional<std::pair<std::map<std::uint32_t, SpellBase>, std::uint32_t>> spells;
  AssetError first_error;
  if (modern && cursor.at_end()) {
    spells = std::move(*modern);
  } else {
    first_error = modern ? AssetError(dat::DatError::trailing(cursor.remaining())) : modern.error();
    cursor.pos = start;
    auto classic = read_spells(cursor, SpellForm::Classic, key);
    if (!classic || !cursor.at_end()) {
      return std::unexpected(first_error);
    }
    spells = std::move(*classic);
  }
  table.spells = std::move(spells->first);
  table.spell_buckets = spells->second;
  bool all_zero = !table.spells.empty();
  for (const auto& [spell_id, spell] : table.spells) {
    all_zero = all_zero && spell.formula_version == 0;
  }
  if (all_zero) {
    for (auto& [spell_id, spell] : table.spells) {
      spell.formula_version = 1;
    }
  }
  return table;
}

AssetResult<SpellComponentTable> SpellComponentTable::decode(dat::Cursor& cursor) {
  SpellComponentTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto count = OSTREL_TRY(cursor.u16());
  table.buckets = OSTREL_TRY(cursor.u16());
  for (std::uint16_t i = 0; i < count; ++i) {
    auto component_id = OSTREL_TRY(cursor.u32());
    SpellComponent component;
    component.name = OSTREL_TRY(obfuscated_string(cursor));
    component.category = OSTREL_TRY(cursor.u32());
    component.icon = OSTREL_TRY(cursor.u32());
    component.component_type = OSTREL_TRY(cursor.u32());
    component.gesture = OSTREL_TRY(cursor.u32());
    component.time = OSTREL_TRY(cursor.f32());
    component.text = OSTREL_TRY(obfuscated_string(cursor));
    component.cdm = OSTREL_TRY(cursor.f32());
    table.components.insert_or_assign(component_id, std::move(component));
  }
  return table;
}

void write_form(std::string& out, const SpellBase& value) {
  std::string duration = "None";
  if (value.duration) {
    duration = fmt_tuple(*value.duration);
  }
  RecordForm(out, "SpellBase")
      .field("name", value.name)
      .field("description", value.description)
      .field("school", value.school)
      .field("icon", value.icon)
      .field("category", value.category)
      .field("bitfield", value.bitfield)
      .field("base_mana", value.base_mana)
      .field("base_range_constant", value.base_range_constant)
      .field("base_range_mod", value.base_range_mod)
      .field("power", value.power)
      .field("spell_economy_mod", value.spell_economy_mod)
      .field("formula_version", value.formula_version)
      .field("component_loss", value.component_loss)
      .field("meta_spell_type", value.meta_spell_type)
      .field("meta_spell_id", value.meta_spell_id)
      .raw_field("duration", duration)
      .field("portal_lifetime", value.portal_lifetime)
      .field("raw_comps", value.raw_comps)
      .field("comp_key", value.comp_key)
      .field("comps", value.comps)
      .field("caster_effect", value.caster_effect)
      .field("target_effect", value.target_effect)
      .field("fizzle_effect", value.fizzle_effect)
      .field("recovery_interval", value.recovery_interval)
      .field("recovery_amount", value.recovery_amount)
      .field("display_order", value.display_order)
      .field("non_component_target_type", value.non_component_target_type)
      .field("mana_mod", value.mana_mod)
      .end();
}

void write_form(std::string& out, const SpellSet& value) {
  RecordForm(out, "SpellSet").field("tiers", map_form(value.tiers)).end();
}

void write_form(std::string& out, const SpellTable& value) {
  RecordForm(out, "SpellTable")
      .field("id", value.id)
      .field("spell_buckets", value.spell_buckets)
      .field("spells", map_form(value.spells))
      .field("spellset_bucket_index", value.spellset_bucket_index)
      .field("spellsets", map_form(value.spellsets))
      .end();
}

void write_form(std::string& out, const SpellComponent& value) {
  RecordForm(out, "SpellComponent")
      .field("name", value.name)
      .field("category", value.category)
      .field("icon", value.icon)
      .field("component_type", value.component_type)
      .field("gesture", value.gesture)
      .field("time", value.time)
      .field("text", value.text)
      .field("cdm", value.cdm)
      .end();
}

void write_form(std::string& out, const SpellComponentTable& value) {
  RecordForm(out, "SpellComponentTable")
      .field("id", value.id)
      .field("buckets", value.buckets)
      .field("components", map_form(value.components))
      .end();
}

}  // namespace ostrel::assets

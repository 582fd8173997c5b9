#pragma once

// The spell table with its equipment spell sets, and the spell component table. The served
// game scrambles their names and descriptions (each byte's two halves exchanged) and stores
// each spell's components offset by a key derived from the spell's own texts.

#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/error.hpp>
#include <ostrel/dat/cursor.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ostrel::assets {

// The three numbers of the component key: the name's hash is reduced modulo `modulus`, the
// description's hash is raised by `addend` when it is at or above `threshold`. The served
// game's spell-table format fixes them; their values are not known to this program, so
// `kSpellCompKey` is a neutral stand-in (modulus 0 means no reduction, a threshold no hash
// reaches) until they are supplied here. `raw_comps` keeps the stored slots either way, so a
// caller holding the real numbers can derive the components itself with `spell_comp_key`.
struct CompKeyConstants {
  std::uint32_t modulus = 0;
  std::uint32_t threshold = 0xFFFFFFFF;
  std::uint32_t addend = 0;
  friend bool operator==(const CompKeyConstants&, const CompKeyConstants&) = default;
};

inline constexpr CompKeyConstants kSpellCompKey{};

// The ELF symbol hash of the System V ABI over bytes taken as signed 8-bit values.
std::uint32_t elf_hash(std::span<const std::uint8_t> bytes);
// The key from the unscrambled name and description bytes.
std::uint32_t spell_comp_key(std::span<const std::uint8_t> name,
                             std::span<const std::uint8_t> description,
                             const CompKeyConstants& constants);

struct SpellBase {
  std::string name;
  std::string description;
  std::uint32_t school = 0;
  std::uint32_t icon = 0;
  std::uint32_t category = 0;
  std::uint32_t bitfield = 0;
  std::int32_t base_mana = 0;
  float base_range_constant = 0.0F;
  float base_range_mod = 0.0F;
  std::int32_t power = 0;
  float spell_economy_mod = 0.0F;
  std::uint32_t formula_version = 0;
  float component_loss = 0.0F;
  std::uint32_t meta_spell_type = 0;
  std::uint32_t meta_spell_id = 0;
  // Meta-spell types 1 and 12 only: the duration and the two floats stored after it.
  std::optional<std::tuple<double, float, float>> duration;
  // Meta-spell type 7 only.
  std::optional<double> portal_lifetime;
  std::array<std::uint32_t, 8> raw_comps{};
  std::uint32_t comp_key = 0;
  std::vector<std::uint32_t> comps;
  std::uint32_t caster_effect = 0;
  std::uint32_t target_effect = 0;
  std::uint32_t fizzle_effect = 0;
  double recovery_interval = 0.0;
  float recovery_amount = 0.0F;
  // 0 in the classic form of the record.
  std::int32_t display_order = 0;
  std::uint32_t non_component_target_type = 0;
  std::int32_t mana_mod = 0;
  friend bool operator==(const SpellBase&, const SpellBase&) = default;
};

struct SpellSet {
  // Pieces worn -> spells granted at that count.
  std::map<std::uint32_t, std::vector<std::uint32_t>> tiers;
  friend bool operator==(const SpellSet&, const SpellSet&) = default;
};

// With or without the three trailing fields of the spell record.
enum class SpellForm : std::uint8_t { Classic, Modern };

struct SpellTable : Decode<SpellTable> {
  DataId id;
  std::uint32_t spell_buckets = 0;
  std::map<std::uint32_t, SpellBase> spells;
  std::uint8_t spellset_bucket_index = 0;
  std::map<std::uint32_t, SpellSet> spellsets;

  static AssetResult<SpellTable> decode(dat::Cursor& cursor);
  static AssetResult<SpellTable> decode_classic(dat::Cursor& cursor);
  // The same readings with chosen component-key constants.
  static AssetResult<SpellTable> decode_with(dat::Cursor& cursor, const CompKeyConstants& key);
  static AssetResult<SpellTable> decode_classic_with(dat::Cursor& cursor,
                                                     const CompKeyConstants& key);
  friend bool operator==(const SpellTable&, const SpellTable&) = default;
};

struct SpellComponent {
  std::string name;
  std::uint32_t category = 0;
  std::uint32_t icon = 0;
  std::uint32_t component_type = 0;
  std::uint32_t gesture = 0;
  float time = 0.0F;
  std::string text;
  float cdm = 0.0F;
  friend bool operator==(const SpellComponent&, const SpellComponent&) = default;
};

struct SpellComponentTable : Decode<SpellComponentTable> {
  DataId id;
  std::uint32_t buckets = 0;
  std::map<std::uint32_t, SpellComponent> components;

  static AssetResult<SpellComponentTable> decode(dat::Cursor& cursor);
  friend bool operator==(const SpellComponentTable&, const SpellComponentTable&) = default;
};

// A scrambled packed-object string, unscrambled and decoded from Windows-1252.
AssetResult<std::string> obfuscated_string(dat::Cursor& cursor);

AssetResult<SpellBase> read_spell_base(dat::Cursor& cursor, SpellForm form,
                                       const CompKeyConstants& key = kSpellCompKey);
// The spell hash table: the spells and the stored bucket count.
AssetResult<std::pair<std::map<std::uint32_t, SpellBase>, std::uint32_t>> read_spells(
    dat::Cursor& cursor, SpellForm form, const CompKeyConstants& key = kSpellCompKey);

void write_form(std::string& out, const SpellBase& value);
void write_form(std::string& out, const SpellSet& value);
void write_form(std::string& out, const SpellTable& value);
void write_form(std::string& out, const SpellComponent& value);
void write_form(std::string& out, const SpellComponentTable& value);

}  // namespace ostrel::assets

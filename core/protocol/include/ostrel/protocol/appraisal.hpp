#pragma once

// The appraisal profile: what examining an object revealed (its property tables, spells and,
// by kind of object, its armour, creature, weapon or hook profile). Its byte form is also
// the record form of the kept-appraisals file, so write followed by read gives the profile
// back unchanged.

#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/qualities.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::protocol {

// 32 bytes: the protection factor against each damage type.
struct ArmorProfile {
  float mod_vs_slash = 0;
  float mod_vs_pierce = 0;
  float mod_vs_bludgeon = 0;
  float mod_vs_cold = 0;
  float mod_vs_fire = 0;
  float mod_vs_acid = 0;
  float mod_vs_nether = 0;
  float mod_vs_electric = 0;

  static Result<ArmorProfile> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const ArmorProfile&) const = default;
};

// flags, health, max_health, then the ten attributes (bit 0x8) before the enchantment
// word (bit 0x1).
struct CreatureAppraisalProfile {
  std::uint32_t flags = 0;
  std::uint32_t health = 0;
  std::uint32_t max_health = 0;
  std::optional<std::array<std::uint32_t, 10>> attributes;
  std::optional<std::uint32_t> enchantment_bitfield;

  static Result<CreatureAppraisalProfile> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const CreatureAppraisalProfile&) const = default;
};

// 60 bytes.
struct WeaponProfile {
  std::uint32_t damage_type = 0;
  std::int32_t weapon_time = 0;
  std::uint32_t weapon_skill = 0;
  std::int32_t weapon_damage = 0;
  double damage_variance = 0;
  double damage_mod = 0;
  double weapon_length = 0;
  double max_velocity = 0;
  double weapon_offense = 0;
  std::int32_t max_velocity_estimated = 0;

  static Result<WeaponProfile> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const WeaponProfile&) const = default;
};

// 12 bytes.
struct HookAppraisalProfile {
  std::uint32_t bitfield = 0;
  std::uint32_t valid_locations = 0;
  std::uint32_t ammo_type = 0;

  static Result<HookAppraisalProfile> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const HookAppraisalProfile&) const = default;
};

// The bits of AppraisalProfile::flags. The members travel in this order, which is not the
// order of the bits; bits 0x8000 and above select nothing and stay in flags.
namespace appraisal_bits {
inline constexpr std::uint32_t kInts = 0x1;
inline constexpr std::uint32_t kInt64s = 0x2000;
inline constexpr std::uint32_t kBools = 0x2;
inline constexpr std::uint32_t kFloats = 0x4;
inline constexpr std::uint32_t kStrings = 0x8;
inline constexpr std::uint32_t kDids = 0x1000;
inline constexpr std::uint32_t kSpellBook = 0x10;
inline constexpr std::uint32_t kArmorProfile = 0x80;
inline constexpr std::uint32_t kCreatureProfile = 0x100;
inline constexpr std::uint32_t kWeaponProfile = 0x20;
inline constexpr std::uint32_t kHookProfile = 0x40;
inline constexpr std::uint32_t kArmorEnchantment = 0x200;
inline constexpr std::uint32_t kWeaponEnchantment = 0x800;
inline constexpr std::uint32_t kResistEnchantment = 0x400;
inline constexpr std::uint32_t kBaseArmor = 0x4000;
}  // namespace appraisal_bits

struct AppraisalProfile {
  std::uint32_t flags = 0;
  std::uint32_t success_flag = 0;
  // Six tables are used; iids and positions never travel in a profile.
  PropertyTables tables;
  std::optional<std::vector<std::uint32_t>> spell_book;
  std::optional<ArmorProfile> armor_profile;
  std::optional<CreatureAppraisalProfile> creature_profile;
  std::optional<WeaponProfile> weapon_profile;
  std::optional<HookAppraisalProfile> hook_profile;
  std::optional<std::uint32_t> armor_enchantment;
  std::optional<std::uint32_t> weapon_enchantment;
  std::optional<std::uint32_t> resist_enchantment;
  // Head, chest, groin, bicep, wrist, hand, thigh, shin, foot.
  std::optional<std::array<std::uint32_t, 9>> base_armor;

  static Result<AppraisalProfile> read(Reader& reader);
  // flags and success_flag as held, then every present member: presence, not the flags,
  // decides what is written.
  Result<void> write(Writer& writer) const;

  bool operator==(const AppraisalProfile&) const = default;
};

void write_form(std::string& out, const ArmorProfile& value);
void write_form(std::string& out, const CreatureAppraisalProfile& value);
void write_form(std::string& out, const WeaponProfile& value);
void write_form(std::string& out, const HookAppraisalProfile& value);
void write_form(std::string& out, const AppraisalProfile& value);

}  // namespace ostrel::protocol

#pragma once

// Enchantments, a character's enchantment registry and the pages of a spell book. The
// records carry numbers only; the rules build their own registry from them.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

// 12 bytes, inline in an enchantment.
struct StatMod {
  std::uint32_t kind = 0;
  std::uint32_t key = 0;
  float value = 0;

  static Result<StatMod> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const StatMod&) const = default;
};

// 60 bytes, 64 with the spell-set id, which follows exactly when the high half of
// `category_word` is non-zero.
struct Enchantment {
  std::uint32_t id = 0;
  std::uint32_t category_word = 0;
  std::int32_t power_level = 0;
  double start_time = 0;
  double duration = 0;
  ObjectId caster;
  float degrade_modifier = 0;
  float degrade_limit = 0;
  double last_time_degraded = 0;
  StatMod smod;
  std::optional<std::uint32_t> spell_set_id;

  static Result<Enchantment> read(Reader& reader);
  // Refuses, writing nothing, a spell-set id whose presence disagrees with the category
  // word: the reader would take the record apart differently.
  Result<void> write(Writer& writer) const;

  bool operator==(const Enchantment&) const = default;
};

// `flags` selects the members; the wire order is multiplicative (0x1), additive (0x2),
// cooldowns (0x8), then vitae (0x4). Bits above 0x8 select nothing and stay in `flags`.
struct EnchantmentRegistry {
  std::uint32_t flags = 0;
  std::optional<std::vector<Enchantment>> multiplicative;
  std::optional<std::vector<Enchantment>> additive;
  std::optional<std::vector<Enchantment>> cooldowns;
  std::optional<Enchantment> vitae;

  static Result<EnchantmentRegistry> read(Reader& reader);
  // `flags` as held, then the present members; presence, not the flags, decides.
  Result<void> write(Writer& writer) const;

  bool operator==(const EnchantmentRegistry&) const = default;
};

// One spell of a spell book. The current form is one f32 of 2.0 or more (the likelihood
// plus 2.0); the older form is 12 bytes, whose first two words are kept as `legacy`.
struct SpellBookPage {
  float casting_likelihood = 0;
  std::optional<std::pair<float, std::uint32_t>> legacy;

  static Result<SpellBookPage> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const SpellBookPage&) const = default;
};

inline constexpr std::size_t kEnchantmentWireSize = 60;

void write_form(std::string& out, const StatMod& value);
void write_form(std::string& out, const Enchantment& value);
void write_form(std::string& out, const EnchantmentRegistry& value);
void write_form(std::string& out, const SpellBookPage& value);

}  // namespace ostrel::protocol

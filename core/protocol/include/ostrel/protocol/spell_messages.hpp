#pragma once

// Spell book and enchantment messages: a spell added to or removed from the spell book
// (the removal is also the client's request), and enchantments added, replaced, removed,
// dispelled or purged after the player description delivered them whole.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/enchantments.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct MagicRemoveSpell {
  static constexpr std::uint32_t OPCODE = 0x01A8;
  std::uint32_t layered_spell_id = 0;

  static Result<MagicRemoveSpell> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicRemoveSpell&) const = default;
};

struct MagicUpdateSpell {
  static constexpr std::uint32_t OPCODE = 0x02C1;
  std::uint32_t layered_spell_id = 0;

  static Result<MagicUpdateSpell> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicUpdateSpell&) const = default;
};

struct MagicUpdateEnchantment {
  static constexpr std::uint32_t OPCODE = 0x02C2;
  Enchantment enchantment;

  static Result<MagicUpdateEnchantment> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicUpdateEnchantment&) const = default;
};

struct MagicRemoveEnchantment {
  static constexpr std::uint32_t OPCODE = 0x02C3;
  std::uint32_t layered_spell_id = 0;

  static Result<MagicRemoveEnchantment> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicRemoveEnchantment&) const = default;
};

struct MagicUpdateMultipleEnchantments {
  static constexpr std::uint32_t OPCODE = 0x02C4;
  std::vector<Enchantment> enchantments;

  static Result<MagicUpdateMultipleEnchantments> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicUpdateMultipleEnchantments&) const = default;
};

struct MagicRemoveMultipleEnchantments {
  static constexpr std::uint32_t OPCODE = 0x02C5;
  std::vector<std::uint32_t> layered_spell_ids;

  static Result<MagicRemoveMultipleEnchantments> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicRemoveMultipleEnchantments&) const = default;
};

struct MagicPurgeEnchantments {
  static constexpr std::uint32_t OPCODE = 0x02C6;

  static Result<MagicPurgeEnchantments> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicPurgeEnchantments&) const = default;
};

struct MagicDispelEnchantment {
  static constexpr std::uint32_t OPCODE = 0x02C7;
  std::uint32_t layered_spell_id = 0;

  static Result<MagicDispelEnchantment> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicDispelEnchantment&) const = default;
};

struct MagicDispelMultipleEnchantments {
  static constexpr std::uint32_t OPCODE = 0x02C8;
  std::vector<std::uint32_t> layered_spell_ids;

  static Result<MagicDispelMultipleEnchantments> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicDispelMultipleEnchantments&) const = default;
};

struct MagicPurgeBadEnchantments {
  static constexpr std::uint32_t OPCODE = 0x0312;

  static Result<MagicPurgeBadEnchantments> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicPurgeBadEnchantments&) const = default;
};

void write_form(std::string& out, const MagicRemoveSpell& value);
void write_form(std::string& out, const MagicUpdateSpell& value);
void write_form(std::string& out, const MagicUpdateEnchantment& value);
void write_form(std::string& out, const MagicRemoveEnchantment& value);
void write_form(std::string& out, const MagicUpdateMultipleEnchantments& value);
void write_form(std::string& out, const MagicRemoveMultipleEnchantments& value);
void write_form(std::string& out, const MagicPurgeEnchantments& value);
void write_form(std::string& out, const MagicDispelEnchantment& value);
void write_form(std::string& out, const MagicDispelMultipleEnchantments& value);
void write_form(std::string& out, const MagicPurgeBadEnchantments& value);

}  // namespace ostrel::protocol

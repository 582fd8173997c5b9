#pragma once

// The game data character creation is made from, read once when the creation screen loads:
// the character-generator table, every clothing table its starting gear names, and the skill
// table.

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/material.hpp>
#include <ostrel/assets/skill_table.hpp>
#include <ostrel/primitives/asset.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::chargen {

// Shared between the tables and every creation state made from them rather than copied.
using ClothingMap = std::map<primitives::DataId, assets::ClothingTable>;
using SharedClothing = std::shared_ptr<const ClothingMap>;

// Where the tables live when the enum mapper does not say.
inline constexpr primitives::DataId kDefaultCharGenTable{0x0E000002};
inline constexpr primitives::DataId kDefaultSkillTable{0x0E000004};

struct CreationTables {
  assets::CharGen chargen;
  SharedClothing clothing = std::make_shared<const ClothingMap>();
  assets::SkillTable skills;

  // Nothing when the character-generator table or the skill table is missing or does not
  // decode; a clothing table that cannot be read only leaves its colours out.
  static std::optional<CreationTables> read(const primitives::AssetSource& source);

  // The heritage's genders in the table's order; empty for an unknown heritage.
  std::vector<std::uint32_t> sex_keys(std::uint32_t heritage) const;

  const assets::HeritageGroup* group(std::uint32_t heritage) const;
  const assets::SexCg* sex(std::uint32_t heritage, std::uint32_t gender) const;
};

}  // namespace ostrel::chargen

#pragma once

// Built-in character builds for each content era, offered on the profession page beside the
// game's own templates: which attributes to take and which skills to train and specialise,
// with texts on the build and what to do after creation.

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/skill_table.hpp>
#include <ostrel/chargen/tables.hpp>
#include <ostrel/primitives/era.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::chargen {

struct CharGenState;

struct Variant {
  // Empty: every heritage.
  std::vector<std::uint32_t> heritages;
  // Strength, Endurance, Coordination, Quickness, Focus, Self.
  std::array<std::int32_t, 6> attributes{};
  std::vector<std::uint32_t> specialized;
  std::vector<std::uint32_t> trained;
  std::vector<std::string_view> plan;
  friend bool operator==(const Variant&, const Variant&) = default;
};

struct Preset {
  std::string_view key;
  std::string_view title;
  std::string_view summary;
  std::string_view description;
  std::vector<std::string_view> plan;
  std::string_view heritage_note;
  std::string_view source;
  std::string_view caveat;
  std::vector<Variant> variants;
  friend bool operator==(const Preset&, const Preset&) = default;
};

struct Fits {
  std::int32_t used = 0;
  std::int32_t left = 0;
  friend bool operator==(const Fits&, const Fits&) = default;
};
struct OtherHeritages {
  std::vector<std::uint32_t> heritages;
  friend bool operator==(const OtherHeritages&, const OtherHeritages&) = default;
};
struct Unavailable {
  friend bool operator==(const Unavailable&, const Unavailable&) = default;
};

using Fit = std::variant<Fits, OtherHeritages, Unavailable>;

// The presets of one era, in the order the screen lists them.
std::span<const Preset> presets_for(primitives::EraId era);

// The first variant for the heritage (an empty heritage list serves every heritage).
const Variant* variant(const Preset& preset, std::uint32_t heritage);
// Every heritage the variants name, in order of first appearance.
std::vector<std::uint32_t> heritages(const Preset& preset);

// The skill credits the lists cost the heritage; false (with the sum so far) at a skill the
// heritage cannot take or whose price is unknown. A skill in both lists is priced once, as
// specialised.
std::pair<bool, std::uint32_t> credits_used(const assets::CharGen& tables,
                                            const assets::SkillTable& skills,
                                            std::uint32_t heritage,
                                            std::span<const std::uint32_t> specialized,
                                            std::span<const std::uint32_t> trained);

Fit fit(const Variant& chosen, const assets::CharGen& tables, const assets::SkillTable& skills,
        std::uint32_t heritage, const primitives::EraFeatures& features);
Fit fit(const Preset& preset, const CreationTables& tables, std::uint32_t heritage,
        const primitives::EraFeatures& features);

// The skill's value at that class with the variant's attributes (wire order).
std::int32_t start_value(const assets::SkillTable& skills, std::uint32_t skill,
                         std::uint32_t skill_class, const std::array<std::int32_t, 6>& attributes);

// The preset's variant for the state's heritage, when it fits (unspent credits allowed) and
// a gender is chosen: attributes and skills as the variant says, the preset attached.
bool apply_preset(CharGenState& state, const CreationTables& tables, const Preset& preset);

}  // namespace ostrel::chargen

#pragma once

// Rules over a spell's component formula: its size, its strongest power component (scarab),
// the reduced formula of scarabs and tapers, and what its last component lets it target.

#include <array>
#include <cstdint>
#include <span>

namespace ostrel::rules {

// Eight component ids filled from the front; 0 is an empty place.
using SpellFormula = std::array<std::uint32_t, 8>;

inline constexpr std::uint32_t kTaperComponent = 188;

struct PowerComponent {
  std::uint32_t component = 0;
  std::uint32_t rank = 0;
  friend constexpr bool operator==(PowerComponent, PowerComponent) = default;
};

// 1 to 10 for a ranked power component, else 0 (id 111 included).
std::uint32_t power_component_rank(std::uint32_t component);

std::uint32_t num_spell_components(const SpellFormula& formula);
// (0, 0) when the formula has no ranked power component.
PowerComponent find_most_powerful_power_component(const SpellFormula& formula);
SpellFormula scarab_only_formula(const SpellFormula& formula);
// Object type bits the formula's target component allows; 0 for none.
std::uint32_t formula_target_type(std::span<const std::uint32_t> components);

}  // namespace ostrel::rules

#include <ostrel/rules/magic.hpp>

#include <algorithm>

namespace ostrel::rules {

namespace {

bool is_power_component(std::uint32_t c) {
  return (c >= 1 && c <= 6) || c == 110 || c == 111 || c == 112 || c == 192 || c == 193;
}

constexpr std::array<std::uint32_t, 10> kTapers{1, 2, 3, 3, 4, 4, 3, 4, 4, 4};

constexpr std::uint32_t kCreature = 0x10;
constexpr std::uint32_t kItems = 0x88B8F;
constexpr std::uint32_t kPortalAndLifeStone = 0x10010000;

}  // namespace

std::uint32_t power_component_rank(std::uint32_t component) {
  if (component >= 1 && component <= 6) {
    return component;
  }
  switch (component) {
    case 110:
      return 7;
    case 112:
      return 8;
    case 192:
      return 9;
    case 193:
      return 10;
    default:
      return 0;
  }
}

std::uint32_t num_spell_components(const SpellFormula& formula) {
  return static_cast<std::uint32_t>(
      std::count_if(formula.begin(), formula.end(), [](std::uint32_t c) { return c != 0; }));
}

PowerComponent find_most_powerful_power_component(const SpellFormula& formula) {
  PowerComponent best;
  for (std::uint32_t c : formula) {
    if (c == 0) {
      continue;
    }
    const std::uint32_t rank = power_component_rank(c);
    if (rank > best.rank) {
      best = PowerComponent{c, rank};
    }
  }
  return best;
}

SpellFormula scarab_only_formula(const SpellFormula& formula) {
  SpellFormula reduced{};
  std::size_t kept = 0;
  for (std::uint32_t c : formula) {
    if (c == 0) {
      break;
    }
    if (is_power_component(c)) {
      reduced[kept++] = c;
    }
  }
  const PowerComponent strongest = find_most_powerful_power_component(reduced);
  if (strongest.rank >= 1 && strongest.rank <= 10) {
    for (std::uint32_t i = 0; i < kTapers[strongest.rank - 1] && kept < reduced.size(); ++i) {
      reduced[kept++] = kTaperComponent;
    }
  }
  return reduced;
}

std::uint32_t formula_target_type(std::span<const std::uint32_t> components) {
  if (components.empty()) {
    return 0;
  }
  SpellFormula places{};
  std::copy_n(components.begin(), std::min<std::size_t>(components.size(), 8), places.begin());
  for (std::size_t i = 0; i < 5; ++i) {
    if (places[i] == 0) {
      return 0;
    }
  }
  std::size_t target = 4;
  while (target + 1 < places.size() && places[target + 1] != 0) {
    ++target;
  }
  const std::uint32_t c = places[target];
  if ((c >= 49 && c <= 56) || (c >= 60 && c <= 62) || c == 190) {
    return kCreature;
  }
  if (c == 57) {
    return kItems;
  }
  if (c == 59) {
    return kPortalAndLifeStone;
  }
  return 0;
}

}  // namespace ostrel::rules

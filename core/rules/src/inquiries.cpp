#include <ostrel/rules/inquiries.hpp>

#include <cmath>

namespace ostrel::rules {

namespace {

constexpr double kTwo31 = 2147483648.0;

std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), detail::kI32Max));
}

// 1 below a load of 1, falling to 0 at a load of 2.
float load_modifier(float load) {
  if (load < 1.0F) {
    return 1.0F;
  }
  if (load < 2.0F) {
    return 2.0F - load;
  }
  return 0.0F;
}

std::size_t last_rank(const std::vector<std::uint32_t>& list) {
  if (list.empty() || list.size() > std::numeric_limits<std::uint32_t>::max()) {
    return 0;
  }
  return list.size() - 1;
}

}  // namespace

std::optional<std::uint32_t> formula_value(const assets::SkillFormula& formula, std::uint32_t a1,
                                           std::uint32_t a2) {
  if (formula.z == 0) {
    return std::nullopt;
  }
  const std::uint32_t numerator = formula.w + formula.x * a1 + formula.y * a2;
  const float quotient = static_cast<float>(numerator) / static_cast<float>(formula.z);
  const double rounded = std::floor(static_cast<double>(quotient) + 0.5);
  if (std::isnan(rounded) || rounded >= kTwo31) {
    return static_cast<std::uint32_t>(0x80000000U);
  }
  return static_cast<std::uint32_t>(rounded);
}

std::int32_t encumbrance_capacity_in(std::int32_t strength, std::int32_t augmentations,
                                     const primitives::WorldRules& rules) {
  const std::int32_t s =
      saturate(static_cast<std::int64_t>(strength) + rules.burden_strength_bonus);
  if (s <= 0) {
    return 0;
  }
  const std::int32_t bonus = saturate(30 * static_cast<std::int64_t>(augmentations));
  const std::int64_t base = 150 * static_cast<std::int64_t>(s);
  if (bonus < 0) {
    return saturate(base);
  }
  const std::int32_t extra = saturate(std::min<std::int64_t>(bonus, 150) * s);
  return saturate(static_cast<std::int64_t>(extra) + saturate(base));
}

float load_from(std::int32_t burden, std::int32_t capacity) {
  if (capacity <= 0) {
    return 3.0F;
  }
  if (burden < 0) {
    return 0.0F;
  }
  return static_cast<float>(burden) / static_cast<float>(capacity);
}

float run_rate_from(std::uint32_t run, std::uint32_t stamina, float load, float run_scale) {
  float r = static_cast<float>(std::min<std::uint32_t>(run, 0x80000000U));
  if (stamina == 0) {
    r = 0.0F;
  }
  // The served formula jumps to 4.5 at exactly 800 and falls back to about 3.2 above it,
  // though its limit is 3.75; the cap is kept for every skill from 800 up.
  if (r >= 800.0F) {
    return 4.5F;
  }
  const float m = load_modifier(load);
  return ((r / (r + 200.0F) * 11.0F * m + 4.0F) / run_scale) * 0.25F;
}

std::uint32_t attribute_raise_10_count(const assets::XpTable& table, std::uint32_t ranks,
                                       RaiseList list) {
  const std::size_t last =
      last_rank(list == RaiseList::Vital ? table.vital_xp : table.attribute_xp);
  if (last <= ranks) {
    return 0;
  }
  return static_cast<std::uint32_t>(std::min<std::size_t>(last - ranks, 10));
}

std::uint32_t attribute_cost_to_raise_10(const assets::XpTable& table, std::uint32_t ranks,
                                         std::uint32_t spent, RaiseList list) {
  const std::vector<std::uint32_t>& costs =
      list == RaiseList::Vital ? table.vital_xp : table.attribute_xp;
  const std::size_t last = last_rank(costs);
  if (last <= ranks) {
    return 0;
  }
  const std::size_t target = ranks + std::min<std::size_t>(last - ranks, 10);
  return costs[target] > spent ? costs[target] - spent : 0;
}

}  // namespace ostrel::rules

#include <ostrel/launch/dat.hpp>

#include <fmt/format.h>

#include <array>

namespace ostrel::launch {
namespace {

constexpr std::array<std::string_view, 4> kRoleNames{"portal", "cell", "local", "highres"};

}  // namespace

std::string_view role_name(DatRole role) {
  return kRoleNames[static_cast<std::size_t>(role)];
}

std::optional<DatRole> parse_role(std::string_view text) {
  for (std::size_t i = 0; i < kRoleNames.size(); ++i) {
    if (kRoleNames[i] == text) {
      return static_cast<DatRole>(i);
    }
  }
  return std::nullopt;
}

DatKind DatKind::of(std::uint32_t data_set, std::uint32_t subset) {
  switch (data_set) {
    case 1:
      if (subset == 0) {
        return DatKind{Portal{}};
      }
      if (subset == dat::kHighResSubset) {
        return DatKind{HighRes{}};
      }
      return DatKind{Other{data_set, subset}};
    case 2:
      return DatKind{Cell{subset}};
    case 3:
      return DatKind{Local{subset}};
    default:
      return DatKind{Other{data_set, subset}};
  }
}

bool DatKind::fits(DatRole role) const {
  switch (role) {
    case DatRole::Portal:
      return std::holds_alternative<Portal>(value);
    case DatRole::Cell:
      return std::holds_alternative<Cell>(value);
    case DatRole::Local:
      return std::holds_alternative<Local>(value);
    case DatRole::HighRes:
      return std::holds_alternative<HighRes>(value);
  }
  return false;
}

std::string DatKind::text() const {
  if (std::holds_alternative<Portal>(value)) {
    return "Portal";
  }
  if (std::holds_alternative<HighRes>(value)) {
    return "HighRes";
  }
  if (const Cell* cell = std::get_if<Cell>(&value)) {
    return fmt::format("Cell {{ region: {} }}", cell->region);
  }
  if (const Local* local = std::get_if<Local>(&value)) {
    return fmt::format("Local {{ language: {} }}", local->language);
  }
  const Other& other = std::get<Other>(value);
  return fmt::format("Other {{ data_set: {}, subset: {} }}", other.data_set, other.subset);
}

std::expected<std::uint32_t, std::string> reading(
    DatRole role, primitives::ContainerEra expected,
    const dat::DatResult<dat::IterationSummary>& outcome) {
  if (!outcome) {
    return std::unexpected(outcome.error().message());
  }
  const DatKind kind = DatKind::of(outcome->data_set, outcome->data_subset);
  if (outcome->era == expected && kind.fits(role)) {
    // The iteration list holds signed numbers; a set's iterations are never negative, and a
    // negative one keeps its bits so that no known era is matched by accident.
    return static_cast<std::uint32_t>(outcome->latest);
  }
  if (expected == primitives::ContainerEra::Modern) {
    return std::unexpected(fmt::format("this is a {} file, not {}", kind.text(), role_name(role)));
  }
  return std::unexpected(
      fmt::format("this is not the {} file from before Corvessa", role_name(role)));
}

}  // namespace ostrel::launch

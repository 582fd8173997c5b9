#include <ostrel/launch/choices.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/launch/paths.hpp>
#include <ostrel/primitives/era.hpp>

namespace ostrel::launch::choices {
namespace {

using primitives::EraId;

std::expected<DatDirs, LaunchError> passed_through(
    const std::optional<std::filesystem::path>& eor,
    const std::optional<std::filesystem::path>& older) {
  if (!eor) {
    return std::unexpected(LaunchError::of(LaunchError::Kind::NoEorFolder));
  }
  return DatDirs{*eor, older};
}

}  // namespace

SetKind required_set_for(const World& world) {
  if (world.world_base) {
    if (const auto kind = parse_set_kind(client_contract::ascii_lower(*world.world_base))) {
      return *kind;
    }
  }
  if (world.era) {
    if (const std::optional<EraId> era = EraId::parse(*world.era)) {
      switch (era->value()) {
        case EraId::Launch:
          return SetKind::Original;
        case EraId::Infiltration:
          return SetKind::Classic;
        case EraId::Eor:
          return SetKind::Modern;
      }
    }
  }
  return SetKind::Modern;
}

SetKind pair_kind_for(const World& world) {
  return required_set_for(world) == SetKind::Original ? SetKind::Original : SetKind::Classic;
}

std::expected<DatDirs, LaunchError> dat_dirs(std::optional<std::string_view> era_name,
                                             const std::optional<std::filesystem::path>& eor,
                                             const std::optional<std::filesystem::path>& older) {
  const std::optional<EraId> era = era_name ? EraId::parse(*era_name) : std::nullopt;
  if (!era || *era == EraId::Eor) {
    return passed_through(eor, older);
  }
  if (!older) {
    return std::unexpected(LaunchError::of(*era == EraId::Launch
                                               ? LaunchError::Kind::NeedsOriginal
                                               : LaunchError::Kind::NeedsClassic));
  }
  if (!eor) {
    return std::unexpected(LaunchError::of(LaunchError::Kind::NoEorFolder));
  }
  if (same_path(*eor, *older)) {
    return DatDirs{*eor, std::nullopt};
  }
  return DatDirs{*eor, older};
}

std::expected<DatDirs, LaunchError> dat_dirs_for(
    const World& world, const std::optional<std::filesystem::path>& eor,
    const std::optional<std::filesystem::path>& older) {
  switch (required_set_for(world)) {
    case SetKind::Classic:
      return dat_dirs("infiltration", eor, older);
    case SetKind::Original:
      return dat_dirs("launch", eor, older);
    case SetKind::Modern:
      break;
  }
  return passed_through(eor, older);
}

}  // namespace ostrel::launch::choices

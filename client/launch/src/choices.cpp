#include <ostrel/launch/choices.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/launch/paths.hpp>
#include <ostrel/primitives/era.hpp>

namespace ostrel::launch::choices {
namespace {

using primitives::EraId;

std::expected<DatDirs, ChoiceError> passed_through(
    const std::optional<std::filesystem::path>& eor,
    const std::optional<std::filesystem::path>& older) {
  if (!eor) {
    return std::unexpected(ChoiceError::NoEorFolder);
  }
  return DatDirs{*eor, older};
}

}  // namespace

std::string_view sentence(ChoiceError error) {
  switch (error) {
    case ChoiceError::NoEorFolder:
      return "Choose the End of Retail folder in Data Files.";
    case ChoiceError::NeedsClassic:
      return "This world needs the February 2005 files. Choose that folder in Data Files.";
    case ChoiceError::NeedsOriginal:
      return "This world needs the 1999 Retail CD files. Choose that folder in Data Files.";
  }
  return "Choose the End of Retail folder in Data Files.";
}

void write_form(std::string& out, ChoiceError error) {
  switch (error) {
    case ChoiceError::NoEorFolder:
      out += "NoEorFolder";
      return;
    case ChoiceError::NeedsClassic:
      out += "NeedsClassic";
      return;
    case ChoiceError::NeedsOriginal:
      out += "NeedsOriginal";
      return;
  }
}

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

std::expected<DatDirs, ChoiceError> dat_dirs(std::optional<std::string_view> era_name,
                                             const std::optional<std::filesystem::path>& eor,
                                             const std::optional<std::filesystem::path>& older) {
  const std::optional<EraId> era = era_name ? EraId::parse(*era_name) : std::nullopt;
  if (!era || *era == EraId::Eor) {
    return passed_through(eor, older);
  }
  if (!older) {
    return std::unexpected(*era == EraId::Launch ? ChoiceError::NeedsOriginal
                                                 : ChoiceError::NeedsClassic);
  }
  if (!eor) {
    return std::unexpected(ChoiceError::NoEorFolder);
  }
  if (same_path(*eor, *older)) {
    return DatDirs{*eor, std::nullopt};
  }
  return DatDirs{*eor, older};
}

std::expected<DatDirs, ChoiceError> dat_dirs_for(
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

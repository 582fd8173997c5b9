#include <array>
#include <ostrel/client-contract/player_option.hpp>

namespace ostrel::client_contract {

namespace {

constexpr std::array<std::string_view, kPlayerOptionCount> kNames{
    "ViewCombatTarget",
    "SalvageMultiple",
    "MainPackPreferred",
    "VividTargetingIndicator",
    "ShowTooltips",
    "CoordinatesOnRadar",
    "SideBySideVitals",
    "SpellDuration",
    "DisableMostWeatherEffects",
    "DisableDistanceFog",
    "PersistentAtDay",
    "DisableHouseRestrictionEffects",
    "UseCraftSuccessDialog",
    "ConfirmVolatileRareUse",
    "DisplayTimeStamps",
    "FilterLanguage",
    "ShowHelm",
    "ShowCloak",
    "IgnoreAllegianceRequests",
    "IgnoreFellowshipRequests",
    "DisplayAllegianceLogonNotifications",
    "FellowshipShareXP",
    "FellowshipShareLoot",
    "FellowshipAutoAcceptRequests",
    "AcceptLootPermits",
    "UseDeception",
    "AllowGive",
    "IgnoreTradeRequests",
    "DragItemOnPlayerOpensSecureTrade",
    "DisplayDateOfBirth",
    "DisplayAge",
    "DisplayChessRank",
    "DisplayFishingSkill",
    "DisplayNumberDeaths",
    "DisplayNumberCharacterTitles",
    "ToggleRun",
    "AdvancedCombatUI",
    "AutoTarget",
    "AutoRepeatAttack",
    "UseChargeAttack",
    "LeadMissileTargets",
    "UseFastMissiles",
    "StayInChatMode",
    "HearAllegianceChat",
    "HearGeneralChat",
    "HearTradeChat",
    "HearLFGChat",
    "HearRoleplayChat",
    "HearSocietyChat",
    "HearPKDeaths",
    "LockUI",
    "AppearOffline",
};

}  // namespace

std::string_view name(PlayerOption option) {
  return kNames[static_cast<std::size_t>(option)];
}

std::optional<PlayerOption> player_option_from(std::uint8_t number) {
  if (number >= kPlayerOptionCount) {
    return std::nullopt;
  }
  return static_cast<PlayerOption>(number);
}

void write_form(std::string& out, PlayerOption option) {
  out += name(option);
}

}  // namespace ostrel::client_contract

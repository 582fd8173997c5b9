#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::client_contract {

// The character options the UI reads and sets, in the game's order.
enum class PlayerOption : std::uint8_t {
  ViewCombatTarget,
  SalvageMultiple,
  MainPackPreferred,
  VividTargetingIndicator,
  ShowTooltips,
  CoordinatesOnRadar,
  SideBySideVitals,
  SpellDuration,
  DisableMostWeatherEffects,
  DisableDistanceFog,
  PersistentAtDay,
  DisableHouseRestrictionEffects,
  UseCraftSuccessDialog,
  ConfirmVolatileRareUse,
  DisplayTimeStamps,
  FilterLanguage,
  ShowHelm,
  ShowCloak,
  IgnoreAllegianceRequests,
  IgnoreFellowshipRequests,
  DisplayAllegianceLogonNotifications,
  FellowshipShareXP,
  FellowshipShareLoot,
  FellowshipAutoAcceptRequests,
  AcceptLootPermits,
  UseDeception,
  AllowGive,
  IgnoreTradeRequests,
  DragItemOnPlayerOpensSecureTrade,
  DisplayDateOfBirth,
  DisplayAge,
  DisplayChessRank,
  DisplayFishingSkill,
  DisplayNumberDeaths,
  DisplayNumberCharacterTitles,
  ToggleRun,
  AdvancedCombatUI,
  AutoTarget,
  AutoRepeatAttack,
  UseChargeAttack,
  LeadMissileTargets,
  UseFastMissiles,
  StayInChatMode,
  HearAllegianceChat,
  HearGeneralChat,
  HearTradeChat,
  HearLFGChat,
  HearRoleplayChat,
  HearSocietyChat,
  HearPKDeaths,
  LockUI,
  AppearOffline,
};

inline constexpr std::size_t kPlayerOptionCount = 52;

std::string_view name(PlayerOption option);
std::optional<PlayerOption> player_option_from(std::uint8_t number);
void write_form(std::string& out, PlayerOption option);

}  // namespace ostrel::client_contract

#include <ostrel/client-model/character/player_system.hpp>
#include <ostrel/client-model/objects/request.hpp>

#include <algorithm>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

primitives::EraFeatures default_world_era_features();

namespace {

enum class Word : std::uint8_t { Options, Options2 };
enum class Send : std::uint8_t { AtOnce, Later };

struct OptionRow {
  Word word;
  std::uint32_t bit;
  Send send;
};

constexpr Word O1 = Word::Options;
constexpr Word O2 = Word::Options2;
constexpr Send Now = Send::AtOnce;
constexpr Send Later = Send::Later;

// By option number, the served game's numbering that PlayerOptionChanged carries.
constexpr std::array<OptionRow, kLastOption + 1> kOptionRows = {{
    {O1, 0x00000002, Now},    // 0 AutoRepeatAttack
    {O1, 0x00000004, Now},    // 1 IgnoreAllegianceRequests
    {O1, 0x00000008, Now},    // 2 IgnoreFellowshipRequests
    {O1, 0x00020000, Later},  // 3 IgnoreTradeRequests
    {O1, 0x00010000, Later},  // 4 DisableMostWeatherEffects
    {O2, 0x00000001, Later},  // 5 PersistentAtDay
    {O1, 0x00000040, Later},  // 6 AllowGive
    {O1, 0x00000080, Later},  // 7 ViewCombatTarget
    {O1, 0x00000100, Later},  // 8 ShowTooltips
    {O1, 0x00000200, Later},  // 9 UseDeception
    {O1, 0x00000400, Later},  // 10 ToggleRun
    {O1, 0x00000800, Later},  // 11 StayInChatMode
    {O1, 0x00001000, Later},  // 12 AdvancedCombatUI
    {O1, 0x00002000, Later},  // 13 AutoTarget
    {O1, 0x00008000, Later},  // 14 VividTargetingIndicator
    {O1, 0x00040000, Now},    // 15 FellowshipShareXP
    {O1, 0x00080000, Now},    // 16 AcceptLootPermits
    {O1, 0x00100000, Now},    // 17 FellowshipShareLoot
    {O1, 0x20000000, Now},    // 18 FellowshipAutoAcceptRequests
    {O1, 0x00200000, Later},  // 19 SideBySideVitals
    {O1, 0x00400000, Later},  // 20 CoordinatesOnRadar
    {O1, 0x00800000, Later},  // 21 SpellDuration
    {O1, 0x02000000, Later},  // 22 DisableHouseRestrictionEffects
    {O1, 0x04000000, Later},  // 23 DragItemOnPlayerOpensSecureTrade
    {O1, 0x08000000, Later},  // 24 DisplayAllegianceLogonNotifications
    {O1, 0x10000000, Now},    // 25 UseChargeAttack
    {O1, 0x80000000, Later},  // 26 UseCraftSuccessDialog
    {O1, 0x40000000, Now},    // 27 HearAllegianceChat
    {O2, 0x00000002, Later},  // 28 DisplayDateOfBirth
    {O2, 0x00000020, Later},  // 29 DisplayAge
    {O2, 0x00000004, Later},  // 30 DisplayChessRank
    {O2, 0x00000008, Later},  // 31 DisplayFishingSkill
    {O2, 0x00000010, Later},  // 32 DisplayNumberDeaths
    {O2, 0x00000040, Later},  // 33 DisplayTimeStamps
    {O2, 0x00000080, Later},  // 34 SalvageMultiple
    {O2, 0x00000100, Now},    // 35 HearGeneralChat
    {O2, 0x00000200, Now},    // 36 HearTradeChat
    {O2, 0x00000400, Now},    // 37 HearLFGChat
    {O2, 0x00000800, Now},    // 38 HearRoleplayChat
    {O2, 0x00001000, Now},    // 39 AppearOffline
    {O2, 0x00002000, Later},  // 40 DisplayNumberCharacterTitles
    {O2, 0x00004000, Later},  // 41 MainPackPreferred
    {O2, 0x00008000, Now},    // 42 LeadMissileTargets
    {O2, 0x00010000, Now},    // 43 UseFastMissiles
    {O2, 0x00020000, Later},  // 44 FilterLanguage
    {O2, 0x00040000, Later},  // 45 ConfirmVolatileRareUse
    {O2, 0x00080000, Now},    // 46 HearSocietyChat
    {O2, 0x00100000, Now},    // 47 ShowHelm
    {O2, 0x00200000, Later},  // 48 DisableDistanceFog
    {O2, 0x00400000, Now},    // 49 UseMouseTurning
    {O2, 0x00800000, Now},    // 50 ShowCloak
    {O2, 0x01000000, Now},    // 51 LockUI
    {O2, 0x02000000, Now},    // 52 HearPKDeaths
}};

constexpr std::uint32_t kIgnoreFellowshipRequests = 2;
constexpr std::uint32_t kFellowshipAutoAcceptRequests = 18;

std::optional<OptionSideEffect> side_effect_of(std::uint32_t option, bool on) {
  switch (option) {
    case 4:
      return OptionSideEffect{OptionSideEffectKind::EnableWeather, !on};
    case 5:
      return OptionSideEffect{OptionSideEffectKind::SetDay, on};
    case 7:
      return OptionSideEffect{OptionSideEffectKind::TrackTarget, on};
    case 48:
      return OptionSideEffect{OptionSideEffectKind::FogEnabled, !on};
    default:
      return std::nullopt;
  }
}

void fit_spell_bars(protocol::PlayerModule& module) {
  module.spell_bars.resize(kSpellTabs);
}

protocol::BasePropertyValue value_of(protocol::PropertyKind kind,
                                     protocol::BasePropertyValue::Payload payload) {
  protocol::BasePropertyValue v;
  v.kind = kind;
  v.payload = std::move(payload);
  return v;
}

protocol::PackObjPropertyCollection& gameplay_options_of(protocol::PlayerModule& module) {
  if (!module.gameplay_options) {
    protocol::PackObjPropertyCollection fresh;
    fresh.version = 2;
    module.gameplay_options = std::move(fresh);
  }
  return *module.gameplay_options;
}

protocol::BaseProperty* entry_of(protocol::PropertyCollection& collection, std::uint32_t key) {
  for (auto& [k, property] : collection.entries) {
    if (k == key) {
      return &property;
    }
  }
  return nullptr;
}

}  // namespace

PlayerSystem::PlayerSystem() : era_features(default_world_era_features()) {}

OptionChange PlayerSystem::set_option(std::uint32_t option, bool on, ServerTime now) {
  if (option > kLastOption) {
    return {};
  }
  const OptionRow& row = kOptionRows[option];
  std::uint32_t& word = row.word == Word::Options ? options.options : options.options2;
  if (((word & row.bit) != 0) == on) {
    return {};
  }
  word = on ? (word | row.bit) : (word & ~row.bit);

  // The two fellowship options exclude each other; the linked change comes first.
  OptionChange change;
  if (on && option == kIgnoreFellowshipRequests && era_features.fellowship_auto_accept) {
    change = set_option(kFellowshipAutoAcceptRequests, false, now);
  } else if (on && option == kFellowshipAutoAcceptRequests) {
    change = set_option(kIgnoreFellowshipRequests, false, now);
  }
  if (auto effect = side_effect_of(option, on)) {
    change.side_effect = effect;
  }
  if (module) {
    module->options = options.options;
    module->options2 = options.options2;
  }
  if (row.send == Send::AtOnce) {
    change.immediate.emplace_back(option, on);
  } else {
    change.save_later = true;
    mark_dirty(now);
  }
  return change;
}

std::array<OptionSideEffect, 4> PlayerSystem::apply_player_module(
    const protocol::PlayerModule& received) {
  module = received;
  options.options = received.options;
  options.options2 = received.options2;
  shortcuts.fill(std::nullopt);
  if (received.shortcuts) {
    for (const protocol::ShortCutData& shortcut : *received.shortcuts) {
      if (shortcut.index < kShortcutSlots) {
        shortcuts[shortcut.index] = shortcut;
      }
    }
  }
  for (std::size_t tab = 0; tab < kSpellTabs; ++tab) {
    spell_tabs[tab] =
        tab < received.spell_bars.size() ? received.spell_bars[tab] : std::vector<std::uint32_t>{};
  }
  spell_filters = received.spell_filters;
  desired_comps.clear();
  if (received.desired_comps) {
    for (const auto& [component, level] : received.desired_comps->entries) {
      desired_comps.insert_or_assign(component, level);
    }
  }
  timestamp_format = received.timestamp_format;
  dirty_since.reset();
  return {{
      {OptionSideEffectKind::SetDay, (options.options2 & 0x00000001) != 0},
      {OptionSideEffectKind::FogEnabled, (options.options2 & 0x00200000) == 0},
      {OptionSideEffectKind::EnableWeather, (options.options & 0x00010000) == 0},
      {OptionSideEffectKind::TrackTarget, (options.options & 0x00000080) != 0},
  }};
}

std::optional<protocol::PlayerModule> PlayerSystem::client_packed_module() const {
  if (!module) {
    return std::nullopt;
  }
  protocol::PlayerModule packed = *module;
  if (packed.gameplay_options && packed.gameplay_options->properties.entries.empty()) {
    packed.gameplay_options.reset();
  }
  std::uint32_t flags = 0x460;
  flags |= packed.shortcuts ? 0x1U : 0U;
  flags |= packed.desired_comps ? 0x8U : 0U;
  flags |= packed.generic_qualities ? 0x100U : 0U;
  flags |= packed.gameplay_options ? 0x200U : 0U;
  packed.option_flags = flags;
  packed.timestamp_format.reset();
  fit_spell_bars(packed);
  return packed;
}

void PlayerSystem::mark_dirty(ServerTime now) {
  if (!dirty_since) {
    dirty_since = now;
  }
}

bool PlayerSystem::add_shortcut(const protocol::ShortCutData& shortcut) {
  if (shortcut.index >= kShortcutSlots) {
    return false;
  }
  shortcuts[shortcut.index] = shortcut;
  mirror_shortcuts();
  return true;
}

bool PlayerSystem::remove_shortcut(std::uint32_t slot) {
  if (slot >= kShortcutSlots || !shortcuts[slot]) {
    return false;
  }
  shortcuts[slot].reset();
  mirror_shortcuts();
  return true;
}

void PlayerSystem::mirror_shortcuts() {
  if (!module) {
    return;
  }
  std::vector<protocol::ShortCutData> held;
  for (const auto& slot : shortcuts) {
    if (slot) {
      held.push_back(*slot);
    }
  }
  module->shortcuts = held.empty() ? std::nullopt : std::optional{std::move(held)};
}

std::optional<std::uint32_t> PlayerSystem::shortcut_slot_of(ObjectId object) const {
  for (std::uint32_t slot = 0; slot < kShortcutSlots; ++slot) {
    if (shortcuts[slot] && shortcuts[slot]->object_id == object) {
      return slot;
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> PlayerSystem::first_empty_shortcut() const {
  for (std::uint32_t slot = 0; slot < kShortcutSlots; ++slot) {
    if (!shortcuts[slot]) {
      return slot;
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> PlayerSystem::first_empty_shortcut_to_the_right_of(
    std::uint32_t slot) const {
  if (slot >= kShortcutSlots) {
    return first_empty_shortcut();
  }
  for (std::uint32_t step = 1; step <= kShortcutSlots; ++step) {
    const std::uint32_t candidate = (slot + step) % kShortcutSlots;
    if (!shortcuts[candidate]) {
      return candidate;
    }
  }
  return std::nullopt;
}

bool PlayerSystem::add_spell_favorite(std::uint32_t spell, std::int32_t position,
                                      std::uint32_t tab) {
  if (tab >= kSpellTabs) {
    return false;
  }
  std::vector<std::uint32_t>& spells = spell_tabs[tab];
  if (position < 0 || static_cast<std::size_t>(position) > spells.size()) {
    spells.push_back(spell);
  } else {
    spells.insert(spells.begin() + position, spell);
  }
  mirror_spell_bar(tab);
  return true;
}

bool PlayerSystem::remove_spell_favorite(std::uint32_t spell, std::uint32_t tab) {
  if (tab >= kSpellTabs) {
    return false;
  }
  std::vector<std::uint32_t>& spells = spell_tabs[tab];
  const auto it = std::find(spells.begin(), spells.end(), spell);
  if (it == spells.end()) {
    return false;
  }
  spells.erase(it);
  mirror_spell_bar(tab);
  return true;
}

void PlayerSystem::mirror_spell_bar(std::uint32_t tab) {
  if (!module) {
    return;
  }
  fit_spell_bars(*module);
  module->spell_bars[tab] = spell_tabs[tab];
}

std::int32_t PlayerSystem::desired_comp_level(std::uint32_t component) const {
  const auto it = desired_comps.find(component);
  return it == desired_comps.end() ? 0 : it->second;
}

bool PlayerSystem::set_gameplay_option_float(std::uint32_t key, float value, ServerTime now) {
  if (!module ||
      protocol::property_type(key) != static_cast<std::uint8_t>(protocol::PropertyKind::Float)) {
    return false;
  }
  placement::set(gameplay_options_of(*module).properties,
                 protocol::BaseProperty{key, value_of(protocol::PropertyKind::Float, value)});
  mark_dirty(now);
  return true;
}

bool PlayerSystem::set_gameplay_option_string(std::uint32_t key, std::string text, ServerTime now) {
  if (!module ||
      protocol::property_type(key) != static_cast<std::uint8_t>(protocol::PropertyKind::String)) {
    return false;
  }
  placement::set(
      gameplay_options_of(*module).properties,
      protocol::BaseProperty{key, value_of(protocol::PropertyKind::String, std::move(text))});
  mark_dirty(now);
  return true;
}

bool PlayerSystem::set_chat_window_property(std::uint32_t window, std::uint32_t key,
                                            protocol::BasePropertyValue value, ServerTime now) {
  // The row list is sent back with the module: a window number past the client's own
  // windows would make it as long as the caller liked.
  if (window < 1 || window > kLastChatWindow || !module) {
    return false;
  }
  protocol::PropertyCollection& options = gameplay_options_of(*module).properties;
  if (entry_of(options, chat_window_key::kRows) == nullptr) {
    placement::set(options,
                   protocol::BaseProperty{chat_window_key::kRows,
                                          value_of(protocol::PropertyKind::Array,
                                                   std::vector<protocol::BaseProperty>{})});
  }
  protocol::BaseProperty* rows_entry = entry_of(options, chat_window_key::kRows);
  if (protocol::property_type(chat_window_key::kRows) !=
          static_cast<std::uint8_t>(protocol::PropertyKind::Array) ||
      rows_entry == nullptr || !rows_entry->value) {
    return false;
  }
  auto* rows = std::get_if<std::vector<protocol::BaseProperty>>(&rows_entry->value->payload);
  if (rows == nullptr || rows_entry->value->kind != protocol::PropertyKind::Array) {
    return false;
  }
  while (rows->size() < window) {
    rows->push_back(protocol::BaseProperty{
        chat_window_key::kRowName,
        value_of(protocol::PropertyKind::Struct, protocol::PropertyCollection{})});
  }
  protocol::BaseProperty& row = (*rows)[window - 1];
  auto* collection = row.value && row.value->kind == protocol::PropertyKind::Struct
                         ? std::get_if<protocol::PropertyCollection>(&row.value->payload)
                         : nullptr;
  if (collection == nullptr) {
    return false;
  }
  placement::set(*collection, protocol::BaseProperty{key, std::move(value)});
  mark_dirty(now);
  return true;
}

bool PlayerSystem::set_chat_window_filter(std::uint32_t window, std::uint64_t mask,
                                          ServerTime now) {
  return set_chat_window_property(window, chat_window_key::kFilter,
                                  value_of(protocol::PropertyKind::Bitfield64, mask), now);
}

bool PlayerSystem::set_chat_window_option(std::uint32_t window, std::uint32_t key,
                                          std::int32_t value, ServerTime now) {
  if (key >= chat_window_key::kFirstInteger && key <= chat_window_key::kLastInteger) {
    return set_chat_window_property(window, key, value_of(protocol::PropertyKind::Integer, value),
                                    now);
  }
  if (key == chat_window_key::kOnOff) {
    return set_chat_window_property(window, key, value_of(protocol::PropertyKind::Bool, value != 0),
                                    now);
  }
  return false;
}

std::optional<std::vector<std::pair<std::uint32_t, std::string>>>
PlayerSystem::gameplay_option_strings() const {
  if (!module) {
    return std::nullopt;
  }
  std::vector<std::pair<std::uint32_t, std::string>> strings;
  if (module->gameplay_options) {
    for (const auto& [key, property] : module->gameplay_options->properties.entries) {
      if (property.value && property.value->kind == protocol::PropertyKind::String) {
        if (const auto* text = std::get_if<std::string>(&property.value->payload)) {
          strings.emplace_back(key, *text);
        }
      }
    }
  }
  return strings;
}

namespace placement {

void set(protocol::PropertyCollection& collection, protocol::BaseProperty property) {
  const std::uint32_t key = property.name;
  for (auto& [k, held] : collection.entries) {
    if (k == key) {
      held = std::move(property);
      return;
    }
  }
  // A received collection may name a size class past the table; it is read as the largest.
  const auto size_at = [](std::uint8_t index) {
    return kBucketSizes[std::min<std::size_t>(index, kBucketSizes.size() - 1)];
  };
  if (collection.bucket_index < kBucketSizes.size() - 1 &&
      collection.entries.size() >= 2ULL * size_at(collection.bucket_index)) {
    ++collection.bucket_index;
    const std::uint32_t size = size_at(collection.bucket_index);
    std::stable_sort(
        collection.entries.begin(), collection.entries.end(),
        [size](const auto& a, const auto& b) { return a.first % size < b.first % size; });
  }
  const std::uint32_t size = size_at(collection.bucket_index);
  const auto at = std::find_if(collection.entries.begin(), collection.entries.end(),
                               [&](const auto& entry) { return entry.first % size >= key % size; });
  collection.entries.emplace(at, key, std::move(property));
}

}  // namespace placement

void write_form(std::string& out, const OptionSideEffect& value) {
  static constexpr const char* kNames[] = {"EnableWeather", "SetDay", "TrackTarget", "FogEnabled"};
  primitives::write_wrapped(out, kNames[static_cast<std::size_t>(value.kind)], value.on);
}

void write_form(std::string& out, const OptionChange& value) {
  primitives::RecordForm(out, "OptionChange")
      .field("immediate", value.immediate)
      .field("side_effect", value.side_effect)
      .field("save_later", value.save_later)
      .end();
}

// Sending the player module back to the server: the one part of the player system that
// makes requests.

bool PlayerSystem::send_module(RequestSink& requests) const {
  std::optional<protocol::PlayerModule> packed = client_packed_module();
  if (!packed) {
    return false;
  }
  requests.send(Request{protocol::CharacterCharacterOptionsEvent{std::move(*packed)}});
  return true;
}

bool PlayerSystem::use_time_save(RequestSink& requests, ServerTime now) {
  if (!dirty_since || !(now.value > dirty_since->value + kModuleSaveDelaySeconds)) {
    return false;
  }
  dirty_since.reset();
  return send_module(requests);
}

bool PlayerSystem::save_to_server(RequestSink& requests, bool force) {
  const bool dirty = dirty_since.has_value();
  dirty_since.reset();
  if (!dirty && !force) {
    return false;
  }
  return send_module(requests);
}

}  // namespace ostrel::client_model

#pragma once

// The read-only view of the game that the UI and the plugins read. The runtime implements it
// over its HUD model, world and session; the barber window's preview implements it a second
// time. Every operation has a provided answer an implementer inherits unless it answers
// itself. Answers are valid for the frame in which they were asked; an answer given by
// reference must not outlive the view.

#include <cstdint>
#include <optional>
#include <ostrel/client-contract/contract_helpers.hpp>
#include <ostrel/client-contract/journal.hpp>
#include <ostrel/client-contract/player_option.hpp>
#include <ostrel/client-contract/ui_request_types.hpp>
#include <ostrel/client-contract/view_records.hpp>
#include <ostrel/primitives/asset.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/primitives/world_rules.hpp>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::client_contract {

// What the connected world's era offers.
struct EraView {
  primitives::ContainerEra world_dats = primitives::ContainerEra::Classic;
  bool account_has_corvessa = false;
  std::uint32_t level_cap = 0;
  std::vector<std::uint32_t> skills;
  primitives::EraId era = primitives::EraId::Eor;
  bool era_announced = false;
  primitives::EraFeatureOverrides announced_features;
  primitives::WorldRules world_rules;
  bool wire_1999 = false;

  // The era's base set with the announced overrides applied as one change: turning housing
  // off takes apartments with it unless apartments is set too, and apartments brings
  // housing on.
  primitives::EraFeatures features() const;
};

struct EraUi {
  std::uint64_t spell_tabs = 8;
  bool first = true;   // the era is end of retail
  bool second = true;  // the era is end of retail
  bool third = true;   // the era is not the first one
  friend bool operator==(const EraUi&, const EraUi&) = default;
};

struct ItemRunProgress {
  std::uint32_t done = 0;
  std::uint32_t total = 0;
  ItemRunKind kind = ItemRunKind::Move;
};

struct VitalValue {
  std::uint32_t current = 0;
  std::uint32_t maximum = 0;
  friend bool operator==(const VitalValue&, const VitalValue&) = default;
};

class GameView {
 public:
  virtual ~GameView() = default;

  virtual const EraView* era() const { return nullptr; }
  virtual primitives::EraFeatures era_features() const;
  virtual EraUi era_ui() const;
  virtual std::uint8_t aetheria_slots() const;
  virtual std::optional<ObjectId> player() const { return std::nullopt; }
  virtual const std::string* name(ObjectId) const { return nullptr; }
  virtual std::optional<std::uint32_t> icon(ObjectId) const { return std::nullopt; }
  virtual std::optional<std::int32_t> int_stat(ObjectId, std::uint32_t) const {
    return std::nullopt;
  }
  virtual std::optional<VitalValue> vital(ObjectId, std::uint32_t) const { return std::nullopt; }
  virtual const std::vector<ObjectId>& container_contents(ObjectId) const { return no_ids(); }
  virtual bool loot_all_running() const { return false; }
  virtual std::optional<ItemRunProgress> item_run() const { return std::nullopt; }
  virtual std::vector<ObjectId> unknown_scrolls() const { return {}; }
  virtual std::uint32_t carried_count(std::uint32_t) const { return 0; }
  virtual const std::vector<ObjectId>& contained_containers(ObjectId) const { return no_ids(); }
  virtual const std::vector<ObjectId>& equipment() const { return no_ids(); }
  virtual std::optional<std::uint32_t> items_capacity(ObjectId) const { return std::nullopt; }
  virtual std::optional<ObjectId> selected_object() const { return std::nullopt; }
  virtual const std::vector<RadarEntry>& radar_objects() const;
  virtual std::optional<float> load() const { return std::nullopt; }
  virtual std::pair<std::uint32_t, std::uint32_t> enchantment_counts() const { return {0, 0}; }
  virtual std::vector<EffectEntry> active_effects() const { return {}; }
  virtual std::optional<float> vitae() const { return std::nullopt; }
  virtual std::optional<float> spell_charge(std::uint32_t) const { return std::nullopt; }
  virtual std::optional<VitaeDisplay> vitae_display() const { return std::nullopt; }
  virtual std::optional<CharacterInfo> character_info() const { return std::nullopt; }
  // The game time the view was taken at.
  virtual primitives::ServerTime now() const { return {}; }
  virtual std::uint64_t ping_returns() const { return 0; }
  virtual float packet_loss_percent() const { return 1.0F; }
  virtual float portal_storm_level() const { return 0.0F; }
  virtual bool player_option(PlayerOption) const { return false; }
  virtual std::optional<float> gameplay_option_float(std::uint32_t) const { return std::nullopt; }
  virtual std::optional<std::uint64_t> chat_window_filter(std::uint32_t) const {
    return std::nullopt;
  }
  virtual std::optional<SelectionQueryFacts> selection_query_facts(ObjectId) const {
    return std::nullopt;
  }
  virtual SelectedMeters selected_meters() const { return {}; }
  virtual std::optional<std::pair<float, float>> player_coords() const { return std::nullopt; }
  virtual std::optional<std::pair<std::string, std::string>> game_date_time() const {
    return std::nullopt;
  }
  virtual bool player_outside() const { return true; }
  virtual bool player_is_admin() const { return false; }
  virtual float player_heading() const { return 0.0F; }
  virtual std::optional<std::vector<std::pair<std::uint32_t, std::string>>> player_module_strings()
      const {
    return std::nullopt;
  }
  virtual std::optional<ObjectId> shortcut(std::size_t) const { return std::nullopt; }
  virtual const std::vector<SkillEntry>& skills() const;
  virtual const std::vector<SpellEntry>& spellbook() const;
  virtual std::optional<LastLearnedSpell> last_learned_spell() const { return std::nullopt; }
  virtual std::optional<ResearchSuccess> research_success() const { return std::nullopt; }
  virtual std::optional<SpellEntry> spell(std::uint32_t) const { return std::nullopt; }
  virtual std::optional<std::uint32_t> spell_category(std::uint32_t) const { return std::nullopt; }
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> spell_cost(std::uint32_t) const {
    return std::nullopt;
  }
  virtual std::optional<double> spell_duration(std::uint32_t) const { return std::nullopt; }
  virtual bool has_spell(std::uint32_t) const { return false; }
  virtual std::optional<std::string> spell_description(std::uint32_t) const { return std::nullopt; }
  virtual bool is_spell_known(std::uint32_t) const { return false; }
  virtual std::optional<SpellExamineView> spell_examine(std::uint32_t) const {
    return std::nullopt;
  }
  virtual std::optional<SpellUnready> spell_unready(std::uint32_t) const { return std::nullopt; }
  virtual bool component_is_owned(std::uint32_t) const { return false; }
  virtual std::optional<std::uint32_t> attribute(std::uint32_t) const { return std::nullopt; }
  virtual std::optional<SkillAdvancement> skill_advancement(std::uint32_t) const {
    return std::nullopt;
  }
  virtual std::optional<AttributeAdvancement> attribute_advancement(std::uint32_t,
                                                                    std::int32_t) const {
    return std::nullopt;
  }
  virtual const std::string* character_name() const { return nullptr; }
  virtual JournalView journal() const { return {}; }
  virtual std::optional<ExperienceHeader> experience_header() const { return std::nullopt; }
  virtual std::optional<std::string> gender_heritage_display() const { return std::nullopt; }
  virtual std::optional<std::string> display_title() const { return std::nullopt; }
  virtual CharacterTitles character_titles() const { return {}; }
  virtual std::uint8_t pk_status() const { return 0; }
  virtual std::pair<std::uint64_t, std::uint64_t> luminance() const { return {0, 0}; }
  virtual std::uint32_t skill_credits() const { return 0; }
  virtual std::uint64_t available_experience() const { return 0; }
  virtual std::uint32_t spell_filters() const { return 0x3FFF; }
  virtual const std::vector<std::uint32_t>& spell_tab(std::size_t) const;
  virtual std::optional<SlotDecoration> slot_decoration(ObjectId) const { return std::nullopt; }
  virtual std::uint32_t equip_locations(ObjectId) const { return 0; }
  virtual std::uint32_t ammo_type(ObjectId) const { return 0; }
  virtual bool item_attuned(ObjectId) const { return false; }
  virtual SellSafety sell_safety(ObjectId) const { return {}; }
  virtual std::optional<AppraisalView> appraisal(ObjectId) const { return std::nullopt; }
  virtual std::optional<std::pair<bool, std::uint32_t>> inscription_mouse_facts(ObjectId) const {
    return std::nullopt;
  }
  virtual std::optional<std::pair<ObjectId, std::uint64_t>> examine_request() const {
    return std::nullopt;
  }
  virtual BookSessionView book_session() const { return {}; }
  virtual std::optional<BookView> open_book() const { return std::nullopt; }
  virtual std::optional<BarberView> barber() const = 0;
  virtual std::optional<std::uint64_t> oath_xp_cost() const { return std::nullopt; }
  virtual AllegianceRoster allegiance_roster() const { return {}; }
  virtual std::optional<FellowshipView> fellowship() const { return std::nullopt; }
  virtual std::vector<AiFellowView> ai_fellows() const { return {}; }
  virtual std::vector<FriendEntry> friends() const { return {}; }
  virtual std::vector<SquelchEntry> squelch_list() const { return {}; }
  virtual std::vector<ContractEntry> contracts() const { return {}; }
  virtual std::uint64_t house_status_notices() const { return 0; }
  virtual std::optional<HouseDataView> house_data() const { return std::nullopt; }
  virtual std::uint64_t house_data_notices() const { return 0; }
  virtual std::optional<HousePurchase> house_purchase() const { return std::nullopt; }
  virtual std::int32_t utc_offset_secs() const { return 0; }
  virtual ShopView shop() const { return {}; }
  virtual TradeView trade() const { return {}; }
  virtual PaymentListsView payment_lists() const { return {}; }
  virtual SalvageListView salvage_list() const { return {}; }
  virtual std::optional<SlumlordView> slumlord() const { return std::nullopt; }
  virtual std::optional<MinigameView> minigame(ObjectId) const { return std::nullopt; }
  virtual std::uint64_t slumlord_notices() const { return 0; }
  virtual std::uint32_t item_wcid(ObjectId) const { return 0; }
  virtual std::optional<std::uint32_t> useability(ObjectId) const { return std::nullopt; }
  virtual std::optional<ObjectId> selected_object_alias() const { return std::nullopt; }
  virtual bool allegiance_has_member(ObjectId) const { return false; }
  virtual std::optional<std::uint32_t> allegiance_monarch_quality(ObjectId) const {
    return std::nullopt;
  }
  virtual std::vector<ComponentCategory> spell_components() const;
  virtual std::optional<double> cooldown_remaining(std::int32_t, double) const {
    return std::nullopt;
  }
  virtual bool cooldown_held(std::int32_t, double) const { return false; }
  virtual std::uint32_t combat_mode() const { return 1; }
  virtual CombatBar combat_bar() const { return {}; }

 protected:
  static const std::vector<ObjectId>& no_ids();
};

// The target of a new allegiance oath, or none when the oath cannot be offered.
std::optional<ObjectId> swear_target(const GameView& view, const AllegianceRoster& roster);

}  // namespace ostrel::client_contract

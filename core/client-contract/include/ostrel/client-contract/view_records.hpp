#pragma once

// The small records that cross the game view. Records whose inner layout the runtime and
// the UI settle between themselves carry the facts the view's operations name.

#include <array>
#include <cstdint>
#include <optional>
#include <ostrel/client-contract/ui_request_types.hpp>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::client_contract {

struct RadarEntry {
  ObjectId id;
  std::array<float, 3> player_space{};
  std::uint8_t blip_color = 0;
  std::uint32_t bitfield = 0;
  std::uint8_t radar_enum = 0;
  bool is_player = false;
  bool is_self = false;
  bool is_attackable = false;
  bool is_pk = false;
  bool is_pk_lite = false;
  bool is_allegiance_member = false;
  bool is_fellow = false;
  bool is_fellowship_leader = false;
  bool in_world = false;
  friend bool operator==(const RadarEntry&, const RadarEntry&) = default;
};

struct SkillEntry {
  std::uint32_t id = 0;
  std::string name;
  std::optional<DataId> icon;
  std::uint32_t min_level = 0;
  std::uint32_t sac = 0;  // the training state
  std::int32_t level = 0;
  std::int32_t effective = 0;
  std::int32_t vitae = 0;
  friend bool operator==(const SkillEntry&, const SkillEntry&) = default;
};

struct SpellEntry {
  std::uint32_t id = 0;
  std::string name;
  std::optional<DataId> icon;
  std::uint32_t school = 0;
  std::uint32_t level = 0;
  std::uint32_t icon_power = 0;
  std::int32_t display_order = 0;
  std::uint32_t bitfield = 0;
  friend bool operator==(const SpellEntry&, const SpellEntry&) = default;
};

struct SlotDecoration {
  std::uint32_t stack_size = 0;
  bool is_container = false;
  std::int32_t items_capacity = 0;
  std::int32_t contained_items = 0;
  std::uint32_t structure = 0;
  std::uint32_t max_structure = 0;
  bool selected = false;
  bool sell_state = false;
  bool trade_state = false;
  bool openable = false;
  bool is_player = false;
  std::int32_t containers_capacity = 0;
  std::uint32_t cooldown_id = 0;
  double cooldown_duration = 0.0;
  std::uint32_t obj_type = 0;
  std::uint32_t bitfield = 0;
  std::uint32_t icon_id = 0;
  std::uint32_t effects = 0;
  std::optional<DataId> icon_overlay_id;
  std::optional<DataId> icon_underlay_id;
  bool waiting = false;
  std::optional<std::uint32_t> shortcut_num;
  bool shortcut_ghosted = false;
  friend bool operator==(const SlotDecoration&, const SlotDecoration&) = default;
};

struct BarberView {
  std::uint64_t generation = 0;
  BarberAppearance appearance;
  std::uint32_t heritage = 0;
  std::uint32_t gender = 0;
  friend bool operator==(const BarberView&, const BarberView&) = default;
};

struct BookSessionView {
  std::int32_t current_page = -1;
  std::string draft;
  bool pending = false;
  bool editable = false;
  std::uint64_t revision = 0;
  std::uint32_t page_turns = 0;
  std::uint32_t pages_added = 0;
  std::uint32_t book_data_refetches = 0;
  friend bool operator==(const BookSessionView&, const BookSessionView&) = default;
};

struct PaymentItem {
  ObjectId id;
  std::uint32_t wcid = 0;
  std::int32_t amount = 0;
  std::optional<std::int32_t> trade_note_value;
  friend bool operator==(const PaymentItem&, const PaymentItem&) = default;
};

struct SlumlordPayment {
  std::string requirements;
  bool paid_in_full = false;
  friend bool operator==(const SlumlordPayment&, const SlumlordPayment&) = default;
};

struct PaymentListsView {
  HouseOp op = HouseOp::Undef;
  std::vector<PaymentItem> buy;
  std::vector<PaymentItem> rent;
  SlumlordPayment buy_payment;
  SlumlordPayment rent_payment;
  bool visible = false;
  friend bool operator==(const PaymentListsView&, const PaymentListsView&) = default;
};

struct SalvageListView {
  std::optional<ObjectId> tool;
  std::vector<ObjectId> items;
  std::uint32_t material = 0;
  bool visible = false;
  friend bool operator==(const SalvageListView&, const SalvageListView&) = default;
};

struct ResearchSuccess {
  std::uint64_t serial = 0;
  std::vector<std::uint32_t> components;
  friend bool operator==(const ResearchSuccess&, const ResearchSuccess&) = default;
};

// The character sheet's numbers.
struct CharacterInfo {
  std::uint32_t burden = 0;
  std::uint32_t burden_capacity = 0;
  std::uint32_t strength = 0;
  std::uint32_t strength_base = 0;
  std::uint32_t endurance = 0;
  std::uint32_t endurance_base = 0;
  std::vector<std::pair<std::uint32_t, std::int32_t>> ratings;
  std::vector<std::pair<std::uint32_t, std::int64_t>> values;
};

struct EffectEntry {
  std::uint32_t spell_id = 0;
  std::string name;
  std::optional<DataId> icon;
  double start_time = 0.0;
  double duration = 0.0;
  bool from_item_set = false;
};

struct SpellExamineComponent {
  std::uint32_t id = 0;
  std::string name;
  std::optional<DataId> icon;
};

struct SpellExamineView {
  std::uint32_t spell_id = 0;
  std::string name;
  std::string description;
  std::vector<SpellExamineComponent> components;
  std::uint32_t school = 0;
  std::uint32_t level = 0;
  double duration = 0.0;
  std::uint32_t target_kind = 0;
  double range = 0.0;  // from the caster's skill, at most 75
};

struct AppraisalSpellView {
  std::uint32_t spell_id = 0;
  std::string name;
  std::string description;
};

struct MagicInfoView {
  std::optional<std::int32_t> mana;
  std::optional<std::int32_t> max_mana;
  std::optional<std::int32_t> spellcraft;
  std::optional<double> mana_rate;
};

struct WieldRequirementView {
  std::uint32_t kind = 0;
  std::uint32_t skill = 0;
  std::int32_t difficulty = 0;
};

struct WielderSkill {
  std::uint32_t skill = 0;
  std::int32_t level = 0;
};

struct WielderView {
  std::vector<WielderSkill> skills;
  std::uint32_t level = 0;
};

struct AppraisalView {
  ObjectId id;
  bool success = false;
  std::vector<std::pair<std::uint32_t, std::int64_t>> ints;
  std::vector<std::pair<std::uint32_t, double>> floats;
  std::vector<std::pair<std::uint32_t, bool>> bools;
  std::vector<std::pair<std::uint32_t, std::string>> strings;
  std::vector<AppraisalSpellView> spells;
  MagicInfoView magic;
  std::vector<WieldRequirementView> requirements;
  WielderView wielder;
};

struct BookPageView {
  std::string text;
  std::string author;
  std::string account;
  bool ignore_author = false;
};

struct BookView {
  ObjectId book;
  std::string title;
  std::string author;
  std::vector<BookPageView> pages;
  std::uint32_t max_pages = 0;
  bool can_write = false;
};

struct HouseDataView {
  std::string purchase_requirements;  // joined with ", "
  std::string rent_requirements;      // joined with ", "
  bool rent_paid = false;
  double maintenance_due = 0.0;
  std::string location;
  std::optional<std::string> rent_warning;
};

struct FellowEntry {
  ObjectId id;
  std::string name;
  std::uint32_t level = 0;
  double share = 0.0;
  bool leader = false;
};

struct FellowshipView {
  std::string name;
  std::vector<FellowEntry> members;
  bool share_xp = false;
  bool open = false;
  bool locked = false;
};

struct AllegianceEntry {
  ObjectId id;
  std::string name;
  std::uint32_t level = 0;
  std::uint32_t rank = 0;
  bool online = false;
};

struct AllegianceRoster {
  std::optional<AllegianceEntry> monarch;
  std::optional<AllegianceEntry> patron;
  std::vector<AllegianceEntry> vassals;
  std::uint32_t followers = 0;
};

struct AiFellowView {
  ObjectId id;
  std::string name;
};

struct FriendEntry {
  ObjectId id;
  std::string name;
  bool online = false;
};

struct SquelchEntry {
  std::optional<ObjectId> id;
  std::string name;
  bool account = false;
  std::uint32_t message_types = 0;
};

struct CharacterTitles {
  std::vector<std::pair<std::uint32_t, std::string>> titles;
  std::optional<std::uint32_t> in_use;
};

struct ContractEntry {
  std::uint32_t contract_id = 0;
  std::string name;
  std::uint32_t stage = 0;
  double time_when_done = 0.0;
  double time_when_repeats = 0.0;
};

struct ComponentRow {
  std::uint32_t wcid = 0;
  std::string name;
  std::uint32_t carried = 0;
  std::int32_t desired = 0;
};

struct ComponentCategory {
  std::uint32_t category = 0;
  std::vector<ComponentRow> rows;
};

struct ShopRow {
  ObjectId id;
  std::string name;
  std::uint32_t price = 0;
  std::int32_t amount = 0;
};

struct ShopCurrency {
  std::uint32_t wcid = 0;
  std::string name;
};

struct ShopView {
  std::optional<ObjectId> vendor;
  std::vector<ShopRow> stock;
  std::vector<ShopRow> buy_list;
  std::vector<ShopRow> sell_list;
  std::optional<ShopCurrency> currency;
  double buy_rate = 1.0;
  double sell_rate = 1.0;
  std::vector<ObjectId> learnable_scrolls;
};

struct TradeRow {
  ObjectId id;
  std::string name;
  std::uint32_t amount = 0;
};

struct TradeView {
  std::optional<ObjectId> partner;
  std::vector<TradeRow> mine;
  std::vector<TradeRow> theirs;
  bool accepted_by_me = false;
  bool accepted_by_partner = false;
};

struct SkillAdvancement {
  std::uint32_t raise_cost = 0;
  std::uint32_t raise_ten_cost = 0;
  std::uint32_t sac = 0;
  std::uint64_t experience_to_next = 0;
};

struct AttributeAdvancement {
  std::uint64_t raise_cost = 0;
  std::uint64_t experience = 0;
};

struct ExperienceHeader {
  std::uint32_t level = 0;
  std::uint64_t total = 0;
  std::uint64_t to_next_level = 0;
  std::uint64_t unassigned = 0;
};

struct SellSafety {
  std::uint32_t value = 0;
  bool appraised = false;
  bool retained = false;
  bool attuned = false;
  bool inscribed = false;
  bool imbued = false;
  bool tinkered = false;
  bool vendor_buys = false;
};

struct SlumlordView {
  std::string text;
  std::int32_t first = 0;
  std::int32_t second = 0;
  ObjectId owner;
  bool owner_is_player = false;
};

struct MinigameCell {
  bool occupied = false;
  std::uint32_t piece = 0;
};

struct MinigameView {
  std::array<MinigameCell, 64> cells{};
  std::optional<std::uint32_t> selected;
  std::array<std::uint32_t, 3> state{};
  std::array<std::uint8_t, 2> state_bytes{};
};

struct LastLearnedSpell {
  std::uint32_t spell_id = 0;
  double when = 0.0;
};

struct CombatBar {
  std::array<std::uint8_t, 8> state{2, 0, 0, 0, 0, 0, 0, 0};
  float level = 0.0F;
  float desired = 0.5F;
};

struct SelectionQueryFacts {
  bool is_player = false;
  bool optional_value_set = false;
  bool attackable = false;
  bool owned_by_player = false;
};

struct SelectedMeters {
  std::optional<float> first;
  std::optional<float> second;
};

struct VitaeDisplay {
  float vitae = 1.0F;
  std::int32_t experience_pool = 0;
  std::uint32_t pool_threshold = 0;
};

struct HousePurchase {
  std::int32_t purchase_time = 0;
  std::int32_t thirty_days_later = 0;
  bool thirty_days_passed = false;
};

}  // namespace ostrel::client_contract

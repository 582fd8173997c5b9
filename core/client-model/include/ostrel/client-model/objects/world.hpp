#pragma once

// World: the root of the client's game model for one session. It holds the client's copy of
// every object the server has described and the player's interface state; every model
// operation is a method of it. It never writes to the network and never reads a clock: time
// is the server time the runtime passes in.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <ostrel/client-model/character/appraisal.hpp>
#include <ostrel/client-model/character/combat_state.hpp>
#include <ostrel/client-model/character/player_system.hpp>
#include <ostrel/client-model/character/spell_casting.hpp>
#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/commerce/shop.hpp>
#include <ostrel/client-model/commerce/trade_state.hpp>
#include <ostrel/client-model/housing/house_state.hpp>
#include <ostrel/client-model/inventory/inventory_state.hpp>
#include <ostrel/client-model/inventory/loot_state.hpp>
#include <ostrel/client-model/inventory/salvage_state.hpp>
#include <ostrel/client-model/journal/journal_store.hpp>
#include <ostrel/client-model/objects/lifecycle.hpp>
#include <ostrel/client-model/objects/notice.hpp>
#include <ostrel/client-model/objects/object_events.hpp>
#include <ostrel/client-model/objects/object_tables.hpp>
#include <ostrel/client-model/objects/objects.hpp>
#include <ostrel/client-model/objects/qualities.hpp>
#include <ostrel/client-model/objects/range_check_list.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/social/allegiance_tree.hpp>
#include <ostrel/client-model/social/book.hpp>
#include <ostrel/client-model/social/chess_game.hpp>
#include <ostrel/client-model/social/contract_tracker.hpp>
#include <ostrel/client-model/social/fellowship.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/primitives/world_rules.hpp>
#include <ostrel/protocol/extension_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/rules/slots.hpp>

namespace ostrel::client_model {

// Whether a physics description builds an object afresh or merges into the one known.
enum class PhysicsDescUse : std::uint8_t { Instantiate, Merge };

// The use of an object, or the spell cast, that is under way.
struct DepartureUsed {
  ObjectId id;
  bool operator==(const DepartureUsed&) const = default;
};
struct DepartureCast {
  std::uint32_t spell = 0;
  bool operator==(const DepartureCast&) const = default;
};
using Departure = std::variant<DepartureUsed, DepartureCast>;

// Health and mana of the selected object.
struct SelectedMeters {
  std::optional<float> health;
  std::optional<float> mana;
  bool operator==(const SelectedMeters&) const = default;
};

// Stack splitting sizes, taken from the selected object.
struct SplitState {
  std::uint32_t split_size = 0;
  std::uint32_t max_split_size = 0;
  bool operator==(const SplitState&) const = default;
};

// A vital of the player: its current value and its maximum.
struct VitalReading {
  std::uint32_t current = 0;
  std::uint32_t maximum = 0;
  bool operator==(const VitalReading&) const = default;
};

// The era features a world starts with: everything on except the few features that only
// some worlds offer.
primitives::EraFeatures default_world_era_features();

enum class SelectionForce : std::uint8_t { Unforced, Forced };

// What automatic targeting needs to pick the next target: the positions the runtime knows,
// how far a target may be, the time now, and a count of the targets it chose.
struct AutoTargetContext {
  SelectionPhysicsLookup physics;
  float maximum_distance = 0.0F;
  ServerTime now;
  std::uint32_t targets_chosen = 0;
};

// Object types that a vendor sells one at a time whatever the stack size.
inline constexpr std::uint32_t kSingleSplitVendorTypes = 0x0DC41CB0;

class World {
 public:
  World();

  // Sets the player once; a second call, even with the same id, changes nothing and gives
  // false.
  bool set_player(ObjectId id);

  primitives::EraFeatures era_features = default_world_era_features();
  // The described objects and the player among them.
  Objects objects;
  std::map<std::uint32_t, std::string> material_names;
  std::optional<ObjectId> selected;
  std::optional<ObjectId> prev_selected;
  std::optional<ObjectId> prev_selected_valid;
  bool attack_in_progress = false;
  std::optional<ObjectId> open_container;
  std::optional<ObjectId> ground_object;
  std::optional<ObjectId> requested_ground_object;
  std::set<ObjectId> opened_corpses;
  std::optional<ServerTime> last_used;
  std::optional<Departure> departure;
  ObjectId targeting_object;
  std::uint32_t inventory_mask = 0;
  std::uint32_t clothing_priority_mask = 0;
  SelectedMeters selected_meters;
  std::uint64_t allegiance_aborts = 0;
  std::uint64_t allegiance_updates = 0;
  std::uint32_t allegiance_abort_last_reason = 0;
  float portal_storm_level = 0.0F;
  std::uint64_t portal_storms_struck = 0;
  std::vector<float> pending_portal_storm_scripts;
  primitives::WorldRules world_rules;
  std::uint64_t house_data_notices = 0;
  std::uint64_t house_profile_notices = 0;
  bool player_initialized = false;
  Shop shop;
  TradeSystem trade;
  std::optional<LootAll> loot_all;
  LootMemory loot_memory;
  SalvageList salvage;
  SplitState split;
  std::optional<ObjectId> split_selection;
  RequestLock request_lock;
  std::optional<PendingSplit> pending_split;
  std::optional<PendingRow> pending_row;
  UnblockState unblock;
  std::optional<ItemRun> item_run;
  bool selected_object_in_view = false;
  std::optional<ObjectId> viewcone_check_object_id;
  std::optional<ObjectId> selection_watch;
  bool selection_broadcast_pending = false;
  ServerTime last_visible_rebuild;
  bool maintenance_active = true;

  // The player's module settings, the chat state, the chat scroll and the journal of this
  // session.
  PlayerSystem player_system;
  ChatState chat;
  Scroll scroll;
  JournalStore journal;

  // Selects an object (or nothing). Without force, selecting what is already selected does
  // nothing; with force it only asks for the selection to be broadcast again. A real change
  // clears the selected object's meters, remembers the previous selection and reports
  // SelectionChanged.
  void set_selected_object(std::optional<ObjectId> selection, SelectionForce force,
                           NoticeSink& sink);

  // The material names of the game data, by material type; replaces the whole table.
  void install_material_names(std::map<std::uint32_t, std::string> table);
  // Carries the installed material names over from the world of the previous session, which
  // is left with an empty table (it is about to be dropped).
  void preserve_material_names_from(World& old);
  // The material name of a type, or none when the data files have none for it.
  std::optional<std::string> material_name(std::uint32_t material_type) const;

  // Destruction schedule. schedule_destroy sets the id's due time to now + 25 s (moving an
  // existing one later leaves a stale queue entry that is skipped when it surfaces).
  void schedule_destroy(ObjectId id, ServerTime now);
  // Schedules the direct contents (items and packs) of the id, not the id itself.
  void add_contents_to_destruction_queue(ObjectId id, ServerTime now);
  // Cancels the scheduled destructions of everything under a container, packs and their
  // contents; visited guards against a container listed inside its own contents.
  void remove_contents_walk(ObjectId id, std::vector<ObjectId>& visited);
  // Rebuilds visible from every physics presence in a cell and not parked (state bit 0
  // clear), in the physics table's order, and stamps last_visible_rebuild.
  void rebuild_visible(ServerTime now);

  // Character activity: appraisals, kept appraisals, casting and spell components
  // (appraisal.cpp, spell_casting.cpp, spell_casting_world.cpp, spell_components_world.cpp).
  AppraisalCache appraisals;
  MagicState magic;

  void examine_object(RequestSink& requests, ObjectId id);
  void cancel_appraisal(RequestSink& requests);
  void set_appraise_info(ObjectId id, const protocol::AppraisalProfile& profile,
                         NoticeSink& notices);
  // Where an object is for the kept appraisals: carried, kept in a chest or on a player's
  // holder, or passing (on the ground, in a shop, on a creature or a corpse).
  Place place_of(ObjectId id) const;
  // Opens the kept appraisals of a world and character (bytes absent: no file yet). A file
  // of an unknown version is left closed and untouched; the kind read is given back.
  KeptFileKind load_kept_appraisals(const std::filesystem::path& path,
                                    const std::optional<KeptBytes>& bytes, std::uint64_t wall,
                                    primitives::ServerTime now);
  KeptBytes kept_appraisals_bytes();
  void close_kept_appraisals();

  // Combat (combat_world.cpp). ready is player_in_ready_position for this moment.
  CombatState combat;

  void stop_attack(RequestSink& requests);
  void abort_automatic_attack(RequestSink& requests);
  void query_health(RequestSink& requests, ObjectId target);
  std::optional<std::string> set_requested_attack_height(AttackHeight height, bool ready,
                                                         primitives::ServerTime now);
  std::optional<std::string> start_attack_request(bool ready, primitives::ServerTime now);
  void end_attack_request(RequestSink& requests, AttackHeight height, bool use_given_power,
                          bool ready, float given_power, primitives::ServerTime now);
  std::optional<std::string> execute_attack(RequestSink& requests, AttackHeight height,
                                            bool keep_pending, bool send);
  std::optional<std::string> combat_power_bar_use_time(RequestSink& requests, bool ready,
                                                       primitives::ServerTime now);
  void handle_commence_attack();
  void handle_attack_done(RequestSink& requests, std::uint32_t result_code, bool ready,
                          primitives::ServerTime now);
  // Success (nothing) or the refusal text.
  std::optional<std::string> set_combat_mode(RequestSink& requests, NoticeSink& notices,
                                             CombatMode mode, bool check, bool apply,
                                             bool in_portal_space);
  std::pair<CombatMode, std::optional<std::string>> get_default_combat_mode(bool quiet) const;
  std::pair<CombatMode, std::optional<std::string>> toggle_combat_mode_target(bool quiet) const;
  bool player_in_ready_position(bool accept, std::optional<bool> state) const;
  bool ready_position_mode_arm(bool accept, bool state) const;
  bool object_is_attackable(ObjectId id) const;
  std::optional<ObjectId> get_attack_target() const;
  std::optional<primitives::DataId> combat_table_did() const;
  std::uint32_t recklessness_class() const;
  // selected is known, not the player's own and attackable.
  bool valid_attack_target() const;
  // The player's first option word (AutoRepeatAttack, AdvancedCombatUI, AutoTarget).
  std::uint32_t combat_options() const { return player_system.options.options; }

  // Range checks and selection cycling (range_checks_world.cpp).
  ObjectRangeCheckList object_range_checks;

  ObjectId last_attacker() const;
  bool select_last_attacker(std::optional<std::array<float, 2>> offset, NoticeSink& notices,
                            float maximum_distance);
  void select_next(bool closer, bool ignore_current, std::int32_t kind, bool skip_wielded,
                   const SelectionPhysicsLookup& physics, NoticeSink& notices,
                   float maximum_distance);
  bool selection_type_rejects(std::int32_t kind, ObjectId id,
                              const std::optional<SelectionPhysics>& physics) const;
  bool register_book_range_check(ObjectId book, primitives::ServerTime now);
  void unregister_book_range_checks();
  void register_slumlord_range_check(ObjectId slumlord, primitives::ServerTime now);
  void unregister_slumlord_range_checks();
  void on_set_selected_item(std::optional<ObjectId> previous, std::optional<ObjectId> next,
                            float selection_range, primitives::ServerTime now);

  // Character activity: automatic targeting, enchantments, casting and the tracked spell
  // components (combat_targeting.cpp, enchantments_world.cpp, spell_casting_world.cpp,
  // spell_components_world.cpp, range_checks_frame.cpp).

  bool combat_mode_auto_target(AutoTargetContext& context, RequestSink& requests,
                               NoticeSink& notices);
  bool defender_notification_auto_target(AutoTargetContext& context, RequestSink& requests,
                                         NoticeSink& notices);
  bool on_selection_changed(AutoTargetContext& context, RequestSink& requests, NoticeSink& notices);
  // Applies a combat mode that had to wait; success (nothing) or the refusal text.
  std::optional<std::string> combat_use_time_with_mode_change(RequestSink& requests,
                                                              NoticeSink& notices, bool run,
                                                              AutoTargetContext& context);

  bool update_player_enchantment(const protocol::Enchantment& wire, primitives::ServerTime now);
  std::uint32_t update_player_enchantments(std::span<const protocol::Enchantment> list,
                                           NoticeSink& notices, primitives::ServerTime now);
  bool remove_player_enchantment(std::uint32_t enchantment_id);
  // (removed, lines written to the chat scroll)
  std::pair<std::uint32_t, std::uint32_t> remove_player_enchantments(
      std::span<const std::uint32_t> ids, bool report, NoticeSink& notices);
  bool notify_of_enchantment_removal(std::uint32_t enchantment_id);
  bool purge_enchantments(NoticeSink& notices);
  bool purge_bad_enchantments(NoticeSink& notices);
  // (helpful, harmful)
  std::pair<std::uint32_t, std::uint32_t> recount_spell_totals();

  // Success (nothing) or the refusal text, which is also emitted for the chat scroll.
  std::optional<std::string> cast_spell(RequestSink& requests, NoticeSink& notices,
                                        std::uint32_t spell_id);
  rules::SpellFormula spell_formula(const assets::SpellBase& spell) const;
  std::uint32_t spell_target_type(const assets::SpellBase& spell) const;
  std::optional<std::uint32_t> missing_component(const assets::SpellBase& spell) const;
  // A refusal may have an empty text, which is not emitted.
  std::optional<std::string> object_compatible_with_spell_target_type(NoticeSink& notices,
                                                                      bool wants_target,
                                                                      ObjectId target,
                                                                      std::uint32_t target_type,
                                                                      bool quiet) const;
  void free_hands_and_cast(RequestSink& requests, std::uint32_t spell_id, ObjectId target);
  std::optional<std::string> test_spell_formula(RequestSink& requests, NoticeSink& notices,
                                                std::span<const std::uint32_t> component_classes,
                                                bool research_allowed);
  void research_use_done(std::uint32_t error_code);
  std::uint32_t use_done(std::uint32_t error_code);
  bool receive_item_mana(RequestSink& requests, ObjectId object, bool valid, float mana);

  std::uint8_t update_spell_component(ObjectId object);
  // (objects looked at, objects changed)
  std::pair<std::size_t, std::size_t> initialize_spell_components();
  std::pair<std::size_t, std::size_t> update_spell_components_under(ObjectId object);
  // (installed, objects changed); the catalogue is installed once per world.
  std::pair<bool, std::size_t> install_component_catalogue(ComponentCatalogue catalogue);
  bool spell_component_is_owned(std::uint32_t component_id) const;
  // A level above 5000 only reads the level held.
  std::int32_t set_desired_component_level(RequestSink& requests, std::uint32_t component_id,
                                           std::uint32_t level);
  void clear_desired_components(RequestSink& requests);
  // Once per frame: follows the selection, then tests the range checks that are due and
  // closes or drops what went out of reach.
  RangeCheckCounts calculate_object_range_checks(const ObjectRangeGeometry& geometry,
                                                 NoticeSink& notices, RequestSink& requests,
                                                 primitives::ServerTime now, float selection_range);

 private:
  void release_attack(RequestSink& requests, AttackHeight height, bool use_given_power, bool ready,
                      float given_power, primitives::ServerTime now, bool may_park);
  // Clears the selection of old, as combat and the range checks drop it.
  void drop_selection(ObjectId old, NoticeSink& notices);
  // Ends a repeating attack: cancels it with the server and hides the combat power bar.
  void cancel_repeat_attack(RequestSink& requests);

 public:
  // Physics membership (physics_membership.cpp): cells, attachments, placeholders and lost
  // cells of described objects.
  void apply_physics_desc(const protocol::ObjectCreatePayload& payload, PhysicsDescUse use,
                          ServerTime now);
  bool set_physics_state(ObjectId id, std::uint32_t state);
  // The first registration of a setup stays.
  void register_physics_setup(std::uint32_t setup_id, PhysicsSetupFacts facts);
  const PhysicsSetupFacts* physics_setup_facts(std::uint32_t setup_id) const;
  bool has_initialized_parts(ObjectId id) const;
  std::optional<ParentLink> physics_parent(ObjectId id) const;
  // Presences first, then placeholders, each in table order.
  std::vector<ObjectId> physics_children(ObjectId id) const;
  bool set_physics_parent(ObjectId child, ObjectId parent, std::uint32_t location, ServerTime now);
  void unset_physics_parent(ObjectId id, ServerTime now);
  void unparent_physics_children(ObjectId id, ServerTime now);
  // Sets the cell of the id and, where it changes, of everything attached below it.
  void publish_physics_cell(ObjectId id, std::optional<CellId> cell);
  std::vector<ObjectId> init_obj_cell(CellId cell);
  void goto_lost_cell(ObjectId id, CellId cell);
  void remove_from_lost_cell(ObjectId id, CellId cell);
  void leave_lost_cells(ObjectId id);
  void park_physics_visibility(ObjectId id, CellId cell, ServerTime now);
  std::vector<ObjectId> release_obj_cell(CellId cell, ServerTime now);
  // The landblock's other cells (index 0 and 0x41 up), or only its land cells (1 to 0x40).
  std::vector<ObjectId> flush_cells(std::uint16_t landblock, ServerTime now);
  std::vector<ObjectId> release_land_cells(std::uint16_t landblock, ServerTime now);
  void prepare_physics_reentry(ObjectId id);
  void failed_physics_reentry(ObjectId id, CellId cell, ServerTime now);
  void leave_physics_world(ObjectId id);
  void declare_valid(ObjectId id, NoticeSink& notices, ServerTime now);

  // Object lifecycle events (object_events.cpp). Each hands its step's notices to the
  // dispatch once the step's change is complete; a caller with a plain notice sink passes
  // dispatch_to(sink).
  CreateOutcome create_or_merge(const protocol::ObjectCreatePayload& payload,
                                const NoticeDispatch& dispatch, RequestSink& requests,
                                ServerTime now);
  CreateOutcome recreate(const protocol::ObjectCreatePayload& payload,
                         const NoticeDispatch& dispatch, ServerTime now);
  void instantiate(const protocol::ObjectCreatePayload& payload, std::uint16_t stamp,
                   const NoticeDispatch& dispatch, ServerTime now);
  // A merge that moves the object without a move event asks for its description again.
  std::optional<Request> set_weenie_desc(ObjectId id, protocol::PublicWeenieDesc desc,
                                         DescMerge merging, NoticeSink& notices, ServerTime now);
  void delete_object(ObjectId id, const NoticeDispatch& dispatch, ServerTime now);
  void server_says_remove(ObjectId id, const NoticeDispatch& dispatch, ServerTime now);
  void remove_from_ui(ObjectId id, const NoticeDispatch& dispatch);
  // Once per frame: visible set, due destructions, and placeholders asked for again.
  void use_time(const NoticeDispatch& dispatch, RequestSink& requests, ServerTime now);

  // Placement and contents events (placement_events.cpp).
  void server_says_move_item(ObjectId id, ObjectId container, std::uint32_t slot, ObjectId wielder,
                             std::uint32_t location, bool notify, NoticeSink& notices);
  bool server_says_contain_id(ObjectId container, ObjectId item, std::uint32_t slot,
                              bool is_container);
  bool server_says_set_stack_size(ObjectId id, std::uint8_t sequence, std::uint16_t stack_size,
                                  std::uint32_t value, NoticeSink& notices);
  void server_says_attempt_failed(ObjectId id, std::uint32_t error, NoticeSink& notices);
  void update_object_inventory(ObjectId id, std::vector<InventoryPlacement> placements);
  bool on_new_parent_container(ObjectId id);
  void remake_character_inventory();

  // Books, contracts, houses (book.cpp, contract_tracker.cpp, house_state.cpp, house_payment.cpp).
  // The house-event counters and player_initialized above belong to the house records.
  BookState book;
  ContractTrackerTable contracts;
  std::optional<HouseData> house;
  // The covenant crystal last used and the profile it sent.
  std::optional<std::pair<ObjectId, HouseProfile>> slumlord;
  PaymentLists payments;

  void open_book(ObjectId book_id, std::uint32_t max_num_pages, protocol::PageDataList pages,
                 std::string inscription, ObjectId scribe_id, std::string scribe_name,
                 NoticeSink& notices, primitives::ServerTime now);
  void book_action(const client_contract::BookAction& action);
  // Whether the answer was for the open book and applied.
  bool book_add_page_response(ObjectId book_id, std::uint32_t page, bool success);
  bool book_page_data_response(ObjectId book_id, std::uint32_t page, protocol::PageData data);
  client_contract::BookSessionView book_session_view() const;

  // 0 inserted, 1 updated, 2 removed (TrackerChange).
  std::uint8_t recv_contract_tracker(const protocol::SocialSendClientContractTracker& message,
                                     primitives::ServerTime now);
  // The table's new size.
  std::size_t recv_contract_tracker_table(const std::vector<protocol::ContractTracker>& list,
                                          primitives::ServerTime now);
  bool abandon_contract(RequestSink& requests, std::uint32_t contract_id);

  void recv_house_data(const protocol::HouseDataMessage& message);
  void clear_house_data();
  void recv_house_profile(const protocol::HouseProfileMessage& message);
  bool recv_update_rent_time(std::int32_t rent_time);
  bool recv_update_rent_payment(const std::vector<protocol::HousePayment>& payments);
  bool recv_update_restrictions(std::uint8_t stamp, ObjectId id,
                                protocol::RestrictionDb restrictions);
  // Sends QueryHouse the first time only.
  bool initialize_player(RequestSink& requests);
  // The owned house's landscape cell coordinates, through the caller's conversion of a
  // position (which may fail); none for an apartment or without a house.
  std::optional<std::pair<std::int32_t, std::int32_t>> house_location(
      const std::function<std::optional<std::pair<std::int32_t, std::int32_t>>(
          const protocol::PositionWire&)>& to_landscape) const;

  client_contract::PaymentListsView payment_lists_view() const;
  std::vector<PaymentEffect> payment_action(const client_contract::PaymentAction& action,
                                            const TradeNoteLookup& notes);
  void offer_payment_tree(PaymentLists& lists, ObjectId id, const TradeNoteLookup& notes,
                          std::vector<ObjectId>& visited) const;
  bool house_payment(RequestSink& requests, ObjectId crystal, bool rent,
                     const std::vector<ObjectId>& items);
  bool split_item_for_house(ObjectId item, std::uint32_t split, std::uint32_t max,
                            NoticeSink& notices, RequestSink& requests, ServerTime now);
  // The houses for sale and a house's guest list, printed into the chat scroll (house_listing.cpp).
  // to_landscape turns a listed cell id into landscape cell coordinates, or fails. Returns the
  // number of lines added.
  std::size_t show_available_houses(
      const protocol::HouseAvailableHouses& message,
      const std::function<std::optional<std::pair<std::int32_t, std::int32_t>>(std::uint32_t)>&
          to_landscape);
  void show_guest_list(const protocol::Har& har);

  // World core: the game-data tables the qualities are read with, the player description,
  // property updates and era features, contents lists, the player's vitals, portal storms
  // and the player system as the interface reaches it (world_tables.cpp,
  // property_events.cpp, player_world.cpp, portal_storms.cpp).
  std::optional<assets::Attribute2ndTable> vital_formulas;
  std::optional<assets::QualityFilter> quality_filter;
  std::optional<protocol::ObjDesc> player_objdesc;
  // What the player wields where.
  rules::InvSlotModule inv_slots = rules::InvSlotModule::new_module();
  // The social records the server keeps the client told of: the allegiance tree, the
  // fellowship, the chess game and the AI fellows of the extension's message.
  AllegianceHierarchy allegiance;
  FellowshipState fellowship;
  MiniGame minigame;
  std::vector<protocol::AiFellow> ai_fellows;
  // The qualities of the player description message; the player's weenie gets a copy.
  std::optional<Qualities> player_desc;

  // The qualities of the player's weenie; none without a player, its weenie or its qualities.
  const Qualities* player_qualities() const;
  Qualities* player_qualities_mut();
  // The player weenie's qualities, else the kept player description; none without either.
  const Qualities* player_or_desc_qualities() const;

  void install_vital_formulas(std::optional<assets::Attribute2ndTable> formulas);
  void install_quality_filter(std::optional<assets::QualityFilter> filter);
  // Moves the vital formulas and the quality filter over from the world of the previous
  // session, which is left with neither.
  void preserve_vital_formulas_from(World& old);

  // Replaces the player description's qualities and installs them on the player's weenie;
  // gives the number of data-id entries of the new description.
  std::size_t apply_player_desc_qualities(const protocol::KcQualities& payload, ServerTime now);
  // A copy of player_desc becomes the player weenie's qualities, when both are known.
  void install_player_desc();
  void release_player_desc();

  // Property update and removal events about a named object: the qualities, the mirrored
  // description fields, the appraisal cache and the PropertyUpdated or PropertyRemoved
  // notice. False when the object is unknown or the sequence gate refuses the update.
  bool apply_stat_update(ObjectId id, StatKey key, const StatValue& value, std::uint8_t sequence,
                         NoticeSink& notices);
  bool apply_stat_remove(ObjectId id, StatKey key, std::uint8_t sequence, NoticeSink& notices);
  // The private forms, about the player; nothing when the update is not for the player.
  std::optional<Outcome> apply_player_quality_update(const QualityUpdate& update);
  std::optional<Outcome> apply_player_quality_remove(const QualityRemoval& removal);
  // A decoded event routed by its form: a named object through apply_stat_update or
  // apply_stat_remove, the private form through the player's. Gives whether it was applied.
  bool apply_quality_update(const QualityUpdate& update, NoticeSink& notices);
  bool apply_quality_removal(const QualityRemoval& removal, NoticeSink& notices);

  // Installs the served era's feature switches, here and in the player system, and switches
  // off the chat foci the era does not offer.
  void set_era_features(const primitives::EraFeatures& features);

  // The server's list of what a container holds: replaces its items and packs, keeping
  // its equipment placements, and reports ContentsChanged.
  void view_object_contents(ObjectId container,
                            const std::vector<std::pair<ObjectId, bool>>& contents,
                            NoticeSink& notices);

  // The player's vital as the rules compute it from the attributes, the vital's bought
  // ranks and the enchantments; none without the vital formulas or the player's qualities.
  std::optional<VitalReading> player_vital(rules::VitalPool pool) const;

  // The player module from the player description: the option words, shortcuts, spell tabs
  // and component levels; gives the settings the option words drive.
  std::array<OptionSideEffect, 4> install_player_module(const protocol::PlayerModule& module);
  // Changes one character option; options that go at once are sent as PlayerOptionChanged.
  OptionChange set_player_option(RequestSink& requests, std::uint32_t option, bool on,
                                 ServerTime now);
  // Training requests, refused (false, nothing sent) as the player's skills call for.
  bool train_skill(RequestSink& requests, std::uint32_t skill_id, std::uint32_t xp_spent);
  bool train_skill_advancement_class(RequestSink& requests, std::uint32_t skill_id,
                                     std::uint32_t credits_spent);
  void train_attribute(RequestSink& requests, std::uint32_t attribute_id, std::uint32_t xp_spent);
  void train_attribute_2nd(RequestSink& requests, std::uint32_t vital_id, std::uint32_t xp_spent);

  // Portal storm events; each writes its line into the chat scroll.
  void portal_storm_brewing(float level);
  void portal_storm_imminent(float level);
  void portal_storm_subsided();
  void portal_storm_struck();

  // Allegiance, chess and fellowship through the world: the social records above driven
  // with this world's player, chat state, scroll and era features (social_world.cpp).
  std::uint32_t handle_allegiance_update(const protocol::AllegianceUpdate& update);
  // Prints the tree around `target` from an information answer; the kept tree is not touched.
  bool allegiance_info_response(
      ObjectId target,
      const std::vector<std::pair<std::optional<ObjectId>, protocol::AllegianceData>>& members);
  AllegianceRosterIds allegiance_roster_ids() const;
  // Both the object and the player are described and name the same, non-zero monarch.
  bool is_allegiance_member(ObjectId id) const;
  void swear_allegiance(RequestSink& requests, ObjectId target);
  void break_allegiance(RequestSink& requests, ObjectId target);
  std::optional<ObjectId> break_allegiance_from_patron(RequestSink& requests);
  void allegiance_update_request(RequestSink& requests, bool on);

  void begin_game(RequestSink& requests, ObjectId game);
  bool minigame_button(RequestSink& requests, std::uint32_t button);
  bool minigame_board_press(RequestSink& requests, std::uint32_t square);
  void minigame_quit_answer(RequestSink& requests, bool yes);
  bool recv_join_game_response(ObjectId game, std::int32_t team);
  bool recv_start_game(ObjectId game, std::int32_t first);
  bool recv_move_response(ObjectId game, std::int32_t result);
  bool recv_opponent_turn(ObjectId game, const protocol::GameMoveData& move);
  bool recv_opponent_stalemate(ObjectId game, bool on);
  bool recv_game_over(ObjectId game, std::int32_t winner);
  // Moves the chess game's waiting lines into the scroll; gives how many there were.
  std::size_t drain_minigame_text();

  void create_fellowship(RequestSink& requests, std::string name, bool share);
  void leave_fellowship(RequestSink& requests, bool disband);
  bool dismiss_fellow(RequestSink& requests, ObjectId target);
  bool recruit_fellow(RequestSink& requests, ObjectId target);
  bool assign_fellow_leader(RequestSink& requests, ObjectId target);
  // 0 or 1, the new openness; 2 when nothing was done.
  std::uint32_t fellowship_toggle_openness(RequestSink& requests);
  void fellowship_update_request(RequestSink& requests, bool on);
  bool is_fellow(ObjectId id) const;
  FellowshipUpdateResult recv_fellowship_full_update(const protocol::Fellowship& message);
  bool recv_fellowship_update_fellow(ObjectId id, const rules::Fellow& fellow);
  bool recv_fellowship_member_left(ObjectId id, std::int64_t now_seconds);
  void recv_fellowship_disband();
};

void write_form(std::string& out, const Departure& departure);
void write_form(std::string& out, const SelectedMeters& meters);

}  // namespace ostrel::client_model

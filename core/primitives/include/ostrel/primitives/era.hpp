#pragma once

// Content eras and their feature switches. A world reproduces one period of the game's
// history (its era) and offers the features that go with it: 72 named switches, each era
// with a preset, changed per world by overrides written "name=true,name=false" or packed as
// "<table version>:<hex>".

#include <ostrel/primitives/asset.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::primitives {

// A content era. Use it like an enumeration: EraId::Eor, era.value() in a switch.
class EraId {
 public:
  enum Value : std::uint8_t { Launch = 0, Infiltration = 1, Eor = 2 };

  // The zero value, as for an enumeration: Launch.
  constexpr EraId() = default;
  constexpr EraId(Value value) : value_(value) {}  // NOLINT: converts like an enumerator

  constexpr Value value() const { return value_; }

  // The era stored as its one-byte value; none above 2.
  static constexpr std::optional<EraId> from_value(std::uint8_t value) {
    if (value > Eor) {
      return std::nullopt;
    }
    return EraId(static_cast<Value>(value));
  }

  // The text name: "launch", "infiltration", "eor".
  std::string_view name() const;

  // The name shown to people: "1999", "February 2005", "End of Retail".
  std::string_view display_name() const;

  // The text name, after trimming white space, with ASCII letters in either case; any other
  // form (an abbreviation, a number, a full stop) gives no era.
  static std::optional<EraId> parse(std::string_view text);

  // The era of a data set from its files' iteration numbers and container layout; none when
  // the set is not one of the three known ones.
  static std::optional<EraId> of_dats(ContainerEra containers, std::optional<std::uint32_t> portal,
                                      std::optional<std::uint32_t> cell,
                                      std::optional<std::uint32_t> local_language);

  friend constexpr bool operator==(EraId, EraId) = default;

 private:
  Value value_ = Launch;
};

// Diagnostic form: "Launch", "Infiltration", "Eor".
void write_form(std::string& out, EraId era);

// Which period's rule for recovering from the death penalty (vitae) applies.
enum class VitaeRecovery : std::uint8_t { EndOfRetail = 0, BeforeCorvessa = 1 };

void write_form(std::string& out, VitaeRecovery recovery);

// An inclusive range of data-file iteration numbers.
struct IterationRange {
  std::uint32_t low = 0;
  std::uint32_t high = 0;

  friend constexpr bool operator==(const IterationRange&, const IterationRange&) = default;
};

void write_form(std::string& out, const IterationRange& range);

// What a data-file folder of one era must hold. An absent range means that file is not
// consulted.
struct ExpectedDats {
  std::optional<IterationRange> portal;
  std::optional<IterationRange> cell;
  ContainerEra container = ContainerEra::Classic;

  // The expectation the launcher checks a 1999-layout folder against.
  static constexpr ExpectedDats classic_launch() {
    return ExpectedDats{IterationRange{102, 102}, IterationRange{67, 67}, ContainerEra::Classic};
  }

  bool admits(ContainerEra containers, std::optional<std::uint32_t> portal_iteration,
              std::optional<std::uint32_t> cell_iteration) const;

  friend constexpr bool operator==(const ExpectedDats&, const ExpectedDats&) = default;
};

void write_form(std::string& out, const ExpectedDats& expected);

// The 72 features in index order. The index is the position in every form (the fields of
// EraFeatures, the entries of EraFeatureOverrides, the bits of EraFeatureBits); features
// were only ever appended, so never reorder or insert.
#define OSTREL_ERA_FEATURES(X)          \
  X(ratings)                            \
  X(consolidated_weapon_skills)         \
  X(item_spell_auras)                   \
  X(assessed_armor_and_ratings)         \
  X(swear_to_lower_level)               \
  X(pre_order_items_and_rares)          \
  X(dual_wield)                         \
  X(weapon_masteries)                   \
  X(innate_augmentations)               \
  X(aetheria)                           \
  X(luminance)                          \
  X(contracts)                          \
  X(titles)                             \
  X(cloaks)                             \
  X(trinkets)                           \
  X(journal)                            \
  X(trade)                              \
  X(housing)                            \
  X(apartments)                         \
  X(tinkering)                          \
  X(cantrips)                           \
  X(spell_research)                     \
  X(chess)                              \
  X(swear_xp_cost)                      \
  X(lifestone_protection)               \
  X(creation_credit_carry_over)         \
  X(skill_alteration)                   \
  X(augmentations)                      \
  X(pk_lite)                            \
  X(marketplace_recall)                 \
  X(endurance_benefits)                 \
  X(lifestone_recall)                   \
  X(pk_arena_recalls)                   \
  X(player_corpse_hour_minimum)         \
  X(component_burn_skill_discount)      \
  X(war_and_life_projectile_criticals)  \
  X(war_magic_skill_damage_bonus)       \
  X(transfer_overflow_reduces_source)   \
  X(item_enchantment_redirection)       \
  X(spell_tabs)                         \
  X(fellowship_options)                 \
  X(corpse_permissions)                 \
  X(corpse_location_notices)            \
  X(chat_log)                           \
  X(corpse_command)                     \
  X(allegiance_messages)                \
  X(allegiance_oath_confirmation)       \
  X(allegiance_boot)                    \
  X(appraisal_without_skills)           \
  X(trade_notes_cash_anywhere)          \
  X(allegiance_officers_and_bans)       \
  X(allegiance_name)                    \
  X(fellowship_share_loot)              \
  X(fellowship_auto_accept)             \
  X(fellowship_open)                    \
  X(allegiance_chat)                    \
  X(creation_skill_bonus_as_experience) \
  X(global_chat_rooms)                  \
  X(spell_charge)                       \
  X(spell_economy)                      \
  X(allegiance_titles_and_lock)         \
  X(allegiance_house_commands)          \
  X(heritage_viamontian)                \
  X(heritage_umbraen)                   \
  X(heritage_gear_knight)               \
  X(heritage_tumerok)                   \
  X(heritage_lugian)                    \
  X(heritage_empyrean)                  \
  X(heritage_penumbraen)                \
  X(heritage_undead)                    \
  X(heritage_zurado)                    \
  X(heritage_zurado_spitter)

inline constexpr std::size_t kEraFeatureCount = 72;

// The feature names in index order.
extern const std::array<std::string_view, kEraFeatureCount> kEraFeatureNames;

// The index of a feature by its exact name (case-sensitive, untrimmed).
std::optional<std::size_t> era_feature_index(std::string_view name);

// How many features a packed table version knows: 0 for version 0, 24, 39, 52, 60, 62 and
// 72 for versions 1 to 6, and all 72 from version 7 up.
std::size_t era_features_known(std::uint16_t table_version);

inline constexpr std::uint16_t kEraFeatureTableVersion = 6;

// The feature set of a world: true means the world offers the feature.
struct EraFeatures {
#define OSTREL_ERA_FEATURE_FIELD(name) bool name = false;
  OSTREL_ERA_FEATURES(OSTREL_ERA_FEATURE_FIELD)
#undef OSTREL_ERA_FEATURE_FIELD

  // The feature set a world of that era has before its overrides.
  static EraFeatures preset(EraId era);

  // By exact name: none (get) or false (set, nothing changed) for a name that is no feature.
  std::optional<bool> get(std::string_view name) const;
  bool set(std::string_view name, bool value);

  // By index, 0 to 71.
  bool at(std::size_t index) const;
  void set_at(std::size_t index, bool value);

  // The 72 pairs (name, value) in index order.
  std::array<std::pair<std::string_view, bool>, kEraFeatureCount> iter() const;

  // The heritage ids character creation may offer; none means every heritage.
  std::optional<std::vector<std::uint32_t>> heritages() const;

  friend bool operator==(const EraFeatures&, const EraFeatures&) = default;
};

// EraFeatures { ratings: false, ..., heritage_zurado_spitter: true }.
void write_form(std::string& out, const EraFeatures& features);

// A text of era features that could not be read. `text` is the offending text (the whole
// packed text, or one override item).
struct EraTextError {
  enum class Kind : std::uint8_t {
    NotPacked,          // no colon
    BadTableVersion,    // not a number from 1 to 65535
    BitsNotWholeBytes,  // odd length or longer than 255 bytes
    BitsNotHex,         // a pair that is not two hex digits
    NotNameValue,       // an override item without "="
    ValueNotBool,       // an override value that is not true or false
  };

  Kind kind = Kind::NotPacked;
  std::string text;

  // The offending text in quoted form, then what is wrong with it:
  // "\"600\" is not <table version>:<hex>".
  std::string message() const;

  friend bool operator==(const EraTextError&, const EraTextError&) = default;
};

void write_form(std::string& out, const EraTextError& error);

struct EraFeatureOverrides;

// The packed form: feature i is bit (i mod 8) of byte (i div 8), bit 0 the least
// significant; the table version says how many features the bits cover.
struct EraFeatureBits {
  std::uint16_t table_version = 0;
  std::vector<std::uint8_t> bits;

  // Nine bytes at the current table version.
  static EraFeatureBits of(const EraFeatures& features);

  // "<decimal version>:<hex bytes>", white space allowed around the whole and the colon.
  static std::expected<EraFeatureBits, EraTextError> parse(std::string_view text);

  // The version in decimal, a colon and two lower-case hex digits per byte: "6:0000a0...".
  std::string text() const;

  // The features the bits cover, as overrides; features past the version's table or whose
  // byte is missing stay unset.
  EraFeatureOverrides overrides() const;

  friend bool operator==(const EraFeatureBits&, const EraFeatureBits&) = default;
};

void write_form(std::string& out, const EraFeatureBits& bits);

// Per-world changes to an era's preset; an unset entry leaves the preset value in force.
struct EraFeatureOverrides {
  std::array<std::optional<bool>, kEraFeatureCount> values{};

  struct Parsed;

  // Comma-separated "name=value" items, forgiving of case and white space; values true, on,
  // 1, false, off, 0. Names that are no feature are listed, folded to lower case, in order.
  static std::expected<Parsed, EraTextError> parse(std::string_view text);

  // Every entry set to that feature's value.
  static EraFeatureOverrides all_of(const EraFeatures& features);

  // The base with every set entry applied; turning housing off turns apartments off unless
  // apartments is set too, and apartments on always brings housing on.
  EraFeatures apply(const EraFeatures& base) const;

  bool is_empty() const;

  // The pairs (name, value) of the set entries, in index order.
  std::vector<std::pair<std::string_view, bool>> iter() const;

  // "name=true,name=false" for the set entries in index order; empty when none is set.
  std::string text() const;

  friend bool operator==(const EraFeatureOverrides&, const EraFeatureOverrides&) = default;
};

struct EraFeatureOverrides::Parsed {
  EraFeatureOverrides overrides;
  std::vector<std::string> unrecognised;
};

// EraFeatureOverrides { values: [None, Some(true), ...] }.
void write_form(std::string& out, const EraFeatureOverrides& overrides);

}  // namespace ostrel::primitives

#pragma once

// The character being made on the creation screen: heritage, gender, face, hair and
// clothing, attributes, skill classes, starting town, name and profession, with the credit
// bookkeeping of the served game's creation rules and the two random generators the random
// buttons draw from. Nothing here fails: a choice the tables cannot support is clamped,
// reset to none or ignored.

#include <ostrel/chargen/creation_rules.hpp>
#include <ostrel/chargen/tables.hpp>
#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/rng.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::chargen {

struct Preset;

// Skill ids 0 to 54; skill 0 is never used.
inline constexpr std::size_t kSkillSlots = 55;
inline constexpr std::uint32_t kLastSkill = 54;

// The data tables, the presets and the server list the attributes in this order of ids
// (Strength, Endurance, Coordination, Quickness, Focus, Self).
inline constexpr std::array<std::uint32_t, 6> kWireOrder{1, 2, 4, 3, 5, 6};

inline constexpr primitives::DataId kDefaultSetup{0x02000054};

enum class GearKind : std::uint8_t { Headgear = 0, Shirt = 1, Trousers = 2, Footwear = 3 };

struct CharGenRng {
  primitives::Ran2 ran2 = primitives::Ran2::from_seed(1);
  // A linear congruential generator the classic pages draw from.
  std::uint32_t classic = 1;

  static CharGenRng seeded(std::uint32_t seed, std::uint32_t classic_state);
  // The creation screen's 64-bit seed: the low half seeds ran2, the high half the classic
  // generator.
  static CharGenRng from_seed64(std::uint64_t seed);

  // One classic draw, 0 to 32767.
  std::int32_t classic_draw();
  // pick(n, cur): one of n, drawn again while it equals cur; n of 0 keeps cur and n of 1
  // gives 0, neither drawing.
  std::int32_t pick(std::size_t n, std::int32_t cur);
  // One draw as a shade, 0.0 to 1.0 inclusive.
  double shade();
  // A ran2 roll in [lo, hi].
  std::int32_t roll(std::int32_t lo, std::int32_t hi);

  friend bool operator==(const CharGenRng&, const CharGenRng&) = default;
};

// What a preset set, to tell later whether the player changed it.
struct PresetSnapshot {
  std::array<std::int32_t, 6> attributes{};  // wire order
  std::vector<std::uint8_t> skill_levels;
  friend bool operator==(const PresetSnapshot&, const PresetSnapshot&) = default;
};

// The colours a garment's style offers.
struct GearColors {
  std::vector<std::uint32_t> colors;  // palette template ids
  std::int32_t count = 0;
  std::vector<std::uint32_t> swatches;  // palette set of each colour's first effect, or 0
  friend bool operator==(const GearColors&, const GearColors&) = default;
};

struct CharGenState {
  std::vector<std::uint8_t> skill_levels = std::vector<std::uint8_t>(kSkillSlots, 0);
  std::string name;
  std::uint32_t heritage = 0;
  std::uint32_t gender = 0;
  std::int32_t template_ = -1;
  // By attribute id 1 to 6 at positions 0 to 5.
  std::array<std::int32_t, 6> attributes{10, 10, 10, 10, 10, 10};
  std::int32_t attribute_credits = 0;
  std::int32_t attribute_credits_left = 0;
  std::int32_t attribute_min = 10;
  std::int32_t attribute_max = 100;
  std::array<bool, 6> attribute_locks{};
  std::uint32_t balance_next = 1;
  std::int32_t skill_credits = 0;
  std::int32_t skill_credits_left = 0;
  std::optional<std::vector<std::uint32_t>> era_skills;

  std::int32_t eyes_strip = 0;
  std::int32_t nose_strip = 0;
  std::int32_t mouth_strip = 0;
  std::int32_t hair_color = 0;
  std::int32_t eye_color = 0;
  std::int32_t hair_style = 0;
  double skin_shade = 0.0;
  double hair_shade = 0.0;

  std::int32_t headgear_style = 0;
  std::int32_t shirt_style = 0;
  std::int32_t trousers_style = 0;
  std::int32_t footwear_style = 0;
  std::int32_t headgear_color = 0;
  std::int32_t shirt_color = 0;
  std::int32_t trousers_color = 0;
  std::int32_t footwear_color = 0;
  std::vector<std::uint32_t> headgear_colors;
  std::vector<std::uint32_t> shirt_colors;
  std::vector<std::uint32_t> trousers_colors;
  std::vector<std::uint32_t> footwear_colors;
  std::int32_t headgear_color_count = 0;
  std::int32_t shirt_color_count = 0;
  std::int32_t trousers_color_count = 0;
  std::int32_t footwear_color_count = 0;
  std::vector<std::uint32_t> headgear_swatches;
  std::vector<std::uint32_t> shirt_swatches;
  std::vector<std::uint32_t> trousers_swatches;
  std::vector<std::uint32_t> footwear_swatches;
  double headgear_shade = 0.0;
  double shirt_shade = 0.0;
  double trousers_shade = 0.0;
  double footwear_shade = 0.0;

  std::int32_t start_area = 0;
  std::int32_t slot = 0;
  bool is_admin = false;
  bool is_envoy = false;
  primitives::DataId setup = kDefaultSetup;
  bool setup_changed = false;
  bool heritage_chosen = false;
  bool gender_chosen = false;
  bool appearance_chosen = false;
  bool classic = false;
  std::uint8_t classic_draw = 7;
  const Preset* preset = nullptr;
  std::optional<PresetSnapshot> preset_snapshot;
  SharedClothing clothing = std::make_shared<const ClothingMap>();
  CharGenRng rng;

  // A garment's fields, by kind.
  struct Garment {
    std::int32_t& style;
    std::int32_t& color;
    std::vector<std::uint32_t>& colors;
    std::int32_t& count;
    std::vector<std::uint32_t>& swatches;
    double& shade;
  };
  Garment garment(GearKind kind);
  std::int32_t style_of(GearKind kind) const;
  std::int32_t color_of(GearKind kind) const;
  const std::vector<std::uint32_t>& colors_of(GearKind kind) const;
  std::int32_t color_count_of(GearKind kind) const;
  double shade_of(GearKind kind) const;

  // Queries.
  const assets::SexCg* sex(const CreationTables& tables) const;
  primitives::DataId get_setup_id(const CreationTables& tables) const;
  static bool in_era(const std::optional<std::vector<std::uint32_t>>& era_skills,
                     std::uint32_t skill);
  std::int32_t attribute(std::uint32_t id) const;
  bool preset_changed() const;
  client_contract::CharGenResultData result_for_server(const CreationTables& tables) const;
  client_contract::CharGenResultData get_char_gen_result() const;

  // Identity.
  void set_heritage_group(const CreationTables& tables, std::uint32_t heritage);
  void set_gender(const CreationTables& tables, std::uint32_t gender);
  // False, leaving the name as it was, for a name of the wrong length or one the game's
  // 8-bit text cannot hold; otherwise the name in the game's form.
  bool set_name(std::string_view text);

  // Attributes.
  std::int32_t set_attribute_balanced(std::uint32_t id, std::int32_t value, bool balance);
  void balance_attributes(std::uint32_t changed);
  void apply_default_template(const CreationTables& tables);

  // Skills.
  void set_skill_level(const CreationTables& tables, std::uint32_t skill, std::uint32_t level);
  void reset_skill_levels(const CreationTables& tables);
  void set_era_skills(const CreationTables& tables, std::optional<std::vector<std::uint32_t>> list);

  // Profession.
  void apply_template(const CreationTables& tables);
  void fit_template_to_character(const CreationTables& tables);
  bool apply_preset(const CreationTables& tables, const Preset& chosen);

  // Appearance.
  GearColors gear_colors(const CreationTables& tables, GearKind kind, std::int32_t style) const;
  void set_gear_style(const CreationTables& tables, GearKind kind, std::int32_t style);
  void set_headgear_style(const CreationTables& tables, std::int32_t style);
  void set_shirt_style(const CreationTables& tables, std::int32_t style);
  void set_trousers_style(const CreationTables& tables, std::int32_t style);
  void set_footwear_style(const CreationTables& tables, std::int32_t style);
  // Each garment through its style setter with the style it has, so colours follow a change
  // of heritage or gender.
  void refresh_gear(const CreationTables& tables);

  // Constraints.
  void constrain_all_by_gender(const CreationTables& tables);
  void constrain_all_by_heritage(const CreationTables& tables);

  // Random choices.
  std::uint32_t roll_heritage(const CreationTables& tables, bool include_fourth);
  void randomize_character(const CreationTables& tables, bool include_fourth);
  void randomize_appearance(const CreationTables& tables, bool seven_styles);
  void randomize_headgear(const CreationTables& tables, bool classic_rule);
  void randomize_shirt(const CreationTables& tables);
  void randomize_trousers(const CreationTables& tables);
  void randomize_footwear(const CreationTables& tables);
  void randomize_template(const CreationTables& tables);
  void randomize_start_area(const CreationTables& tables);
  void randomize_skills_in_range(const CreationTables& tables, std::uint32_t range);

  void reset(const CreationTables& tables);

  // The policy layer: the operations behind the creation screen's controls, each in its
  // modern or (with `classic` set) classic behaviour.
  static CharGenState with_policy(bool classic_policy);
  void begin_creation(const CreationTables& tables, bool full, bool include_fourth);
  bool choose_heritage(const CreationTables& tables, std::uint32_t heritage);
  bool choose_gender(const CreationTables& tables, std::uint32_t gender);
  bool choose_template(const CreationTables& tables, std::int32_t index);
  void randomize_page(const CreationTables& tables, std::uint8_t page, bool include_fourth);
  void prepare_summary(const CreationTables& tables);
  void prepare_clothing(const CreationTables& tables);
  void classic_heritage(const CreationTables& tables, std::uint32_t heritage);
  void classic_gender(const CreationTables& tables, std::uint32_t gender);
  void classic_random_heritage(const CreationTables& tables);
  void classic_random_gender(const CreationTables& tables);
  void policy_random_template(const CreationTables& tables);
  void randomize_attributes();

  // The classic policy's unused draw after a template choice, and its four-bit reroll.
  void template_draw(const CreationTables& tables);
  void four_bit_reroll(const CreationTables& tables);

 private:
  void reapply_preset(const CreationTables& tables);
  void drop_preset();
};

}  // namespace ostrel::chargen

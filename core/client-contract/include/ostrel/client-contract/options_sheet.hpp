#pragma once

// The constant layout of the three option pages: character options (kept by the server),
// chat options and client options (the preferences of the options store).

#include <cstdint>
#include <optional>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-contract/player_option.hpp>
#include <ostrel/primitives/era.hpp>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_contract {

enum class RowKind : std::uint8_t {
  CharacterOption = 0,
  Switch = 2,
  Slider = 3,
  ChoiceList = 4,
  SwitchWithVolume = 5,
  ChatFilter = 6,
  Opacity = 7,
};

// The era feature a row needs; 0 and 14 need nothing.
struct Needs {
  std::uint8_t value = 0;
  static bool met(std::uint8_t needs, const primitives::EraFeatures* features);
};

struct Row {
  std::optional<float> second_default;
  std::optional<PrefValueConst> default_value;
  RowKind kind = RowKind::Switch;
  PlayerOption option = PlayerOption::ViewCombatTarget;  // CharacterOption rows
  std::string_view key;                                  // Switch, Slider, ChoiceList, and
  std::string_view volume_key;                           // SwitchWithVolume (both keys)
  std::uint32_t window = 0;                              // ChatFilter rows
  std::uint64_t mask = 0;
  std::uint32_t option_code = 0;  // Opacity rows
  std::string_view label;
  std::optional<std::string_view> low_label_id;
  std::optional<std::string_view> high_label_id;
  std::optional<std::string_view> help;
  bool only_if_registered = false;
  std::uint8_t impact = 255;  // 0 high, 1 medium, 2 low; other values add no line
  std::uint8_t needs = 0;

  bool offered() const;
};

inline constexpr std::uint32_t kOptionsStringTable = 0x10000003;

struct Heading {
  std::string_view name;
  std::string_view title;
  std::optional<std::string_view> section_id;
  std::uint32_t string_table = kOptionsStringTable;
  std::vector<Row> rows;
};

struct Sheet {
  std::string_view title;
  std::vector<Heading> headings;
  std::uint8_t number = 0;
};

// Sheets 0 "Character Options", 1 "Chat Options", 2 "Client Options"; null above 2.
const Sheet* sheet(std::uint8_t number);

// "Performance Impact: High" and so on, or none for the values that add no line.
std::optional<std::string_view> impact_line(std::uint8_t impact);

// The help text of a client option, or none.
std::optional<std::string_view> client_help(std::string_view key);

const Row* row_of_option(std::uint8_t option);
std::uint8_t topic_of_preference(std::string_view key);
std::vector<Heading> headings_for(const Sheet& sheet);
std::vector<const Row*> rows_for(const Sheet& sheet);
std::vector<std::pair<std::string_view, PrefValueConst>> defaults(std::uint8_t sheet_number);

}  // namespace ostrel::client_contract

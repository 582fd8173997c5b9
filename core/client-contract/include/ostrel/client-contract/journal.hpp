#pragma once

// The journal's shared types, its file name, the texts that turn the server's quest lines
// into timers, and the clock texts other parts write times with.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::client_contract {

struct JournalIdentity {
  std::filesystem::path directory;
  std::string world;
  std::string character;

  // "Journal-<world>-<character>.txt" in the directory. World names come from outside lists,
  // so both names keep ASCII letters and digits and every other character becomes "_", as
  // the UI's own per-character files are named: no name can reach outside the folder.
  std::filesystem::path client_path() const;

  friend bool operator==(const JournalIdentity&, const JournalIdentity&) = default;
};

// Keeps ASCII letters and digits; every other character (each UTF-8 byte) becomes "_".
std::string file_name_part(std::string_view name);

struct JournalPage {
  std::string label;  // the page's tags, separated by commas
  std::string title;
  std::string notes;
  std::uint32_t page_number = 0;
  double timer_stamp = 0.0;
  std::uint32_t days = 0;
  std::uint32_t hours = 0;
  std::uint32_t minutes = 0;
  double ns = 0.0;
  double ew = 0.0;
  bool timer_running = false;
  bool location_set = false;
  std::uint64_t made = 0;
  std::uint64_t edited = 0;
  std::string from;

  // The trimmed title, or the trimmed label when the title is blank.
  std::string name() const;
  std::vector<std::string_view> tags() const;
  bool has_tag(std::string_view tag) const;

  friend bool operator==(const JournalPage&, const JournalPage&) = default;
};

struct QuestTimerView {
  std::string name;
  std::string title;
  std::uint32_t solves = 0;
  std::int32_t max_solves = 0;
  std::uint32_t min_delta = 0;
  std::optional<double> ready_at;
  friend bool operator==(const QuestTimerView&, const QuestTimerView&) = default;
};

struct HeardTimer {
  std::string title;
  double ready_at = 0.0;
  std::uint32_t seconds = 0;
  friend bool operator==(const HeardTimer&, const HeardTimer&) = default;
};

struct JournalView {
  std::vector<JournalPage> pages;
  JournalPage draft;
  std::uint32_t current_page = 0;
  bool loaded = false;
  std::uint64_t revision = 0;
  std::uint64_t generation = 0;
  std::uint32_t page_loads = 0;
  std::uint32_t page_saves = 0;
  std::vector<QuestTimerView> quests;
  bool quests_known = false;
  std::optional<std::uint64_t> quests_read;
  bool quests_refused = false;
  std::vector<HeardTimer> heard;
  double since = 0.0;
};

namespace journal_field {
struct Label {
  std::string text;
};
struct Title {
  std::string text;
};
struct Notes {
  std::string text;
};
struct Days {
  std::uint32_t value;
};
struct Hours {
  std::uint32_t value;
};
struct Minutes {
  std::uint32_t value;
};
}  // namespace journal_field

using JournalField =
    std::variant<journal_field::Label, journal_field::Title, journal_field::Notes,
                 journal_field::Days, journal_field::Hours, journal_field::Minutes>;

namespace journal_action {
struct Edit {
  std::uint64_t generation;
  std::uint32_t page;
  JournalPage draft;
};
struct SetField {
  std::uint64_t generation;
  std::uint32_t page;
  JournalField field;
};
struct Goto {
  std::uint32_t page;
};
struct Turn {
  std::int32_t pages;
};
struct NewPage {};
struct Delete {
  std::uint32_t page;
};
struct StampLocation {};
struct ToggleTimer {};
struct Visibility {
  bool visible;
};
struct TrackTimer {
  std::string title;
  std::uint32_t seconds;
};
struct NewPageAt {
  std::string title;
  double ns;
  double ew;
};
}  // namespace journal_action

using JournalAction =
    std::variant<journal_action::Edit, journal_action::SetField, journal_action::Goto,
                 journal_action::Turn, journal_action::NewPage, journal_action::Delete,
                 journal_action::StampLocation, journal_action::ToggleTimer,
                 journal_action::Visibility, journal_action::TrackTimer, journal_action::NewPageAt>;

namespace journal_io {
struct Save {
  JournalIdentity identity;
  std::uint64_t generation;
  std::vector<JournalPage> pages;
};
struct Load {
  JournalIdentity identity;
  std::uint64_t generation;
  std::uint64_t revision;
};
}  // namespace journal_io

using JournalIo = std::variant<journal_io::Save, journal_io::Load>;

namespace my_quests {
struct Quest {
  std::string name;
  std::string description;
  std::uint64_t completed = 0;
  std::uint32_t solves = 0;
  std::int32_t max_solves = 0;
  std::uint32_t min_delta = 0;
  friend bool operator==(const Quest&, const Quest&) = default;
};
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};
struct Disabled {
  friend bool operator==(const Disabled&, const Disabled&) = default;
};
}  // namespace my_quests

using MyQuestsLine = std::variant<my_quests::Quest, my_quests::Empty, my_quests::Disabled>;

std::string quest_title(std::string_view name, std::string_view title);
std::optional<MyQuestsLine> my_quests_line(std::string_view line);
std::string quest_ready_line(std::string_view name);
std::string timer_ready_line(std::string_view title);
std::optional<std::uint32_t> heard_quest_seconds(std::string_view text);

// Countdowns with at most two units ("1d 4h", "5m 2s", "0s").
std::string short_time(double seconds);
// Durations with months of 30 days ("1mo 0s", "1d 1h 1m 1s").
std::string delta_time_to_string(std::int64_t seconds);

struct BrokenDownTime {
  std::int64_t year = 1970;
  std::uint32_t month = 1;    // 1 to 12
  std::uint32_t day = 1;      // 1 to 31
  std::uint32_t weekday = 4;  // 0 is Sunday
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  friend bool operator==(const BrokenDownTime&, const BrokenDownTime&) = default;
};

BrokenDownTime broken_down(std::int64_t unix_seconds, std::int32_t offset_seconds);
// "Sun Jan 07 05:04:03 2024".
std::string asctime(std::int64_t unix_seconds, std::int32_t offset_seconds);
// "1/7/2024 5:04:03 AM".
std::string strftime_c(std::int64_t unix_seconds, std::int32_t offset_seconds);

}  // namespace ostrel::client_contract

#pragma once

// PlayerSystem: the player's own settings as the server keeps them in the player module:
// the two character option words, the eighteen shortcut slots, the eight spell favourite
// tabs, the desired spell-component levels, the gameplay options (a property collection
// that also holds the chat windows' settings) and a few per-session flags. Immediate option
// changes go out as requests; the whole module goes back once a deferred change has waited
// long enough, or at log-off.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/protocol/login_messages.hpp>
#include <ostrel/protocol/properties.hpp>
#include <ostrel/protocol/social_messages.hpp>

namespace ostrel::client_model {

class RequestSink;

using primitives::ObjectId;
using primitives::ServerTime;

// The two character option words.
struct Options {
  std::uint32_t options = 0x50C4A54A;
  std::uint32_t options2 = 0x02948700;
  bool operator==(const Options&) const = default;
};

struct SquelchInfo {
  std::string name;
  std::set<std::uint32_t> squelch_msgs;
  std::int32_t is_zone_squelch = 0;
  bool operator==(const SquelchInfo&) const = default;
};

// Friends, titles and squelch lists, kept here for the chat side of the model.
struct Social {
  SquelchInfo global_squelch;
  std::vector<protocol::FriendData> friends;
  std::vector<std::uint32_t> titles;
  std::map<std::string, std::uint32_t> squelched_accounts;
  std::map<ObjectId, SquelchInfo> squelched_characters;
  std::uint32_t display_title = 0;
  bool operator==(const Social&) const = default;
};

// A setting outside the model that a character option drives.
enum class OptionSideEffectKind : std::uint8_t { EnableWeather, SetDay, TrackTarget, FogEnabled };

struct OptionSideEffect {
  OptionSideEffectKind kind = OptionSideEffectKind::EnableWeather;
  bool on = false;
  bool operator==(const OptionSideEffect&) const = default;
};

struct OptionChange {
  // (option number, on): each goes out at once as a PlayerOptionChanged request.
  std::vector<std::pair<std::uint32_t, bool>> immediate;
  std::optional<OptionSideEffect> side_effect;
  // The change waits for the module save.
  bool save_later = false;
  bool operator==(const OptionChange&) const = default;
};

inline constexpr std::size_t kShortcutSlots = 18;
inline constexpr std::size_t kSpellTabs = 8;
inline constexpr std::uint32_t kLastOption = 52;
// A deferred change is saved this long after the first of a run of changes.
inline constexpr double kModuleSaveDelaySeconds = 480.0;
// The client's chat windows are numbered 1 to 8 (the main window is 8, the floating ones 2
// to 5); settings for any other number would only grow the saved module.
inline constexpr std::uint32_t kLastChatWindow = 8;

// Gameplay option keys of the chat windows.
namespace chat_window_key {
inline constexpr std::uint32_t kRows = 0x1000008C;
inline constexpr std::uint32_t kRowName = 0x1000008B;
inline constexpr std::uint32_t kFilter = 0x1000007F;
inline constexpr std::uint32_t kFirstInteger = 0x10000086;
inline constexpr std::uint32_t kLastInteger = 0x10000089;
inline constexpr std::uint32_t kOnOff = 0x1000008A;
}  // namespace chat_window_key

struct PlayerSystem {
  primitives::EraFeatures era_features;
  std::optional<protocol::PlayerModule> module;
  std::string account;
  Options options;
  std::array<std::optional<protocol::ShortCutData>, kShortcutSlots> shortcuts{};
  std::array<std::vector<std::uint32_t>, kSpellTabs> spell_tabs{};
  std::uint32_t spell_filters = 0x3FFF;
  std::map<std::uint32_t, std::int32_t> desired_comps;
  std::optional<std::string> timestamp_format;
  std::optional<ServerTime> dirty_since;
  bool teleport_in_progress = false;
  bool login_complete_sent = false;
  std::set<ObjectId> opened_corpses;
  Social social;

  PlayerSystem();

  OptionChange set_option(std::uint32_t option, bool on, ServerTime now);
  // The side effects of the received words, in the order SetDay, FogEnabled,
  // EnableWeather, TrackTarget.
  std::array<OptionSideEffect, 4> apply_player_module(const protocol::PlayerModule& received);
  // The held module as it is to be sent, or nothing without one.
  std::optional<protocol::PlayerModule> client_packed_module() const;
  // Sends the module when a deferred change has waited longer than the save delay.
  bool use_time_save(RequestSink& requests, ServerTime now);
  bool save_to_server(RequestSink& requests, bool force);

  bool add_shortcut(const protocol::ShortCutData& shortcut);
  bool remove_shortcut(std::uint32_t slot);
  std::optional<std::uint32_t> shortcut_slot_of(ObjectId object) const;
  std::optional<std::uint32_t> first_empty_shortcut() const;
  std::optional<std::uint32_t> first_empty_shortcut_to_the_right_of(std::uint32_t slot) const;

  bool add_spell_favorite(std::uint32_t spell, std::int32_t position, std::uint32_t tab);
  bool remove_spell_favorite(std::uint32_t spell, std::uint32_t tab);

  std::int32_t desired_comp_level(std::uint32_t component) const;

  bool set_gameplay_option_float(std::uint32_t key, float value, ServerTime now);
  bool set_gameplay_option_string(std::uint32_t key, std::string text, ServerTime now);
  bool set_chat_window_property(std::uint32_t window, std::uint32_t key,
                                protocol::BasePropertyValue value, ServerTime now);
  bool set_chat_window_filter(std::uint32_t window, std::uint64_t mask, ServerTime now);
  bool set_chat_window_option(std::uint32_t window, std::uint32_t key, std::int32_t value,
                              ServerTime now);
  // The String gameplay options in placement order; nothing without a module.
  std::optional<std::vector<std::pair<std::uint32_t, std::string>>> gameplay_option_strings() const;

  bool operator==(const PlayerSystem&) const = default;

 private:
  void mirror_shortcuts();
  void mirror_spell_bar(std::uint32_t tab);
  void mark_dirty(ServerTime now);
  bool send_module(RequestSink& requests) const;
};

namespace placement {
// The served game's hash-table sizes, by bucket index.
inline constexpr std::array<std::uint32_t, 23> kBucketSizes = {
    11,     23,      47,      89,      191,      383,      761,     1531,
    3067,   6143,    12281,   24571,   49139,    98299,    196597,  393209,
    786431, 1572853, 3145721, 6291449, 12582893, 25165813, 50331599};

// Inserts or replaces one property so that the entries run in the game's bucket order,
// growing the table as the game does.
void set(protocol::PropertyCollection& collection, protocol::BaseProperty property);
}  // namespace placement

void write_form(std::string& out, const OptionSideEffect& value);
void write_form(std::string& out, const OptionChange& value);

}  // namespace ostrel::client_model

#pragma once

// The launcher's saved state: the player's data-file sets, accounts, own worlds, per-world
// choices and launcher settings, kept in "worlds.json" in the settings folder. Reading never
// fails and never loses the player's file: a damaged one is salvaged entry by entry (its
// unreadable entries kept raw and written back) or set aside as "worlds.json.bad". The
// operations that change the record never touch the disk; the owner saves after a change.

#include <ostrel/launch/atomic_write.hpp>
#include <ostrel/launch/custom_world.hpp>
#include <ostrel/launch/datset.hpp>
#include <ostrel/launch/error.hpp>
#include <ostrel/launch/settings.hpp>
#include <ostrel/launch/world.hpp>
#include <ostrel/primitives/log.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::launch {

inline constexpr primitives::log::Target kStateLogTarget{"ostrel::launch::state"};

inline constexpr std::string_view kStateFileName = "worlds.json";
// A damaged state file, set aside or copied before its unreadable values are dropped.
inline constexpr std::string_view kSetAsideFileName = "worlds.json.bad";

struct Account {
  std::string world_slug;
  // As typed; compared without regard to ASCII case.
  std::string username;
  std::optional<std::string> label;
  // The password is kept in the credential store.
  bool remember = false;
  // Made through a launcher; this launcher's own sign-in writes false.
  bool created_by_launcher = false;

  friend bool operator==(const Account&, const Account&) = default;
};

void write_form(std::string& out, const Account& account);

// A world of the player's own list: added by hand, taken from a world list or taken over
// from the older launcher.
struct CustomWorld {
  // "custom-" and a number, or a listed world's slug; kept for the world's whole life.
  std::string slug;
  std::string name;
  std::string host;
  std::uint16_t port = 0;
  std::optional<std::string> ruleset;
  Emulator emulator = Emulator::Unknown;
  std::optional<std::string> status_url;
  // Taken over from the older launcher, whose saved passwords it may still find.
  bool imported = false;
  // The protocol form the last check found ("1999" for the 1999 link).
  std::optional<std::string> wire;

  // The world as a world list would give it, with the built-in knowledge applied, so that a
  // world at the 1999 world's address is that world.
  World to_world(const ProductSettings& settings) const;

  friend bool operator==(const CustomWorld&, const CustomWorld&) = default;
};

void write_form(std::string& out, const CustomWorld& world);

struct WorldPrefs {
  std::optional<std::string> dat_set_id;
  std::optional<std::string> classic_set_id;
  // The user name last used on the world.
  std::optional<std::string> account;
  // Seconds since 1970 UTC of the last launch.
  std::optional<std::uint64_t> last_played;
  // The era the world's status check last named.
  std::optional<std::string> era;

  friend bool operator==(const WorldPrefs&, const WorldPrefs&) = default;
};

void write_form(std::string& out, const WorldPrefs& prefs);

struct Settings {
  bool allow_play_anyway = false;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// One entry of a damaged file that could not be read, under its top-level key.
struct Unread {
  std::string message;
  std::string key;

  friend bool operator==(const Unread&, const Unread&) = default;
};

void write_form(std::string& out, const Unread& unread);

// What reading the state file found.
struct LoadNote {
  struct NoFile {
    friend bool operator==(const NoFile&, const NoFile&) = default;
  };
  struct Read {
    friend bool operator==(const Read&, const Read&) = default;
  };
  // A JSON object that did not read strictly, rebuilt entry by entry. `copy` is the path of
  // the copy of the whole file, present only when the copy was written: without it the
  // values that had to be dropped exist nowhere else, and the file must not be saved over.
  struct Salvaged {
    std::optional<std::filesystem::path> copy;
    std::vector<Unread> unread;
    friend bool operator==(const Salvaged&, const Salvaged&) = default;
  };
  // Not JSON, or not an object: moved to the copy's path.
  struct SetAside {
    std::filesystem::path copy;
    friend bool operator==(const SetAside&, const SetAside&) = default;
  };
  // The file is there but could not be read, or could not be set aside; it must not be
  // saved over.
  struct Unreadable {
    std::string error;
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
  };

  std::variant<NoFile, Read, Salvaged, SetAside, Unreadable> value;

  friend bool operator==(const LoadNote&, const LoadNote&) = default;
};

void write_form(std::string& out, const LoadNote& note);

// The state as read, with what reading it found.
struct LoadedState;

struct LauncherState {
  // A new record carries 1; a read record keeps what it had.
  std::uint32_t schema = 1;
  std::vector<DatSet> dat_sets;
  std::vector<Account> accounts;
  // In the player's order.
  std::vector<CustomWorld> worlds;
  // The highest number ever handed out in a generated slug; it only grows.
  std::uint32_t last_custom = 0;
  std::map<std::string, WorldPrefs> world_prefs;
  Settings settings;
  std::optional<std::string> last_world;
  // Top-level entries of a damaged file that could not be read, written back by every save
  // until the player mends the file. Generic values, whose keys are sorted.
  std::map<std::string, nlohmann::json> kept;

  // Reads "worlds.json" in the launcher folder; never fails.
  static LoadedState load(const std::filesystem::path& folder);

  // Writes "worlds.json" into the launcher folder, making the folder when it is missing.
  std::expected<void, LaunchError> save(const std::filesystem::path& folder) const;

  // The file's text: two-space indentation, no line feed at the end; the fields in their
  // order, or, with kept entries, the merged object with its keys in ascending byte order.
  std::expected<std::string, std::string> text() const;

  // --- Lookups and changes; none of them touches the disk. ---

  // The first world with that slug.
  const CustomWorld* world(std::string_view slug) const;
  // The first account of that world (slug exact) with that user name (ASCII case ignored).
  const Account* account(std::string_view world_slug, std::string_view username) const;

  // A new "custom-" slug, never one a world uses, raising `last_custom`.
  std::string free_slug();

  // Adds a world, or renames the world already at that host (ASCII case ignored) and port;
  // gives its slug.
  std::expected<std::string, LaunchError> add_custom_world(std::string_view name,
                                                           std::string_view host,
                                                           std::string_view port,
                                                           std::optional<std::string_view> ruleset,
                                                           Emulator emulator);

  // Copies a listed world into the player's list, or gives the slug of the player's world
  // already at its address.
  std::expected<std::string, LaunchError> add_listed_world(const World& world);

  // False when no world has the slug. A new address forgets the remembered protocol form.
  std::expected<bool, LaunchError> edit_custom_world(std::string_view slug, std::string_view name,
                                                     std::string_view host, std::string_view port);

  // Removes the world, its accounts and its preferences; data-file sets stay.
  void remove_custom_world(std::string_view slug);

  enum class Direction : std::uint8_t { Up, Down };
  // Swaps the world with its neighbour; false at either end or for no such world.
  bool move_world(std::string_view slug, Direction direction);

  // Replaces the account of that world and user name (ASCII case ignored), keeping its
  // label when the new one has none, or appends it.
  void upsert_account(Account account);

  void remember_launch(std::string_view slug, std::string_view username, std::uint64_t time);

  // True when the stored era changed.
  bool remember_era(std::string_view slug, std::string_view era);
  std::optional<std::string> remembered_era(std::string_view slug) const;

  // Only the player's own worlds carry a protocol form; true when it changed.
  bool remember_wire(std::string_view slug, std::string_view form);

  // The first shared modern set, or none.
  const DatSet* shared_set() const;
  // The first shared set of that kind, or none.
  const DatSet* default_set(SetKind kind) const;
  // Makes the set the shared one of its kind: sets of its kind at the same folder go, the
  // other shared ones of its kind become unassigned, and it is appended.
  void adopt_default_set(DatSet set);

  friend bool operator==(const LauncherState&, const LauncherState&) = default;
};

struct LoadedState {
  LauncherState state;
  LoadNote note;
};

// Converts the key's value into the target when the object has the key; a value that does
// not convert leaves the target as it was and adds a note under the key. A missing key
// changes nothing.
void take(const nlohmann::ordered_json& object, std::string_view key, std::uint32_t& target,
          std::vector<Unread>& unread);
void take(const nlohmann::ordered_json& object, std::string_view key, std::vector<Account>& target,
          std::vector<Unread>& unread);
void take(const nlohmann::ordered_json& object, std::string_view key,
          std::map<std::string, WorldPrefs>& target, std::vector<Unread>& unread);

// The records' JSON forms, keys in their fixed order, optional keys left out when absent.
nlohmann::ordered_json to_json(const Account& account);
nlohmann::ordered_json to_json(const CustomWorld& world);
nlohmann::ordered_json to_json(const WorldPrefs& prefs);
nlohmann::ordered_json to_json(const Settings& settings);
nlohmann::ordered_json to_json(const LauncherState& state);

// Strict readings: required keys present and every value of its type; other keys ignored.
std::expected<Account, LaunchError> account_from_json(const nlohmann::ordered_json& json);
std::expected<CustomWorld, LaunchError> custom_world_from_json(const nlohmann::ordered_json& json);
std::expected<WorldPrefs, LaunchError> world_prefs_from_json(const nlohmann::ordered_json& json);
std::expected<Settings, LaunchError> settings_from_json(const nlohmann::ordered_json& json);
std::expected<LauncherState, LaunchError> state_from_json(const nlohmann::ordered_json& json);

}  // namespace ostrel::launch

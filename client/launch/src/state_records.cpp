#include <ostrel/launch/state.hpp>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include "json_fields.hpp"

namespace ostrel::launch {
namespace {

using detail::bad_document;
using detail::bounded_at;
using detail::flag_at;
using detail::optional_string_at;
using detail::string_at;
using nlohmann::ordered_json;

void put_optional(ordered_json& out, std::string_view key,
                  const std::optional<std::string>& value) {
  if (value) {
    out[key] = *value;
  }
}

std::expected<std::optional<std::uint64_t>, LaunchError> optional_unsigned_at(
    const ordered_json& json, std::string_view key) {
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) {
    return std::optional<std::uint64_t>();
  }
  return std::optional<std::uint64_t>(OSTREL_TRY(detail::unsigned_at(json, key)));
}

std::expected<void, LaunchError> must_be_object(const ordered_json& json, std::string_view what) {
  if (!json.is_object()) {
    return std::unexpected(bad_document(fmt::format("{} is not an object", what)));
  }
  return {};
}

// The elements of a list key, each read on its own; the first that does not read refuses
// the whole list.
template <class T, class Read>
std::expected<std::vector<T>, LaunchError> list_at(const ordered_json& json, std::string_view key,
                                                   Read read) {
  std::vector<T> out;
  const auto found = json.find(key);
  if (found == json.end()) {
    return out;
  }
  if (!found->is_array()) {
    return std::unexpected(bad_document(fmt::format("the key \"{}\" is not a list", key)));
  }
  for (const ordered_json& element : *found) {
    out.push_back(OSTREL_TRY(read(element)));
  }
  return out;
}

}  // namespace

void write_form(std::string& out, const Account& account) {
  primitives::RecordForm(out, "Account")
      .field("world_slug", account.world_slug)
      .field("username", account.username)
      .field("label", account.label)
      .field("remember", account.remember)
      .field("created_by_launcher", account.created_by_launcher)
      .end();
}

void write_form(std::string& out, const CustomWorld& world) {
  primitives::RecordForm(out, "CustomWorld")
      .field("slug", world.slug)
      .field("name", world.name)
      .field("host", world.host)
      .field("port", world.port)
      .field("ruleset", world.ruleset)
      .field("emulator", world.emulator)
      .field("status_url", world.status_url)
      .field("imported", world.imported)
      .field("wire", world.wire)
      .end();
}

void write_form(std::string& out, const WorldPrefs& prefs) {
  primitives::RecordForm(out, "WorldPrefs")
      .field("dat_set_id", prefs.dat_set_id)
      .field("classic_set_id", prefs.classic_set_id)
      .field("account", prefs.account)
      .field("last_played", prefs.last_played)
      .field("era", prefs.era)
      .end();
}

void write_form(std::string& out, const Unread& unread) {
  primitives::RecordForm(out, "Unread")
      .field("message", unread.message)
      .field("key", unread.key)
      .end();
}

void write_form(std::string& out, const LoadNote& note) {
  if (std::holds_alternative<LoadNote::NoFile>(note.value)) {
    out += "NoFile";
  } else if (std::holds_alternative<LoadNote::Read>(note.value)) {
    out += "Read";
  } else if (const auto* salvaged = std::get_if<LoadNote::Salvaged>(&note.value)) {
    std::optional<std::string> copy;
    if (salvaged->copy) {
      copy = salvaged->copy->string();
    }
    primitives::RecordForm(out, "Salvaged")
        .field("copy", copy)
        .field("unread", salvaged->unread)
        .end();
  } else if (const auto* aside = std::get_if<LoadNote::SetAside>(&note.value)) {
    primitives::write_wrapped(out, "SetAside", aside->copy.string());
  } else if (const auto* unreadable = std::get_if<LoadNote::Unreadable>(&note.value)) {
    primitives::write_wrapped(out, "Unreadable", unreadable->error);
  }
}

ordered_json to_json(const Account& account) {
  ordered_json out = ordered_json::object();
  out["world_slug"] = account.world_slug;
  out["username"] = account.username;
  put_optional(out, "label", account.label);
  out["remember"] = account.remember;
  out["created_by_launcher"] = account.created_by_launcher;
  return out;
}

ordered_json to_json(const CustomWorld& world) {
  ordered_json out = ordered_json::object();
  out["slug"] = world.slug;
  out["name"] = world.name;
  out["host"] = world.host;
  out["port"] = world.port;
  put_optional(out, "ruleset", world.ruleset);
  out["emulator"] = emulator_name(world.emulator);
  put_optional(out, "status_url", world.status_url);
  out["imported"] = world.imported;
  put_optional(out, "wire", world.wire);
  return out;
}

ordered_json to_json(const WorldPrefs& prefs) {
  ordered_json out = ordered_json::object();
  put_optional(out, "dat_set_id", prefs.dat_set_id);
  put_optional(out, "classic_set_id", prefs.classic_set_id);
  put_optional(out, "account", prefs.account);
  if (prefs.last_played) {
    out["last_played"] = *prefs.last_played;
  }
  put_optional(out, "era", prefs.era);
  return out;
}

ordered_json to_json(const Settings& settings) {
  ordered_json out = ordered_json::object();
  out["allow_play_anyway"] = settings.allow_play_anyway;
  return out;
}

ordered_json to_json(const LauncherState& state) {
  ordered_json out = ordered_json::object();
  out["schema"] = state.schema;
  ordered_json sets = ordered_json::array();
  for (const DatSet& set : state.dat_sets) {
    sets.push_back(to_json(set));
  }
  out["dat_sets"] = std::move(sets);
  ordered_json accounts = ordered_json::array();
  for (const Account& account : state.accounts) {
    accounts.push_back(to_json(account));
  }
  out["accounts"] = std::move(accounts);
  ordered_json worlds = ordered_json::array();
  for (const CustomWorld& world : state.worlds) {
    worlds.push_back(to_json(world));
  }
  out["worlds"] = std::move(worlds);
  out["last_custom"] = state.last_custom;
  ordered_json prefs = ordered_json::object();
  for (const auto& [slug, entry] : state.world_prefs) {
    prefs[slug] = to_json(entry);
  }
  out["world_prefs"] = std::move(prefs);
  out["settings"] = to_json(state.settings);
  put_optional(out, "last_world", state.last_world);
  return out;
}

std::expected<Account, LaunchError> account_from_json(const ordered_json& json) {
  OSTREL_TRY_VOID(must_be_object(json, "an account"));
  Account account;
  account.world_slug = OSTREL_TRY(string_at(json, "world_slug"));
  account.username = OSTREL_TRY(string_at(json, "username"));
  account.label = OSTREL_TRY(optional_string_at(json, "label"));
  account.remember = OSTREL_TRY(flag_at(json, "remember"));
  account.created_by_launcher = OSTREL_TRY(flag_at(json, "created_by_launcher"));
  return account;
}

std::expected<CustomWorld, LaunchError> custom_world_from_json(const ordered_json& json) {
  OSTREL_TRY_VOID(must_be_object(json, "a world"));
  CustomWorld world;
  world.slug = OSTREL_TRY(string_at(json, "slug"));
  world.name = OSTREL_TRY(string_at(json, "name"));
  world.host = OSTREL_TRY(string_at(json, "host"));
  world.port = static_cast<std::uint16_t>(OSTREL_TRY(bounded_at(json, "port", 1, 65535)));
  world.ruleset = OSTREL_TRY(optional_string_at(json, "ruleset"));
  if (const auto family = json.find("emulator"); family != json.end() && !family->is_null()) {
    const std::string text = OSTREL_TRY(string_at(json, "emulator"));
    const std::optional<Emulator> read = read_emulator_name(text);
    if (!read) {
      return std::unexpected(bad_document(fmt::format("\"{}\" is no server family", text)));
    }
    world.emulator = *read;
  }
  world.status_url = OSTREL_TRY(optional_string_at(json, "status_url"));
  world.imported = OSTREL_TRY(flag_at(json, "imported"));
  world.wire = OSTREL_TRY(optional_string_at(json, "wire"));
  return world;
}

std::expected<WorldPrefs, LaunchError> world_prefs_from_json(const ordered_json& json) {
  OSTREL_TRY_VOID(must_be_object(json, "a world's preferences"));
  WorldPrefs prefs;
  prefs.dat_set_id = OSTREL_TRY(optional_string_at(json, "dat_set_id"));
  prefs.classic_set_id = OSTREL_TRY(optional_string_at(json, "classic_set_id"));
  prefs.account = OSTREL_TRY(optional_string_at(json, "account"));
  prefs.last_played = OSTREL_TRY(optional_unsigned_at(json, "last_played"));
  prefs.era = OSTREL_TRY(optional_string_at(json, "era"));
  return prefs;
}

std::expected<Settings, LaunchError> settings_from_json(const ordered_json& json) {
  OSTREL_TRY_VOID(must_be_object(json, "the settings"));
  Settings settings;
  settings.allow_play_anyway = OSTREL_TRY(flag_at(json, "allow_play_anyway"));
  return settings;
}

std::expected<LauncherState, LaunchError> state_from_json(const ordered_json& json) {
  OSTREL_TRY_VOID(must_be_object(json, "the launcher state"));
  LauncherState state;
  state.schema = static_cast<std::uint32_t>(OSTREL_TRY(bounded_at(json, "schema", 0, UINT32_MAX)));
  state.dat_sets = OSTREL_TRY(list_at<DatSet>(json, "dat_sets", dat_set_from_json));
  state.accounts = OSTREL_TRY(list_at<Account>(json, "accounts", account_from_json));
  // "custom_worlds" is the older name of the same field; a file may not give it twice.
  const bool has_worlds = json.contains("worlds");
  const bool has_custom_worlds = json.contains("custom_worlds");
  if (has_worlds && has_custom_worlds) {
    return std::unexpected(
        bad_document("the worlds are given twice, as \"worlds\" and as "
                     "\"custom_worlds\""));
  }
  state.worlds = OSTREL_TRY(list_at<CustomWorld>(
      json, has_custom_worlds ? "custom_worlds" : "worlds", custom_world_from_json));
  if (json.contains("last_custom")) {
    state.last_custom =
        static_cast<std::uint32_t>(OSTREL_TRY(bounded_at(json, "last_custom", 0, UINT32_MAX)));
  }
  if (const auto prefs = json.find("world_prefs"); prefs != json.end()) {
    if (!prefs->is_object()) {
      return std::unexpected(bad_document("the key \"world_prefs\" is not an object"));
    }
    for (const auto& [slug, entry] : prefs->items()) {
      state.world_prefs[slug] = OSTREL_TRY(world_prefs_from_json(entry));
    }
  }
  if (const auto settings = json.find("settings"); settings != json.end()) {
    state.settings = OSTREL_TRY(settings_from_json(*settings));
  }
  state.last_world = OSTREL_TRY(optional_string_at(json, "last_world"));
  return state;
}

}  // namespace ostrel::launch

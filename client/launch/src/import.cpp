#include <ostrel/launch/import.hpp>

#include <ostrel/launch/hub.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "json_fields.hpp"

namespace ostrel::launch {
namespace {

using nlohmann::ordered_json;

// The other game, whose worlds the older launcher listed beside this game's.
constexpr std::string_view kOtherGame = "tharnel";

std::optional<ordered_json> read_object(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    return std::nullopt;
  }
  std::optional<ordered_json> parsed = detail::parse_document(text.str());
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  return parsed;
}

bool is_other_game(const ordered_json& entry) {
  if (!entry.is_object()) {
    return false;
  }
  const auto game = entry.find("game");
  return game != entry.end() && game->is_string() && game->get<std::string>() == kOtherGame;
}

std::vector<World> listed_worlds(const std::filesystem::path& older_folder,
                                 const ProductSettings& settings) {
  const std::optional<serverlist::ListCache> cache = serverlist::ListCache::load(older_folder);
  if (!cache) {
    return {};
  }
  auto worlds = cache->worlds(settings);
  if (!worlds) {
    return {};
  }
  return std::move(*worlds);
}

}  // namespace

std::optional<Imported> import_launcher(const std::filesystem::path& older_folder,
                                        const ProductSettings& settings) {
  const std::optional<ordered_json> older = read_object(older_folder / kOlderStateFileName);
  if (!older) {
    return std::nullopt;
  }
  Imported imported;
  LauncherState& state = imported.state;

  if (const auto sets = older->find("dat_sets"); sets != older->end() && sets->is_array()) {
    for (const ordered_json& element : *sets) {
      if (auto set = dat_set_from_json(element)) {
        state.dat_sets.push_back(std::move(*set));
      }
    }
  }
  // Each as a whole: one entry that does not read leaves the whole list or map empty.
  std::vector<Unread> dropped;
  take(*older, "accounts", state.accounts, dropped);
  take(*older, "world_prefs", state.world_prefs, dropped);
  if (const auto settings_entry = older->find("settings");
      settings_entry != older->end() && settings_entry->is_object()) {
    const auto allow = settings_entry->find("allow_play_anyway");
    if (allow != settings_entry->end() && allow->is_boolean()) {
      state.settings.allow_play_anyway = allow->get<bool>();
    }
  }
  if (const auto worlds = older->find("custom_worlds");
      worlds != older->end() && worlds->is_array()) {
    for (const ordered_json& element : *worlds) {
      if (is_other_game(element)) {
        continue;
      }
      auto world = custom_world_from_json(element);
      if (!world) {
        continue;
      }
      world->imported = true;
      // The first check finds the protocol form again.
      world->wire.reset();
      state.worlds.push_back(std::move(*world));
    }
  }

  std::vector<std::string> referenced;
  for (const Account& account : state.accounts) {
    referenced.push_back(account.world_slug);
  }
  for (const auto& [slug, prefs] : state.world_prefs) {
    referenced.push_back(slug);
  }

  const std::vector<World> listed = listed_worlds(older_folder, settings);
  for (const std::string& slug : referenced) {
    if (state.world(slug) != nullptr || std::find(imported.missing.begin(), imported.missing.end(),
                                                  slug) != imported.missing.end()) {
      continue;
    }
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const World& world) {
      return !world.other_game && world.slug == slug;
    });
    if (found == listed.end() || !found->endpoint) {
      imported.missing.push_back(slug);
      continue;
    }
    CustomWorld world;
    world.slug = found->slug;
    world.name = found->name;
    world.host = found->endpoint->host;
    world.port = found->endpoint->port;
    world.ruleset = found->ruleset;
    world.status_url = found->status_url;
    world.emulator = found->emulator;
    world.imported = true;
    state.worlds.push_back(std::move(world));
  }

  std::erase_if(state.accounts,
                [&](const Account& account) { return state.world(account.world_slug) == nullptr; });
  std::erase_if(state.world_prefs,
                [&](const auto& entry) { return state.world(entry.first) == nullptr; });

  // The latest launch; of equal times the slug that sorts last.
  for (const auto& [slug, prefs] : state.world_prefs) {
    if (!prefs.last_played) {
      continue;
    }
    const bool later = !state.last_world ||
                       *prefs.last_played >= *state.world_prefs.at(*state.last_world).last_played;
    if (later) {
      state.last_world = slug;
    }
  }

  imported.worlds = state.worlds.size();
  imported.accounts = state.accounts.size();
  imported.dat_sets = state.dat_sets.size();
  return imported;
}

}  // namespace ostrel::launch

#include <ostrel/launch/state.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/launch/direct.hpp>
#include <ostrel/launch/known.hpp>
#include <ostrel/launch/paths.hpp>
#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace ostrel::launch {
namespace {

using client_contract::equals_ignoring_ascii_case;
using client_contract::trim_white;

constexpr std::string_view kGeneratedPrefix = "custom-";

// The number of a generated slug ("custom-7", also "custom-+7"), none for any other slug.
std::optional<std::uint32_t> generated_number(std::string_view slug) {
  if (!slug.starts_with(kGeneratedPrefix)) {
    return std::nullopt;
  }
  return client_contract::parse_unsigned_decimal(slug.substr(kGeneratedPrefix.size()));
}

// The trimmed name, or the host when nothing is left of it.
std::string name_or_host(std::string_view name, std::string_view host) {
  const std::string_view trimmed = trim_white(name);
  return std::string(trimmed.empty() ? host : trimmed);
}

// The first world with the slug, of a list of either constness.
template <class Worlds>
auto* find_world(Worlds& worlds, std::string_view slug) {
  const auto found = std::find_if(worlds.begin(), worlds.end(),
                                  [&](const CustomWorld& world) { return world.slug == slug; });
  return found == worlds.end() ? nullptr : &*found;
}

}  // namespace

World CustomWorld::to_world(const ProductSettings& settings) const {
  World world = World::make(slug, name);
  world.ruleset = ruleset;
  world.emulator = emulator;
  if (status_url && direct::is_status_url(*status_url)) {
    world.status_url = status_url;
  }
  world.endpoint = Endpoint{host, port};
  world.wire = wire;
  apply(world, settings);
  return world;
}

const CustomWorld* LauncherState::world(std::string_view slug) const {
  return find_world(worlds, slug);
}

const Account* LauncherState::account(std::string_view world_slug,
                                      std::string_view username) const {
  for (const Account& account : accounts) {
    if (account.world_slug == world_slug &&
        equals_ignoring_ascii_case(account.username, username)) {
      return &account;
    }
  }
  return nullptr;
}

std::string LauncherState::free_slug() {
  std::set<std::uint32_t> used;
  for (const CustomWorld& world : worlds) {
    if (const auto number = generated_number(world.slug)) {
      used.insert(*number);
    }
  }
  const std::uint32_t highest = std::max(used.empty() ? 0 : *used.rbegin(), last_custom);
  if (highest < UINT32_MAX) {
    last_custom = highest + 1;
    return fmt::format("{}{}", kGeneratedPrefix, last_custom);
  }
  // Every number up to the top has been handed out (a listed world can bring the top one
  // with it); the lowest that no world holds now is free, and a slug in use never is.
  last_custom = UINT32_MAX;
  std::uint32_t number = 1;
  while (used.contains(number)) {
    ++number;
  }
  return fmt::format("{}{}", kGeneratedPrefix, number);
}

std::expected<std::string, LaunchError> LauncherState::add_custom_world(
    std::string_view name, std::string_view host_text, std::string_view port_text,
    std::optional<std::string_view> ruleset_text, Emulator emulator) {
  const std::string_view host = OSTREL_TRY(custom_host(host_text));
  const std::uint16_t port = OSTREL_TRY(custom_port(port_text));
  std::optional<std::string> ruleset;
  if (ruleset_text && !trim_white(*ruleset_text).empty()) {
    ruleset = std::string(trim_white(*ruleset_text));
  }
  for (CustomWorld& world : worlds) {
    if (world.port == port && equals_ignoring_ascii_case(world.host, host)) {
      world.name = name_or_host(name, host);
      world.ruleset = std::move(ruleset);
      world.emulator = emulator;
      return world.slug;
    }
  }
  CustomWorld world;
  world.slug = free_slug();
  world.name = name_or_host(name, host);
  world.host = std::string(host);
  world.port = port;
  world.ruleset = std::move(ruleset);
  world.emulator = emulator;
  worlds.push_back(world);
  return world.slug;
}

std::expected<std::string, LaunchError> LauncherState::add_listed_world(const World& listed) {
  if (!listed.endpoint) {
    return std::unexpected(LaunchError::of(LaunchError::Kind::NoHost));
  }
  const std::string_view host = OSTREL_TRY(custom_host(listed.endpoint->host));
  const std::uint16_t port = OSTREL_TRY(custom_port(std::to_string(listed.endpoint->port)));
  for (const CustomWorld& world : worlds) {
    if (world.port == port && equals_ignoring_ascii_case(world.host, host)) {
      return world.slug;
    }
  }
  CustomWorld world;
  world.slug =
      !listed.slug.empty() && this->world(listed.slug) == nullptr ? listed.slug : free_slug();
  world.name = listed.name;
  world.host = std::string(host);
  world.port = port;
  world.ruleset = listed.ruleset;
  world.emulator = listed.emulator;
  world.status_url = listed.status_url;
  world.wire = listed.wire;
  worlds.push_back(world);
  return world.slug;
}

std::expected<bool, LaunchError> LauncherState::edit_custom_world(std::string_view slug,
                                                                  std::string_view name,
                                                                  std::string_view host_text,
                                                                  std::string_view port_text) {
  const std::string_view host = OSTREL_TRY(custom_host(host_text));
  const std::uint16_t port = OSTREL_TRY(custom_port(port_text));
  CustomWorld* world = find_world(worlds, slug);
  if (world == nullptr) {
    return false;
  }
  if (!equals_ignoring_ascii_case(world->host, host) || world->port != port) {
    world->wire.reset();
  }
  world->name = name_or_host(name, host);
  world->host = std::string(host);
  world->port = port;
  return true;
}

void LauncherState::remove_custom_world(std::string_view slug) {
  std::erase_if(worlds, [&](const CustomWorld& world) { return world.slug == slug; });
  std::erase_if(accounts, [&](const Account& account) { return account.world_slug == slug; });
  if (const auto prefs = world_prefs.find(std::string(slug)); prefs != world_prefs.end()) {
    world_prefs.erase(prefs);
  }
  if (last_world && *last_world == slug) {
    last_world.reset();
  }
}

bool LauncherState::move_world(std::string_view slug, Direction direction) {
  const auto found = std::find_if(worlds.begin(), worlds.end(),
                                  [&](const CustomWorld& world) { return world.slug == slug; });
  if (found == worlds.end()) {
    return false;
  }
  if (direction == Direction::Up) {
    if (found == worlds.begin()) {
      return false;
    }
    std::iter_swap(found, found - 1);
    return true;
  }
  if (found + 1 == worlds.end()) {
    return false;
  }
  std::iter_swap(found, found + 1);
  return true;
}

void LauncherState::upsert_account(Account account) {
  for (Account& stored : accounts) {
    if (stored.world_slug == account.world_slug &&
        equals_ignoring_ascii_case(stored.username, account.username)) {
      stored.world_slug = std::move(account.world_slug);
      stored.username = std::move(account.username);
      stored.remember = account.remember;
      stored.created_by_launcher = account.created_by_launcher;
      if (account.label) {
        stored.label = std::move(account.label);
      }
      return;
    }
  }
  accounts.push_back(std::move(account));
}

void LauncherState::remember_launch(std::string_view slug, std::string_view username,
                                    std::uint64_t time) {
  WorldPrefs& prefs = world_prefs[std::string(slug)];
  prefs.account = std::string(username);
  prefs.last_played = time;
  last_world = std::string(slug);
}

bool LauncherState::remember_era(std::string_view slug, std::string_view era) {
  WorldPrefs& prefs = world_prefs[std::string(slug)];
  if (prefs.era && *prefs.era == era) {
    return false;
  }
  prefs.era = std::string(era);
  return true;
}

std::optional<std::string> LauncherState::remembered_era(std::string_view slug) const {
  const auto found = world_prefs.find(std::string(slug));
  if (found == world_prefs.end()) {
    return std::nullopt;
  }
  return found->second.era;
}

bool LauncherState::remember_wire(std::string_view slug, std::string_view form) {
  CustomWorld* world = find_world(worlds, slug);
  if (world == nullptr || (world->wire && *world->wire == form)) {
    return false;
  }
  world->wire = std::string(form);
  return true;
}

const DatSet* LauncherState::shared_set() const {
  return default_set(SetKind::Modern);
}

const DatSet* LauncherState::default_set(SetKind kind) const {
  for (const DatSet& set : dat_sets) {
    if (set.kind == kind && std::holds_alternative<DatOrigin::Shared>(set.origin.value)) {
      return &set;
    }
  }
  return nullptr;
}

void LauncherState::adopt_default_set(DatSet set) {
  std::erase_if(dat_sets, [&](const DatSet& existing) {
    return existing.kind == set.kind && same_path(existing.path, set.path);
  });
  for (DatSet& existing : dat_sets) {
    if (existing.kind == set.kind &&
        std::holds_alternative<DatOrigin::Shared>(existing.origin.value)) {
      existing.origin = DatOrigin{DatOrigin::Unassigned{}};
    }
  }
  set.origin = DatOrigin{DatOrigin::Shared{}};
  dat_sets.push_back(std::move(set));
}

}  // namespace ostrel::launch

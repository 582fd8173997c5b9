#include <ostrel/launch/hub.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/launch/direct.hpp>
#include <ostrel/launch/known.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

#include "json_fields.hpp"

namespace ostrel::launch::serverlist {
namespace {

using client_contract::equals_ignoring_ascii_case;
using client_contract::trim_white;
using nlohmann::json;

// The cache file is ours, but a damaged one is read like outside input: this bound keeps a
// hostile file from taking the memory of a whole list many times over.
constexpr std::uintmax_t kCacheFileLimit = 64 * 1024 * 1024;

// Lists are flat: an item nests a few levels. Copying or comparing a JSON value recurses
// once per level, so a hostile page nested thousands deep is refused before it is read.
constexpr std::size_t kMaxNesting = 64;

std::expected<json, std::string> read_json(std::string_view text) {
  if (detail::nests_too_deep(text, kMaxNesting)) {
    return std::unexpected(fmt::format("the text nests deeper than {} levels", kMaxNesting));
  }
  try {
    return json::parse(text);
  } catch (const json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

const json* at_path(const json& item, std::initializer_list<std::string_view> path) {
  const json* node = &item;
  for (const std::string_view key : path) {
    if (!node->is_object()) {
      return nullptr;
    }
    const auto found = node->find(key);
    if (found == node->end()) {
      return nullptr;
    }
    node = &*found;
  }
  return node;
}

std::optional<std::string> text_at(const json& item, std::initializer_list<std::string_view> path) {
  const json* node = at_path(item, path);
  if (node == nullptr || !node->is_string()) {
    return std::nullopt;
  }
  const std::string_view value = trim_white(node->get_ref<const std::string&>());
  if (value.empty()) {
    return std::nullopt;
  }
  return std::string(value);
}

std::optional<World> hub_world(const json& item, std::set<std::string>& used,
                               const ProductSettings& settings) {
  if (!item.is_object()) {
    return std::nullopt;
  }
  bool other_game = false;
  if (const json* game = at_path(item, {"game"}); game != nullptr && !game->is_null()) {
    if (!game->is_string()) {
      return std::nullopt;
    }
    const std::string& named = game->get_ref<const std::string&>();
    if (named == "tharnel") {
      other_game = true;
    } else if (named != "velmir") {
      return std::nullopt;
    }
  }
  const std::optional<std::string> name = text_at(item, {"name"});
  const std::optional<std::string> host = text_at(item, {"endpoint", "address"});
  const json* port = at_path(item, {"endpoint", "port"});
  if (!name || !host || port == nullptr || !port->is_number_integer()) {
    return std::nullopt;
  }
  // A negative integer is read as signed, a positive one as unsigned.
  if (!port->is_number_unsigned()) {
    return std::nullopt;
  }
  const std::uint64_t port_value = port->get<std::uint64_t>();
  if (port_value == 0 || port_value > 65535) {
    return std::nullopt;
  }
  const std::optional<std::string> external_id = text_at(item, {"provenance", "externalId"});
  std::optional<std::string> hint = external_id ? external_id : text_at(item, {"slug"});
  World world = World::make(take_slug(*name, hint, used), *name);
  world.other_game = other_game;
  world.external_id = external_id;
  world.description = text_at(item, {"description"});
  const std::optional<std::string> family = text_at(item, {"emulator", "family"});
  world.emulator = family ? parse_emulator(*family) : Emulator::Unknown;
  world.ruleset = text_at(item, {"provenance", "legacyType"});
  if (!world.ruleset) {
    world.ruleset = text_at(item, {"ruleset"});
  }
  if (auto maturity = text_at(item, {"maturity"});
      maturity && !equals_ignoring_ascii_case(*maturity, "unspecified")) {
    world.maturity = std::move(maturity);
  }
  if (const json* demo = at_path(item, {"isDemo"});
      demo != nullptr && demo->is_boolean() && demo->get<bool>()) {
    world.maturity = "Test";
  }
  world.endpoint = Endpoint{*host, static_cast<std::uint16_t>(port_value)};
  if (auto status = text_at(item, {"statusUrl"}); status && direct::is_status_url(*status)) {
    world.status_url = std::move(status);
  }
  world.listed_policy_url = text_at(item, {"plugins", "policy"});
  if (!world.listed_policy_url) {
    world.listed_policy_url = text_at(item, {"plugin_policy"});
  }
  apply(world, settings);
  return world;
}

bool any_of_this_game(const std::vector<World>& worlds) {
  for (const World& world : worlds) {
    if (!world.other_game) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string hub_page_url(const ProductSettings& settings, std::uint64_t offset) {
  return fmt::format("{}?game=velmir&limit={}&offset={}", settings.hub_list_url, kHubPageLimit,
                     offset);
}

std::expected<HubPage, MalformedList> hub_page(std::string_view text) {
  auto parsed = read_json(text);
  if (!parsed) {
    return std::unexpected(MalformedList{std::move(parsed.error())});
  }
  HubPage page;
  if (parsed->is_object()) {
    if (const auto next = parsed->find("nextOffset");
        next != parsed->end() && next->is_number_unsigned()) {
      page.next_offset = next->get<std::uint64_t>();
    }
    if (auto data = parsed->find("data"); data != parsed->end() && data->is_array()) {
      page.items = std::move(data->get_ref<json::array_t&>());
      return page;
    }
  }
  return std::unexpected(MalformedList{"no list of servers"});
}

std::expected<std::vector<World>, MalformedList> parse_hub_pages(std::span<const std::string> pages,
                                                                 const ProductSettings& settings) {
  std::vector<json> items;
  for (const std::string& text : pages) {
    HubPage page = OSTREL_TRY(hub_page(text));
    for (json& item : page.items) {
      items.push_back(std::move(item));
    }
  }
  std::set<std::string, std::less<>> claimed;
  std::set<std::string> used;
  std::vector<World> worlds;
  for (const json& item : items) {
    if (const json* slug = at_path(item, {"slug"}); slug != nullptr && slug->is_string()) {
      if (!claimed.insert(slug->get<std::string>()).second) {
        continue;
      }
    }
    if (auto world = hub_world(item, used, settings)) {
      worlds.push_back(std::move(*world));
    }
  }
  return worlds;
}

std::string ListCache::text() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["fetched_at"] = fetched_at;
  out["list"] = list;
  if (!hub.empty()) {
    out["hub"] = hub;
  }
  if (!sources.empty()) {
    out["sources"] = sources;
  }
  // Invalid UTF-8 can only come from a caller's own record; it is replaced, never thrown.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<ListCache> ListCache::parse(std::string_view text) {
  auto parsed = read_json(text);
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  const auto strings = [](const json& value, std::vector<std::string>& out) {
    if (!value.is_array()) {
      return false;
    }
    for (const json& entry : value) {
      if (!entry.is_string()) {
        return false;
      }
      out.push_back(entry.get<std::string>());
    }
    return true;
  };
  ListCache cache;
  const auto fetched = parsed->find("fetched_at");
  if (fetched == parsed->end() || !fetched->is_number_unsigned()) {
    return std::nullopt;
  }
  cache.fetched_at = fetched->get<std::uint64_t>();
  if (const auto list = parsed->find("list"); list != parsed->end()) {
    if (!list->is_string()) {
      return std::nullopt;
    }
    cache.list = list->get<std::string>();
  }
  if (const auto hub = parsed->find("hub"); hub != parsed->end() && !strings(*hub, cache.hub)) {
    return std::nullopt;
  }
  if (const auto sources = parsed->find("sources");
      sources != parsed->end() && !strings(*sources, cache.sources)) {
    return std::nullopt;
  }
  return cache;
}

std::optional<ListCache> ListCache::load(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kCacheFileName;
  std::error_code failed;
  const std::uintmax_t size = std::filesystem::file_size(path, failed);
  if (failed || size > kCacheFileLimit) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

std::expected<void, LaunchError> ListCache::save(const std::filesystem::path& folder) const {
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed) {
    return std::unexpected(LaunchError::file("create the folder", folder, failed.value()));
  }
  return write_atomic(folder / kCacheFileName, std::string_view(text()));
}

std::expected<std::vector<World>, MalformedList> ListCache::worlds(
    const ProductSettings& settings) const {
  if (!hub.empty()) {
    return parse_hub_pages(hub, settings);
  }
  return parse_servers_xml(std::string_view(list), settings);
}

std::expected<ListCache, std::string> read_list(std::uint64_t fetched_at, const Download& download,
                                                const ProductSettings& settings) {
  std::string hub_error;
  {
    std::vector<std::string> pages;
    std::uint64_t offset = 0;
    bool failed = false;
    while (true) {
      const std::string url = hub_page_url(settings, offset);
      auto body = download(url);
      if (!body) {
        hub_error = fmt::format("{}: {}", url, body.error());
        failed = true;
        break;
      }
      if (!primitives::utf8::is_valid(*body)) {
        hub_error = fmt::format("{}: the text is not valid UTF-8", url);
        failed = true;
        break;
      }
      auto page = hub_page(*body);
      if (!page) {
        hub_error = fmt::format("{}: {}", url, page.error().message());
        failed = true;
        break;
      }
      pages.push_back(std::move(*body));
      if (!page->next_offset || *page->next_offset <= offset || pages.size() >= kHubMaxPages) {
        break;
      }
      offset = *page->next_offset;
    }
    if (!failed) {
      auto worlds = parse_hub_pages(pages, settings);
      if (!worlds) {
        hub_error = fmt::format("{}: {}", settings.hub_list_url, worlds.error().message());
      } else if (!any_of_this_game(*worlds)) {
        hub_error = fmt::format("{}: the world list shows no world", settings.hub_list_url);
      } else {
        return ListCache{fetched_at, "", std::move(pages), {settings.hub_list_url}};
      }
    }
  }
  std::string xml_error;
  auto body = download(settings.xml_list_url);
  if (!body) {
    xml_error = body.error();
  } else if (auto worlds = parse_servers_xml(std::string_view(*body), settings); !worlds) {
    xml_error = worlds.error().message();
  } else if (worlds->empty()) {
    xml_error = "the world list shows no world";
  } else {
    return ListCache{
        fetched_at, std::move(*body), {}, {settings.hub_list_url, settings.xml_list_url}};
  }
  return std::unexpected(fmt::format("{}; {}: {}", hub_error, settings.xml_list_url, xml_error));
}

}  // namespace ostrel::launch::serverlist

#pragma once

// The community hub's paged JSON world list, the fetch of both world lists with the XML
// list as the fallback, and the cache file that keeps the fetched text.

#include <ostrel/launch/atomic_write.hpp>
#include <ostrel/launch/serverlist.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::launch::serverlist {

inline constexpr std::size_t kHubPageLimit = 100;
inline constexpr std::size_t kHubMaxPages = 50;
inline constexpr std::string_view kCacheFileName = "world-list.json";

// The body of an address, or the download's error text.
using Download = std::function<std::expected<std::string, std::string>(const std::string& url)>;

struct HubPage {
  std::vector<nlohmann::json> items;
  std::optional<std::uint64_t> next_offset;
};

// The list address with "?game=velmir&limit=100&offset=N".
std::string hub_page_url(const ProductSettings& settings, std::uint64_t offset);

std::expected<HubPage, MalformedList> hub_page(std::string_view text);

// The worlds of all pages in order; a later item that repeats an earlier "slug" is dropped.
std::expected<std::vector<World>, MalformedList> parse_hub_pages(std::span<const std::string> pages,
                                                                 const ProductSettings& settings);

struct ListCache {
  std::uint64_t fetched_at = 0;
  std::string list;
  std::vector<std::string> hub;
  std::vector<std::string> sources;

  // The compact JSON form; empty "hub" and "sources" are left out.
  std::string text() const;
  static std::optional<ListCache> parse(std::string_view text);

  // Nothing when the file is missing, unreadable or no cache.
  static std::optional<ListCache> load(const std::filesystem::path& folder);
  std::expected<void, LaunchError> save(const std::filesystem::path& folder) const;

  // Parsed again from the stored text each time.
  std::expected<std::vector<World>, MalformedList> worlds(const ProductSettings& settings) const;

  friend bool operator==(const ListCache&, const ListCache&) = default;
};

// Fetches the hub's pages, falling back to the XML list; blocking, for a worker thread.
std::expected<ListCache, std::string> read_list(std::uint64_t fetched_at, const Download& download,
                                                const ProductSettings& settings);

}  // namespace ostrel::launch::serverlist

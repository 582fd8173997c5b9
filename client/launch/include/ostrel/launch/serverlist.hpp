#pragma once

// The community world lists: the XML community server list and the community hub's pages,
// turned into worlds with slugs unique within one list. Every field of a list is outside
// input: it only ever becomes text in a world, never a path or a command.

#include <ostrel/launch/settings.hpp>
#include <ostrel/launch/world.hpp>
#include <ostrel/primitives/log.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::launch::serverlist {

inline constexpr primitives::log::Target kServerListLogTarget{"ostrel::launch::serverlist"};

// A list that was fetched but does not read.
struct MalformedList {
  std::string reason;

  // "the world list is unreadable: {reason}".
  std::string message() const;

  friend bool operator==(const MalformedList&, const MalformedList&) = default;
};

// ASCII letters (lower-cased) and digits, each run of anything else between two of them one
// "-"; empty when the text has neither.
std::string slug_for(std::string_view text);

// A slug for the name not yet in `used`, added to it: the name's slug form, else the hint's,
// else "world"; a taken one gets "-2", "-3" and so on.
std::string take_slug(std::string_view name, std::optional<std::string_view> hint,
                      std::set<std::string>& used);

// The child elements of one element's inner text, by name; the first of a repeated name
// wins, entities and CDATA unescaped, nested markup kept as text.
std::map<std::string, std::string, std::less<>> children(std::string_view text);

// The worlds of the XML list; no world at all is not a failure here.
std::expected<std::vector<World>, MalformedList> parse_servers_xml(
    std::span<const std::uint8_t> bytes, const ProductSettings& settings);
std::expected<std::vector<World>, MalformedList> parse_servers_xml(std::string_view text,
                                                                   const ProductSettings& settings);

}  // namespace ostrel::launch::serverlist

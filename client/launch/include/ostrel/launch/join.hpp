#pragma once

// Join links: a text that names a world by address, from the command line or opened by the
// system, such as ostrel://join?host=H&port=P&name=N&game=velmir.

#include <ostrel/launch/custom_world.hpp>
#include <ostrel/primitives/log.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::launch::join {

inline constexpr primitives::log::Target kJoinLogTarget{"ostrel::launch::join"};

// Longer texts are never links.
inline constexpr std::size_t kMaxLinkBytes = 2048;
// Characters of a link's name kept.
inline constexpr std::size_t kMaxNameCharacters = 80;

struct JoinLink {
  std::string host;
  std::string name;
  std::uint16_t port = 0;

  friend bool operator==(const JoinLink&, const JoinLink&) = default;
};

void write_form(std::string& out, const JoinLink& link);

// Refused with NotALink, LinkBadWorld (the host's or port's sentence after "The link's
// world: ") or OtherGame.
std::expected<JoinLink, LaunchError> parse(std::string_view text);

// The first argument that begins "ostrel:" or "velmir:" in any letter case, as given.
std::optional<std::string> from_args(std::span<const std::string> arguments);

// "+" as a space, "%" and two hex digits as their byte, then UTF-8 with every bad byte
// shown as U+FFFD.
std::string decode(std::string_view bytes);

// The decoded (key, value) pairs of a query, in order; empty segments dropped.
std::vector<std::pair<std::string, std::string>> pairs(std::string_view query);

// Drops the control characters (below 32, and 127 to 159) of a name.
std::string clean_name(std::string_view text);

}  // namespace ostrel::launch::join

#include <ostrel/client-model/chat/chat_compose.hpp>

#include <fmt/format.h>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/chat_message.hpp>

namespace ostrel::client_model::composition {

namespace {

constexpr std::uint32_t kFirstPlayerId = 0x50000001;
constexpr std::uint32_t kLastPlayerId = 0x6FFFFFFF;

constexpr std::uint32_t kFellowship = 0x800;
constexpr std::uint32_t kVassals = 0x1000;
constexpr std::uint32_t kPatron = 0x2000;
constexpr std::uint32_t kMonarch = 0x4000;
constexpr std::uint32_t kCovassals = 0x1000000;
constexpr std::uint32_t kAllegiance = 0x2000000;
constexpr std::uint32_t kFellowBroadcast = 0x4000000;

std::string trimmed(const std::string& line) {
  return std::string(client_contract::add_text_to_scroll_trim(line));
}

// The C-style templates of the served game: the first "%hs" is the name, the rest of the
// template is copied as written.
std::string fill(std::string_view pattern, std::string_view value) {
  auto at = pattern.find("%hs");
  if (at == std::string_view::npos) {
    return std::string(pattern);
  }
  std::string out(pattern.substr(0, at));
  out += value;
  out += pattern.substr(at + 3);
  return out;
}

}  // namespace

std::string tell_link(std::uint32_t id, std::string_view name) {
  return fmt::format("<Tell:IIDString:{}:{}>{}<\\Tell>", id, name, name);
}

std::string speaker(ObjectId sender, std::string_view name) {
  if (sender.value >= kFirstPlayerId && sender.value <= kLastPlayerId) {
    return tell_link(sender.value, name);
  }
  return std::string(name);
}

std::string hear_speech_line(ObjectId sender, std::optional<ObjectId> player, std::string_view name,
                             std::string_view text) {
  if (player && *player == sender) {
    return trimmed(fmt::format("You say, \"{}\"\n", text));
  }
  return trimmed(fmt::format("{} says, \"{}\"\n", speaker(sender, name), text));
}

std::string hear_ranged_speech_line(ObjectId sender, std::string_view name, std::string_view text) {
  return trimmed(fmt::format("{} says, \"{}\"\n", speaker(sender, name), text));
}

std::optional<std::string> hear_direct_speech_line(ObjectId sender, ObjectId recipient,
                                                   std::optional<ObjectId> player,
                                                   std::string_view name, std::string_view text) {
  if (sender == recipient) {
    return trimmed(fmt::format("You think, \"{}\"\n", text));
  }
  if (player && *player == recipient) {
    return trimmed(fmt::format("{} tells you, \"{}\"\n", speaker(sender, name), text));
  }
  return std::nullopt;
}

std::string hear_emote_line(std::string_view name, std::string_view text) {
  std::string line(name);
  if (!text.starts_with('\'')) {
    line += ' ';
  }
  line += text;
  return trimmed(line);
}

std::string garbled_line(std::string_view name, std::string_view text) {
  return trimmed(fmt::format("{} {}\n", name, text));
}

std::string soul_emote_sender_name(std::string_view name) {
  return fmt::format("{}^", name);
}

std::pair<std::uint8_t, std::string> language_marker(std::string_view text) {
  char marker = 0;
  std::uint8_t kind = 0;
  if (text.find('^') != std::string_view::npos) {
    marker = '^';
    kind = 1;
  } else if (text.find('&') != std::string_view::npos) {
    marker = '&';
    kind = 2;
  } else {
    return {0, std::string(text)};
  }
  while (text.ends_with(marker)) {
    text.remove_suffix(1);
  }
  return {kind, std::string(text)};
}

std::string fellow_added_line(std::string_view name) {
  return fill("%hs is now a member of your Fellowship.\n", name);
}

std::optional<std::string> fellow_quit_line(bool you_quit, bool member_quit,
                                            std::string_view fellowship_name,
                                            std::string_view member_name) {
  if (you_quit) {
    return fill("You are no longer a member of the %hs Fellowship.\n", fellowship_name);
  }
  if (member_quit) {
    return fill("%hs has left your Fellowship.\n", member_name);
  }
  return std::nullopt;
}

std::optional<std::string> fellow_dismissed_line(bool you_were_dismissed, bool someone_dismissed,
                                                 bool you_are_leader, std::string_view leader_name,
                                                 std::string_view member_name) {
  if (you_were_dismissed) {
    return fill("%hs has dismissed you from the Fellowship.\n", leader_name);
  }
  if (someone_dismissed && you_are_leader) {
    return fill("You dismiss %hs from your Fellowship.\n", member_name);
  }
  if (someone_dismissed) {
    return fill("%hs has been dismissed from the Fellowship.\n", member_name);
  }
  return std::nullopt;
}

std::string fellowship_disbanded_line(bool by_you, std::string_view leader_name) {
  if (by_you) {
    return "You have disbanded your Fellowship.\n";
  }
  return fill("%hs has disbanded your Fellowship.\n", leader_name);
}

std::optional<std::string> fellowship_update_line(bool joined, bool you_created,
                                                  std::string_view fellowship_name, bool open,
                                                  std::string_view leader_name) {
  if (!joined) {
    return std::nullopt;
  }
  if (you_created) {
    return fill("You have created the Fellowship of %hs.\n", fellowship_name);
  }
  // Filled left to right, so a name that holds "%hs" itself is never filled in again.
  std::string_view pattern =
      "You have been recruited into the %hs fellowship, %hs fellowship led by %hs.\n";
  const std::string_view values[] = {fellowship_name, open ? "an open" : "a closed", leader_name};
  std::string line;
  for (std::string_view value : values) {
    auto at = pattern.find("%hs");
    line += pattern.substr(0, at);
    line += value;
    pattern = pattern.substr(at + 3);
  }
  line += pattern;
  return line;
}

std::string_view channel_name(std::uint32_t bits) {
  switch (bits) {
    case 0x1:
      return "Abuse";
    case 0x2:
      return "Admin";
    case 0x4:
      return "Audit";
    case 0x8:
      return "Advocate 1";
    case 0x10:
      return "Advocate 2";
    case 0x20:
      return "Advocate 3";
    case 0x200:
      return "Sentinel";
    case 0x400:
      return "Help";
    case kFellowship:
      return "Fellowship";
    case kVassals:
      return "Vassals";
    case kPatron:
      return "Patron";
    case kMonarch:
      return "Monarch";
    case kCovassals:
      return "Co-vassals";
    case kAllegiance:
      return "Allegiance";
    case kFellowBroadcast:
      return "FellowBroadcast";
    case 0x8000000:
      return "Celestial Hand";
    case 0x10000000:
      return "Eldrytch Web";
    case 0x20000000:
      return "Radiant Blood";
    case 0x40000000:
      return "Zurado";
    default:
      return "<unknown>";
  }
}

std::pair<std::uint32_t, std::string> channel_broadcast_line(std::uint32_t bits,
                                                             std::string_view sender,
                                                             std::string_view text) {
  const bool own = sender.empty();
  std::uint32_t type = own ? 9 : 8;
  if (bits == 0x400) {
    type = 15;
  } else if (bits == 0x1) {
    type = 14;
  }
  const std::string_view name = channel_name(bits);
  std::string prefix;
  if (own) {
    switch (bits) {
      case kFellowship:
        prefix = "[Fellowship] You say, \"";
        type = 19;
        break;
      case kVassals:
      case kPatron:
      case kMonarch:
        prefix = fmt::format("You say to your {}, \"", name);
        type = 11;
        break;
      case kCovassals:
        prefix = "[Co-Vassals] You say, \"";
        type = 10;
        break;
      case kAllegiance:
        prefix = "[Allegiance Broadcast] You say, \"";
        type = 10;
        break;
      case kFellowBroadcast:
        type = 19;
        break;
      default:
        prefix = fmt::format("You say on the {} channel, \"", name);
        break;
    }
  } else {
    const std::string link = tell_link(0, sender);
    switch (bits) {
      case kFellowship:
        prefix = fmt::format("[Fellowship] {} says, \"", link);
        type = 19;
        break;
      case kVassals:
        prefix = fmt::format("Your patron {} says to you, \"", link);
        type = 10;
        break;
      case kPatron:
        prefix = fmt::format("Your vassal {} says to you, \"", link);
        type = 10;
        break;
      case kMonarch:
        prefix = fmt::format("Your follower {} says to you, \"", link);
        type = 10;
        break;
      case kCovassals:
        prefix = fmt::format("[Co-Vassals] {} says, \"", link);
        type = 10;
        break;
      case kAllegiance:
        prefix = fmt::format("[Allegiance Broadcast] {} says, \"", link);
        type = 10;
        break;
      default:
        prefix = fmt::format("{} says on the {} channel, \"", link, name);
        break;
    }
  }
  std::string line = std::move(prefix);
  line += text;
  line += bits == kFellowBroadcast ? "\n" : "\"\n";
  return {type, std::move(line)};
}

std::optional<std::string> network_channel(std::uint32_t channel_id, std::string_view name) {
  if (channel_id < 0x60000001 || channel_id > 0x6FFFFFFF) {
    return std::nullopt;
  }
  return channel_of(name);
}

std::optional<std::string> channel_of(std::string_view name) {
  constexpr std::string_view kSuffix = "@channel";
  if (name.size() < kSuffix.size() ||
      !client_contract::ends_with_ignoring_ascii_case(name, kSuffix)) {
    return std::nullopt;
  }
  std::string_view part = name.substr(0, name.size() - kSuffix.size());
  if (part.empty() || part.find('@') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(part);
}

std::string network_channel_line(std::string_view channel, std::string_view text) {
  auto colon = text.find(": ");
  if (colon != std::string_view::npos && colon > 0 &&
      text.substr(0, colon).find('@') != std::string_view::npos) {
    return fmt::format("[{}] {} says, \"{}\"", channel, tell_link(0, text.substr(0, colon)),
                       text.substr(colon + 2));
  }
  return fmt::format("[{}] {}", channel, text);
}

std::optional<std::string> network_channel_echo(std::string_view text) {
  constexpr std::string_view kOpening = "You tell ";
  if (!text.starts_with(kOpening)) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(kOpening.size());
  auto match = rest.find(", \"");
  if (match == std::string_view::npos || match + 3 >= rest.size()) {
    return std::nullopt;
  }
  std::size_t end = rest.size();
  while (end > 0 && (rest[end - 1] == '\r' || rest[end - 1] == '\n')) {
    --end;
  }
  // The closing quote must come after the opening one.
  if (end <= match + 3 || rest[end - 1] != '"') {
    return std::nullopt;
  }
  std::string_view message = rest.substr(match + 3, end - 1 - (match + 3));
  auto channel = channel_of(rest.substr(0, match));
  if (!channel) {
    return std::nullopt;
  }
  return fmt::format("[{}] You say, \"{}\"", *channel, message);
}

}  // namespace ostrel::client_model::composition

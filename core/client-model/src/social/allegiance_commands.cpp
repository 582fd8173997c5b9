#include <ostrel/client-model/social/allegiance_commands.hpp>

#include <fmt/format.h>

#include <initializer_list>
#include <limits>
#include <optional>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-model/chat/chat_commands.hpp>
#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/primitives/hex_digit.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/channel_messages.hpp>
#include <ostrel/protocol/social_messages.hpp>

namespace ostrel::client_model {

namespace {

using Words = AllegianceWords;

constexpr std::string_view kNoName = "Please specify an actual name.";
constexpr std::string_view kOfficerLevel =
    "Please specify a valid officer level as a number between 1 and 3. Check the game help "
    "files for more information on officer levels.";
constexpr std::string_view kTitleLevel =
    "Please specify a valid officer level as a number between 1 and 3.";
constexpr std::string_view kMemberName = "Please specify the name of an allegiance member.";
constexpr std::string_view kNoArguments = "This command takes no arguments!";
constexpr std::string_view kNoReason = "No reason given.";

AllegianceCommand sent(RequestSink& requests, Request request) {
  requests.send(std::move(request));
  AllegianceCommand command;
  command.requests_sent = 1;
  return command;
}

AllegianceCommand refuse(std::string_view text) {
  return AllegianceCommand::say(std::string(text), kChatError);
}

AllegianceCommand not_handled() {
  AllegianceCommand command;
  command.handled = false;
  return command;
}

// The words joined with single spaces, untrimmed.
std::string joined(Words words) {
  return join_args(std::vector<std::string>(words.begin(), words.end()));
}

// The officer level of the second word (an absent word reads as empty text).
std::int64_t level_word(Words words) {
  return read_c_number(words.size() >= 2 ? std::string_view(words[1]) : std::string_view());
}

bool valid_level(std::int64_t level) {
  return level >= 1 && level <= 3;
}

AllegianceCommand broadcast(RequestSink& requests, Words words) {
  std::string message = joined(words);
  if (message.empty()) {
    return not_handled();
  }
  return sent(requests, protocol::CommunicationChannelBroadcast{kAllegianceBroadcastChannel,
                                                                std::move(message)});
}

bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

AllegianceCommand AllegianceCommand::say(std::string text, std::uint32_t message_type) {
  AllegianceCommand command;
  command.lines.emplace_back(std::move(text), message_type);
  return command;
}

void write_form(std::string& out, const AllegianceCommand& command) {
  using primitives::write_form;
  primitives::RecordForm(out, "AllegianceCommand")
      .field("lines", command.lines)
      .field("requests_sent", command.requests_sent)
      .field("handled", command.handled)
      .field("hear_allegiance_chat", command.hear_allegiance_chat)
      .end();
}

std::pair<std::string, bool> strip_account_flag(std::string_view text) {
  const auto at = client_contract::ascii_lower(text).find("-account");
  if (at == std::string::npos) {
    return {std::string(chat_text::trim_white(text)), false};
  }
  std::string without(text);
  without.erase(at, 8);
  return {std::string(chat_text::trim_white(without)), true};
}

std::int64_t read_c_number(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_c_space(text[at])) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  int base = 10;
  if (text.size() - at >= 2) {
    if (text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
      base = 16;
      at += 2;
    } else if (text[at] == '0') {
      base = 8;
      ++at;
    }
  }
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    const std::optional<int> digit = primitives::hex_digit(text[at]);
    if (!digit || *digit >= base) {
      break;
    }
    if (value > (kMost - *digit) / base) {
      value = kMost;
    } else {
      value = value * base + *digit;
    }
  }
  return negative ? -value : value;
}

AllegianceCommand do_allegiance(World& world, RequestSink& requests, Words words) {
  AllegianceCommand result = not_handled();
  if (!words.empty()) {
    const std::string& sub = words[0];
    const Words rest = words.subspan(1);
    if (is_one_of(sub, {"br", "broadcast"})) {
      result = broadcast(requests, rest);
    } else if (is_one_of(sub, {"ho", "hometown"})) {
      result = sent(requests, protocol::AllegianceRecallAllegianceHometown{});
    } else if (is_one_of(sub, {"ch", "chat"})) {
      result = do_allegiance_chat(world, requests, rest);
    } else if (same_word(sub, "ban")) {
      result = do_allegiance_ban(world, requests, rest);
    } else if (same_word(sub, "boot")) {
      result = do_allegiance_boot(world, requests, rest);
    } else if (same_word(sub, "info")) {
      result = do_allegiance_info(world, requests, rest);
    } else if (same_word(sub, "lock")) {
      result = do_allegiance_lock(world, requests, rest);
    } else if (same_word(sub, "motd")) {
      result = do_motd(world, requests, rest);
    } else if (same_word(sub, "name")) {
      result = do_allegiance_name(world, requests, rest);
    } else if (same_word(sub, "house")) {
      result = do_allegiance_house(world, requests, rest);
    } else if (same_word(sub, "title")) {
      result = do_allegiance_officer_title(world, requests, rest);
    } else if (same_word(sub, "officer")) {
      result = do_allegiance_officer(world, requests, rest);
    }
  }
  if (!result.handled) {
    result.lines.emplace_back(std::string(kAllegianceUsage), kChatError);
    result.handled = true;
  }
  return result;
}

AllegianceCommand do_allegiance_broadcast(World&, RequestSink& requests, Words words) {
  return broadcast(requests, words);
}

AllegianceCommand do_allegiance_hometown(World&, RequestSink& requests, Words words) {
  if (!words.empty()) {
    return refuse(kNoArguments);
  }
  return sent(requests, protocol::AllegianceRecallAllegianceHometown{});
}

AllegianceCommand do_motd(World&, RequestSink& requests, Words words) {
  if (words.empty()) {
    return sent(requests, protocol::AllegianceQueryMotd{});
  }
  if (same_word(words[0], "set")) {
    return sent(requests, protocol::AllegianceSetMotd{joined(words.subspan(1))});
  }
  if (same_word(words[0], "clear")) {
    return sent(requests, protocol::AllegianceClearMotd{});
  }
  return not_handled();
}

AllegianceCommand do_allegiance_chat(World&, RequestSink& requests, Words words) {
  if (words.empty()) {
    return not_handled();
  }
  const std::string& sub = words[0];
  if (is_one_of(sub, {"on", "off"})) {
    AllegianceCommand command;
    command.hear_allegiance_chat = same_word(sub, "on");
    return command;
  }
  if (is_one_of(sub, {"gag", "ungag"})) {
    std::string name = joined(words.subspan(1));
    if (name.empty()) {
      return refuse(kNoName);
    }
    return sent(requests, protocol::AllegianceChatGag{std::move(name), same_word(sub, "gag")});
  }
  if (same_word(sub, "kick")) {
    const std::string text = joined(words.subspan(1));
    const auto comma = text.find(',');
    if (comma == std::string::npos) {
      return sent(requests, protocol::AllegianceChatBoot{text, std::string(kNoReason)});
    }
    return sent(requests,
                protocol::AllegianceChatBoot{
                    text.substr(0, comma),
                    std::string(chat_text::trim_white(std::string_view(text).substr(comma + 1)))});
  }
  return not_handled();
}

AllegianceCommand do_allegiance_ban(World&, RequestSink& requests, Words words) {
  if (!words.empty() && same_word(words[0], "list")) {
    return sent(requests, protocol::AllegianceListAllegianceBans{});
  }
  std::string name = words.empty() ? std::string() : join_args_as_name(words.subspan(1));
  if (name.empty()) {
    return refuse(kNoName);
  }
  if (same_word(words[0], "add")) {
    return sent(requests, protocol::AllegianceAddAllegianceBan{std::move(name)});
  }
  if (same_word(words[0], "remove")) {
    return sent(requests, protocol::AllegianceRemoveAllegianceBan{std::move(name)});
  }
  return not_handled();
}

AllegianceCommand do_allegiance_boot(World&, RequestSink& requests, Words words) {
  const std::string name = join_args_as_name(words);
  if (name.empty()) {
    return refuse(kNoName);
  }
  auto [cleaned, account] = strip_account_flag(name);
  AllegianceCommand command = AllegianceCommand::say(
      fmt::format("Attempting to boot {}{}...\n", cleaned, account ? " (Account)" : ""),
      kChatDefault);
  requests.send(protocol::AllegianceBreakAllegianceBoot{std::move(cleaned), account ? 1 : 0});
  command.requests_sent = 1;
  return command;
}

AllegianceCommand do_allegiance_info(World&, RequestSink& requests, Words words) {
  std::string name = join_args_as_name(words);
  if (name.empty()) {
    return refuse(kNoName);
  }
  return sent(requests, protocol::AllegianceInfoRequest{std::move(name)});
}

AllegianceCommand do_allegiance_lock(World&, RequestSink& requests, Words words) {
  const auto lock = [&](std::uint32_t action) {
    return sent(requests, protocol::AllegianceDoAllegianceLockAction{action});
  };
  if (words.empty()) {
    return lock(4);
  }
  const std::string& sub = words[0];
  if (same_word(sub, "off")) {
    return lock(1);
  }
  if (same_word(sub, "on")) {
    return lock(2);
  }
  if (same_word(sub, "toggle")) {
    return lock(3);
  }
  if (same_word(sub, "check")) {
    return lock(4);
  }
  if (same_word(sub, "bypass")) {
    std::string name = join_args_as_name(words.subspan(1));
    if (name.empty()) {
      return lock(5);
    }
    if (same_word(name, "clear")) {
      return lock(6);
    }
    return sent(requests, protocol::AllegianceSetAllegianceApprovedVassal{std::move(name)});
  }
  return not_handled();
}

AllegianceCommand do_allegiance_name(World&, RequestSink& requests, Words words) {
  if (words.empty()) {
    return sent(requests, protocol::AllegianceQueryAllegianceName{});
  }
  if (same_word(words[0], "set")) {
    const std::string text = joined(words.subspan(1));
    return sent(requests,
                protocol::AllegianceSetAllegianceName{std::string(chat_text::trim_white(text))});
  }
  if (same_word(words[0], "clear")) {
    return sent(requests, protocol::AllegianceClearAllegianceName{});
  }
  return not_handled();
}

AllegianceCommand do_allegiance_house(World&, RequestSink& requests, Words words) {
  const auto house = [&](std::uint32_t action) {
    return sent(requests, protocol::AllegianceDoAllegianceHouseAction{action});
  };
  if (words.size() < 2) {
    return house(1);
  }
  constexpr struct {
    std::string_view what;
    std::string_view how;
    std::uint32_t action;
  } kActions[] = {
      {"guest", "open", 2}, {"guest", "close", 3}, {"storage", "open", 4}, {"storage", "close", 5}};
  for (const auto& row : kActions) {
    if (same_word(words[0], row.what) && same_word(words[1], row.how)) {
      return house(row.action);
    }
  }
  return not_handled();
}

AllegianceCommand do_allegiance_officer_title(World&, RequestSink& requests, Words words) {
  if (words.empty() || same_word(words[0], "list")) {
    return sent(requests, protocol::AllegianceListAllegianceOfficerTitles{});
  }
  if (same_word(words[0], "clear")) {
    return sent(requests, protocol::AllegianceClearAllegianceOfficerTitles{});
  }
  if (same_word(words[0], "set")) {
    const std::int64_t level = level_word(words);
    if (!valid_level(level)) {
      return refuse(kTitleLevel);
    }
    const Words title = words.size() > 2 ? words.subspan(2) : Words{};
    return sent(requests, protocol::AllegianceSetAllegianceOfficerTitle{
                              static_cast<std::uint32_t>(level), join_args_as_name(title)});
  }
  return not_handled();
}

AllegianceCommand do_allegiance_officer(World&, RequestSink& requests, Words words) {
  if (words.empty() || same_word(words[0], "list")) {
    return sent(requests, protocol::AllegianceListAllegianceOfficers{});
  }
  if (same_word(words[0], "clear")) {
    return sent(requests, protocol::AllegianceClearAllegianceOfficers{});
  }
  if (is_one_of(words[0], {"add", "set"})) {
    const std::int64_t level = level_word(words);
    if (!valid_level(level)) {
      return refuse(kOfficerLevel);
    }
    std::string name = join_args_as_name(words.size() > 2 ? words.subspan(2) : Words{});
    if (name.empty()) {
      return refuse(kMemberName);
    }
    return sent(requests, protocol::AllegianceSetAllegianceOfficer{
                              std::move(name), static_cast<std::uint32_t>(level)});
  }
  if (same_word(words[0], "remove")) {
    std::string name = join_args_as_name(words.subspan(1));
    if (name.empty()) {
      return refuse(kMemberName);
    }
    return sent(requests, protocol::AllegianceRemoveAllegianceOfficer{std::move(name)});
  }
  return not_handled();
}

}  // namespace ostrel::client_model

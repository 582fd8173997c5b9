#include <ostrel/client-model/housing/house_commands.hpp>

#include <utility>

#include <ostrel/client-model/chat/chat_commands.hpp>
#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/protocol/house_messages.hpp>

namespace ostrel::client_model {

namespace {

using Words = std::span<const std::string>;

ChatCommand usage() {
  return ChatCommand::say(std::string(kHouseUsage), kChatError);
}

ChatCommand send(RequestSink& requests, Request request) {
  requests.send(std::move(request));
  return ChatCommand::sent_one_request();
}

// A recall that takes no further words.
ChatCommand recall(RequestSink& requests, Words rest, Request request) {
  if (!rest.empty()) {
    return usage();
  }
  return send(requests, std::move(request));
}

}  // namespace

std::string house_person_name(Words words) {
  return join_args_as_name(words);
}

ChatCommand do_house(World& world, RequestSink& requests, Words args) {
  if (args.empty()) {
    return usage();
  }
  const std::string& sub = args[0];
  const Words rest = args.subspan(1);
  if (is_one_of(sub, {"recall", "re"})) {
    return recall(requests, rest, protocol::HouseTeleToHouse{});
  }
  if (is_one_of(sub, {"mansion_recall", "alleg_recall", "ma"})) {
    return recall(requests, rest, protocol::HouseTeleToMansion{});
  }
  if (is_one_of(sub, {"open", "close"})) {
    return send(requests, protocol::HouseSetOpenHouseStatus{same_word(sub, "open") ? 1 : 0});
  }
  if (same_word(sub, "hooks")) {
    if (!rest.empty() && is_one_of(rest[0], {"on", "off"})) {
      return send(requests, protocol::HouseSetHooksVisibility{same_word(rest[0], "on") ? 1 : 0});
    }
    return usage();
  }
  if (is_one_of(sub, {"boot", "remove"})) {
    return do_house_boot(world, requests, rest);
  }
  if (is_one_of(sub, {"boot_all", "remove_all"})) {
    return send(requests, protocol::HouseBootEveryone{});
  }
  if (same_word(sub, "guest")) {
    return do_house_guests(world, requests, rest);
  }
  if (same_word(sub, "storage")) {
    return do_house_storage(world, requests, rest);
  }
  if (same_word(sub, "available")) {
    return do_house_available_list(world, requests, rest);
  }
  if (same_word(sub, "abandon")) {
    ChatCommand ask;
    ask.confirm_house_abandon = kHouseAbandonQuestion;
    return ask;
  }
  return usage();
}

ChatCommand do_house_recall(World&, RequestSink& requests, Words args) {
  return recall(requests, args, protocol::HouseTeleToHouse{});
}

ChatCommand do_mansion_recall(World&, RequestSink& requests, Words args) {
  return recall(requests, args, protocol::HouseTeleToMansion{});
}

ChatCommand do_house_available_list(World&, RequestSink& requests, Words args) {
  constexpr std::pair<std::string_view, std::uint32_t> kTypes[] = {
      {"cottage", 1}, {"villa", 2}, {"mansion", 3}, {"apartment", 4}};
  if (!args.empty()) {
    for (const auto& [word, house_type] : kTypes) {
      if (same_word(args[0], word)) {
        return send(requests, protocol::HouseListAvailableHouses{house_type});
      }
    }
  }
  return ChatCommand::say(std::string(kHouseListUsage), kChatError);
}

ChatCommand do_house_boot(World&, RequestSink& requests, Words args) {
  const std::string name = house_person_name(args);
  if (name.empty()) {
    return usage();
  }
  if (same_word(name, "-all")) {
    return send(requests, protocol::HouseBootEveryone{});
  }
  return send(requests, protocol::HouseBootSpecificHouseGuest{name});
}

ChatCommand do_house_guests(World&, RequestSink& requests, Words args) {
  if (args.empty()) {
    return usage();
  }
  const std::string& sub = args[0];
  if (is_one_of(sub, {"add", "remove"})) {
    const std::string name = house_person_name(args.subspan(1));
    if (name.empty()) {
      return ChatCommand::say("Please specify the guest's name.", kChatError);
    }
    if (same_word(sub, "add")) {
      return send(requests, protocol::HouseAddPermanentGuest{name});
    }
    return send(requests, protocol::HouseRemovePermanentGuest{name});
  }
  if (is_one_of(sub, {"show", "list"})) {
    return send(requests, protocol::HouseRequestFullGuestList{});
  }
  if (same_word(sub, "remove_all")) {
    return send(requests, protocol::HouseRemoveAllPermanentGuests{});
  }
  if (is_one_of(sub, {"add_allegiance", "remove_allegiance"})) {
    return send(requests, protocol::HouseModifyAllegianceGuestPermission{
                              same_word(sub, "add_allegiance") ? 1 : 0});
  }
  return usage();
}

ChatCommand do_house_storage(World&, RequestSink& requests, Words args) {
  if (args.empty()) {
    return usage();
  }
  const std::string& sub = args[0];
  if (is_one_of(sub, {"add", "remove"})) {
    const bool add = same_word(sub, "add");
    const std::string name = house_person_name(args.subspan(1));
    if (name.empty()) {
      return ChatCommand::say("Please specify an actual name.", kChatError);
    }
    if (same_word(name, "-all")) {
      if (add) {
        return send(requests, protocol::HouseAddAllStoragePermission{});
      }
      return send(requests, protocol::HouseRemoveAllStoragePermission{});
    }
    return send(requests, protocol::HouseChangeStoragePermission{name, add ? 1 : 0});
  }
  if (is_one_of(sub, {"show", "list"})) {
    return send(requests, protocol::HouseRequestFullGuestList{});
  }
  if (same_word(sub, "remove_all")) {
    return send(requests, protocol::HouseRemoveAllStoragePermission{});
  }
  if (is_one_of(sub, {"add_allegiance", "remove_allegiance"})) {
    return send(requests, protocol::HouseModifyAllegianceStoragePermission{
                              same_word(sub, "add_allegiance") ? 1 : 0});
  }
  return usage();
}

void confirm_house_abandon(World&, RequestSink& requests) {
  requests.send(protocol::HouseAbandonHouse{});
}

}  // namespace ostrel::client_model

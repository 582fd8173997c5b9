#include <ostrel/client-model/social/friends.hpp>

#include <algorithm>
#include <utility>

#include <ostrel/client-model/chat/chat_commands.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

namespace {

using Words = FriendsWords;

constexpr std::string_view kInvalid = "Invalid friends command specified.";
constexpr std::string_view kAddWho = "You must specify the name of the friend you wish to add.";
constexpr std::string_view kRemoveWho =
    "You must specify the name of the friend you wish to remove.";

FriendsOutcome message(std::string_view text) {
  return FriendsOutcome{FriendsOutcome::Message{text}};
}

Friends& friends_of(World& world) {
  return world.player_system.social.friends;
}

std::string_view without_plus(std::string_view name) {
  while (name.starts_with('+')) {
    name.remove_prefix(1);
  }
  return name;
}

void send_server(RequestSink& requests, FriendsServerCommand command, std::string player) {
  requests.send(
      protocol::SocialSendFriendsCommand{static_cast<std::uint32_t>(command), std::move(player)});
}

// The server's own print-out of the list, asked for.
FriendsOutcome list_on_server(RequestSink& requests) {
  send_server(requests, FriendsServerCommand::List, {});
  return FriendsOutcome{FriendsOutcome::ListSent{}};
}

}  // namespace

void write_form(std::string& out, const FriendsOutcome& outcome) {
  using primitives::RecordForm;
  using primitives::write_form;
  std::visit(
      [&out](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, FriendsOutcome::AddSent>) {
          primitives::write_wrapped(out, "AddSent", value.name);
        } else if constexpr (std::is_same_v<T, FriendsOutcome::RemoveSent>) {
          primitives::write_wrapped(out, "RemoveSent", value.id);
        } else if constexpr (std::is_same_v<T, FriendsOutcome::ServerRemoveSent>) {
          primitives::write_wrapped(out, "ServerRemoveSent", value.name);
        } else if constexpr (std::is_same_v<T, FriendsOutcome::Cleared>) {
          out += "Cleared";
        } else if constexpr (std::is_same_v<T, FriendsOutcome::ListSent>) {
          out += "ListSent";
        } else if constexpr (std::is_same_v<T, FriendsOutcome::Lines>) {
          RecordForm(out, "Lines")
              .field("lines", value.lines)
              .field("online_only", value.online_only)
              .end();
        } else if constexpr (std::is_same_v<T, FriendsOutcome::Message>) {
          primitives::write_wrapped(out, "Message", value.text);
        } else {
          primitives::write_wrapped(out, "Failure", value.code);
        }
      },
      outcome.value);
}

std::vector<std::reference_wrapper<const protocol::FriendData>> display_order(
    const Friends& friends) {
  std::vector<std::reference_wrapper<const protocol::FriendData>> order(friends.begin(),
                                                                        friends.end());
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    const bool a_online = a.get().online != 0;
    const bool b_online = b.get().online != 0;
    if (a_online != b_online) {
      return a_online;
    }
    // std::string compares as unsigned bytes, a prefix first.
    return a.get().name < b.get().name;
  });
  return order;
}

FriendsOutcome display_friends(const Friends& friends, bool online_only) {
  FriendsOutcome::Lines lines;
  lines.online_only = online_only;
  if (friends.empty()) {
    lines.lines.emplace_back("Your friends list is empty!\n");
    return FriendsOutcome{std::move(lines)};
  }
  lines.lines.emplace_back("Your friends:\n");
  bool any_online = false;
  for (const protocol::FriendData& entry : display_order(friends)) {
    const bool online = entry.online != 0;
    any_online = any_online || online;
    if (online) {
      lines.lines.push_back("  " + entry.name + " (Online)\n");
    } else if (!online_only) {
      lines.lines.push_back("  " + entry.name + "\n");
    }
  }
  if (online_only && !any_online) {
    lines.lines.emplace_back("  You have no friends that are online.\n");
  }
  return FriendsOutcome{std::move(lines)};
}

FriendsOutcome do_friends(World& world, RequestSink& requests, Words words) {
  if (words.empty() || words[0].empty()) {
    return display_friends(friends_of(world), false);
  }
  const std::string& sub = words[0];
  if (same_word(sub, "online")) {
    return display_friends(friends_of(world), true);
  }
  if (same_word(sub, "remove")) {
    return do_friends_remove(world, requests, words.subspan(1));
  }
  if (same_word(sub, "add")) {
    return do_friends_add(world, requests, words.subspan(1));
  }
  if (same_word(sub, "old")) {
    return list_on_server(requests);
  }
  return message(kInvalid);
}

FriendsOutcome do_friends_add(World& world, RequestSink& requests, Words words) {
  std::string name = join_args_as_name(words);
  if (name.empty()) {
    return message(kAddWho);
  }
  if (!add_friend(world, requests, name)) {
    return FriendsOutcome{FriendsOutcome::Failure{kFriendsListFull}};
  }
  return FriendsOutcome{FriendsOutcome::AddSent{std::move(name)}};
}

FriendsOutcome do_friends_remove(World& world, RequestSink& requests, Words words) {
  const std::string name = join_args_as_name(words);
  if (name.empty()) {
    return message(kRemoveWho);
  }
  if (same_word(name, "-all")) {
    clear_friends(world, requests);
    return FriendsOutcome{FriendsOutcome::Cleared{}};
  }
  const std::string_view wanted = without_plus(name);
  for (const protocol::FriendData& entry : friends_of(world)) {
    if (same_word(without_plus(entry.name), wanted)) {
      const ObjectId id = entry.id;
      // The local list waits for the server's update.
      remove_friend(world, requests, id);
      return FriendsOutcome{FriendsOutcome::RemoveSent{id}};
    }
  }
  return FriendsOutcome{FriendsOutcome::Failure{kFriendNotFound}};
}

FriendsOutcome do_friends_on_server(World& world, RequestSink& requests, Words words) {
  if (words.empty() || words[0].empty() || same_word(words[0], "online") ||
      same_word(words[0], "old")) {
    return list_on_server(requests);
  }
  const std::string& sub = words[0];
  std::string name = join_args_as_name(words.subspan(1));
  if (same_word(sub, "add")) {
    if (name.empty()) {
      return message(kAddWho);
    }
    send_server(requests, FriendsServerCommand::Add, name);
    return FriendsOutcome{FriendsOutcome::AddSent{std::move(name)}};
  }
  if (same_word(sub, "remove")) {
    if (name.empty()) {
      return message(kRemoveWho);
    }
    if (same_word(name, "-all")) {
      send_server(requests, FriendsServerCommand::Clear, {});
      friends_of(world).clear();
      return FriendsOutcome{FriendsOutcome::Cleared{}};
    }
    send_server(requests, FriendsServerCommand::Remove, name);
    return FriendsOutcome{FriendsOutcome::ServerRemoveSent{std::move(name)}};
  }
  return message(kInvalid);
}

bool add_friend(World& world, RequestSink& requests, std::string name) {
  if (friends_of(world).size() >= kFriendsLimit) {
    return false;
  }
  requests.send(protocol::SocialAddFriend{std::move(name)});
  return true;
}

void remove_friend(World&, RequestSink& requests, ObjectId id) {
  requests.send(protocol::SocialRemoveFriend{id});
}

void clear_friends(World& world, RequestSink& requests) {
  requests.send(protocol::SocialClearFriends{});
  friends_of(world).clear();
}

std::uint32_t recv_friends_update(World& world, const protocol::SocialFriendsUpdate& update) {
  Friends& list = friends_of(world);
  const auto drop_id = [&list](ObjectId id) {
    std::erase_if(list, [id](const protocol::FriendData& entry) { return entry.id == id; });
  };
  switch (update.update_type) {
    case 0:
      list = update.friends;
      return 0;
    case 1:
      if (!update.friends.empty()) {
        drop_id(update.friends.front().id);
        list.insert(list.begin(), update.friends.front());
      }
      return 1;
    case 2:
    case 3:
      if (!update.friends.empty()) {
        drop_id(update.friends.front().id);
      }
      return update.update_type;
    case 4:
      if (!update.friends.empty()) {
        const protocol::FriendData& received = update.friends.front();
        auto at = std::find_if(list.begin(), list.end(),
                               [&received](const auto& entry) { return entry.id == received.id; });
        if (at != list.end()) {
          *at = received;
        } else {
          list.push_back(received);
        }
      }
      return 4;
    default:
      return 5;
  }
}

}  // namespace ostrel::client_model

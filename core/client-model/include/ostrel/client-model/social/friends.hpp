#pragma once

// The friends list. The server keeps it and sends it whole at entry, then one change at a
// time; the World mirrors it in the player system's social record (in the order the entries
// arrived). The player manages it with "@friends" (add, remove, online) and its two short
// forms. On worlds whose server keeps the list the old way, the same commands go to the
// server as friends commands instead.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/social_messages.hpp>

namespace ostrel::client_model {

class World;
class RequestSink;

using primitives::ObjectId;

// The client adds no friend past this many.
inline constexpr std::size_t kFriendsLimit = 100;

// The served game's failure codes for a full list and for a name not on it.
inline constexpr std::uint32_t kFriendsListFull = 1377;
inline constexpr std::uint32_t kFriendNotFound = 1379;

inline constexpr std::string_view kFriendsClearedText = "Your friends list has been cleared.\n";

// The server's friends commands (SocialSendFriendsCommand::cmd).
enum class FriendsServerCommand : std::uint32_t { List = 0, Add = 1, Remove = 2, Clear = 3 };

struct FriendsOutcome {
  struct AddSent {
    std::string name;
    friend bool operator==(const AddSent&, const AddSent&) = default;
  };
  struct RemoveSent {
    ObjectId id;
    friend bool operator==(const RemoveSent&, const RemoveSent&) = default;
  };
  struct ServerRemoveSent {
    std::string name;
    friend bool operator==(const ServerRemoveSent&, const ServerRemoveSent&) = default;
  };
  struct Cleared {
    friend bool operator==(const Cleared&, const Cleared&) = default;
  };
  struct ListSent {
    friend bool operator==(const ListSent&, const ListSent&) = default;
  };
  // Text for the chat scroll (chat type 0).
  struct Lines {
    std::vector<std::string> lines;
    bool online_only = false;
    friend bool operator==(const Lines&, const Lines&) = default;
  };
  // A refusal (chat type 26).
  struct Message {
    std::string_view text;
    friend bool operator==(const Message&, const Message&) = default;
  };
  // A refusal the served game words by its failure code.
  struct Failure {
    std::uint32_t code = 0;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  std::variant<AddSent, RemoveSent, ServerRemoveSent, Cleared, ListSent, Lines, Message, Failure>
      value;

  friend bool operator==(const FriendsOutcome&, const FriendsOutcome&) = default;
};

void write_form(std::string& out, const FriendsOutcome& outcome);

using FriendsWords = std::span<const std::string>;
using Friends = std::vector<protocol::FriendData>;

// Online entries first, then offline ones; each group by name, byte by byte.
std::vector<std::reference_wrapper<const protocol::FriendData>> display_order(
    const Friends& friends);

// The print-out of the list, or of its online entries only.
FriendsOutcome display_friends(const Friends& friends, bool online_only);

// @friends (id 20), @friends_add (21), @friends_remove (22).
FriendsOutcome do_friends(World& world, RequestSink& requests, FriendsWords words);
FriendsOutcome do_friends_add(World& world, RequestSink& requests, FriendsWords words);
FriendsOutcome do_friends_remove(World& world, RequestSink& requests, FriendsWords words);
// The same commands for a world whose server keeps the list.
FriendsOutcome do_friends_on_server(World& world, RequestSink& requests, FriendsWords words);

// The plain requests, also used by the interface. add_friend sends nothing on a full list.
bool add_friend(World& world, RequestSink& requests, std::string name);
void remove_friend(World& world, RequestSink& requests, ObjectId id);
// Sends the clear and empties the local list at once.
void clear_friends(World& world, RequestSink& requests);

// Applies Social_FriendsUpdate; answers the type applied, 5 for a type it does not know.
std::uint32_t recv_friends_update(World& world, const protocol::SocialFriendsUpdate& update);

}  // namespace ostrel::client_model

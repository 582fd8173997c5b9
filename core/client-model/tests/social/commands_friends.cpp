#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include <ostrel/client-model/chat/chat_commands.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-model/social/friends.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/social_messages.hpp>

namespace ostrel::client_model {
namespace {

using Words = std::vector<std::string>;
using Outcome = FriendsOutcome;

protocol::FriendData entry(std::uint32_t id, std::string name, bool online) {
  protocol::FriendData friend_data;
  friend_data.id = ObjectId{id};
  friend_data.name = std::move(name);
  friend_data.online = online ? 1 : 0;
  return friend_data;
}

struct FriendsWorld {
  World world;
  RecordingRequests requests;

  explicit FriendsWorld(Friends friends = {}) {
    world.player_system.social.friends = std::move(friends);
  }
  Friends& list() { return world.player_system.social.friends; }
};

Outcome lines(std::vector<std::string> text, bool online_only = false) {
  return Outcome{Outcome::Lines{std::move(text), online_only}};
}

void expect_one(const RecordingRequests& requests, const Request& expected) {
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.requests()[0], expected) << primitives::to_form(requests.requests()[0]);
}

TEST(CommandsFriends, PrintOutOrdersOnlineFirstThenByBytes) {
  const Friends friends = {entry(1, "abe", false), entry(2, "Zed", true), entry(3, "Amy", true),
                           entry(4, "Bo", false), entry(5, "Bob", false)};
  EXPECT_EQ(display_friends(friends, false),
            lines({"Your friends:\n", "  Amy (Online)\n", "  Zed (Online)\n", "  Bo\n", "  Bob\n",
                   "  abe\n"}));
  EXPECT_EQ(display_friends(friends, true),
            lines({"Your friends:\n", "  Amy (Online)\n", "  Zed (Online)\n"}, true));
}

TEST(CommandsFriends, PrintOutOfEmptyAndOfflineLists) {
  EXPECT_EQ(display_friends({}, false), lines({"Your friends list is empty!\n"}));
  EXPECT_EQ(display_friends({}, true), lines({"Your friends list is empty!\n"}, true));
  EXPECT_EQ(display_friends({entry(1, "abe", false)}, true),
            lines({"Your friends:\n", "  You have no friends that are online.\n"}, true));
}

TEST(CommandsFriends, DisplayOrderIsStable) {
  const Friends friends = {entry(1, "Amy", true), entry(2, "Amy", true)};
  const auto order = display_order(friends);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].get().id, ObjectId{1});
  EXPECT_EQ(order[1].get().id, ObjectId{2});
}

TEST(CommandsFriends, FriendsCommandWords) {
  FriendsWorld w({entry(7, "Zed", true)});
  EXPECT_EQ(do_friends(w.world, w.requests, Words{}),
            lines({"Your friends:\n", "  Zed (Online)\n"}));
  EXPECT_EQ(do_friends(w.world, w.requests, Words{"ONLINE"}),
            lines({"Your friends:\n", "  Zed (Online)\n"}, true));
  EXPECT_EQ(do_friends(w.world, w.requests, Words{"hug"}),
            Outcome{Outcome::Message{"Invalid friends command specified."}});
  EXPECT_TRUE(w.requests.empty());
  EXPECT_EQ(do_friends(w.world, w.requests, Words{"old"}), Outcome{Outcome::ListSent{}});
  expect_one(w.requests, protocol::SocialSendFriendsCommand{0, ""});
}

TEST(CommandsFriends, NamesJoinTheWordsTrimAndDropLeadingPlus) {
  const std::vector<std::pair<Words, std::string>> cases = {
      {{"+Bob"}, "Bob"},  {{" ++Bob", "Lee\t"}, "Bob Lee"},
      {{"~Ann"}, "~Ann"}, {{"Bob", "+Lee"}, "Bob +Lee"},
      {{"+"}, ""},        {{}, ""},
  };
  for (const auto& [words, name] : cases) {
    EXPECT_EQ(join_args_as_name(words), name) << ::testing::PrintToString(words);
  }
}

TEST(CommandsFriends, AddJoinsTheWordsIntoAName) {
  FriendsWorld w;
  EXPECT_EQ(do_friends(w.world, w.requests, Words{"add", "+Bob"}),
            Outcome{Outcome::AddSent{"Bob"}});
  expect_one(w.requests, protocol::SocialAddFriend{"Bob"});
  // The local list waits for the server's update.
  EXPECT_TRUE(w.list().empty());

  FriendsWorld lone;
  EXPECT_EQ(do_friends(lone.world, lone.requests, Words{"add", "+"}),
            Outcome{Outcome::Message{"You must specify the name of the friend you wish to add."}});
  EXPECT_TRUE(lone.requests.empty());
}

TEST(CommandsFriends, AddRefusesAFullList) {
  Friends full;
  for (std::uint32_t i = 0; i < kFriendsLimit; ++i) {
    full.push_back(entry(0x50000001 + i, fmt::format("F{}", i), false));
  }
  FriendsWorld w(full);
  EXPECT_EQ(do_friends_add(w.world, w.requests, Words{"Bob"}), Outcome{Outcome::Failure{1377}});
  EXPECT_FALSE(add_friend(w.world, w.requests, "Bob"));
  EXPECT_TRUE(w.requests.empty());

  full.pop_back();
  FriendsWorld room(full);
  EXPECT_TRUE(add_friend(room.world, room.requests, "Bob"));
  expect_one(room.requests, protocol::SocialAddFriend{"Bob"});
}

TEST(CommandsFriends, RemoveMatchesIgnoringPlusAndCase) {
  FriendsWorld w({entry(1, "Ann", false), entry(2, "+bob", true), entry(3, "BOB", false)});
  EXPECT_EQ(do_friends(w.world, w.requests, Words{"remove", "BOB"}),
            Outcome{Outcome::RemoveSent{ObjectId{2}}});
  expect_one(w.requests, protocol::SocialRemoveFriend{ObjectId{2}});
  EXPECT_EQ(w.list().size(), 3u);

  FriendsWorld none({entry(1, "Ann", false)});
  EXPECT_EQ(do_friends_remove(none.world, none.requests, Words{"Bo"}),
            Outcome{Outcome::Failure{1379}});
  EXPECT_EQ(
      do_friends_remove(none.world, none.requests, Words{}),
      Outcome{Outcome::Message{"You must specify the name of the friend you wish to remove."}});
  EXPECT_TRUE(none.requests.empty());
}

TEST(CommandsFriends, RemoveAllClearsAtOnce) {
  FriendsWorld w({entry(1, "Ann", false)});
  EXPECT_EQ(do_friends_remove(w.world, w.requests, Words{"-ALL"}), Outcome{Outcome::Cleared{}});
  expect_one(w.requests, protocol::SocialClearFriends{});
  EXPECT_TRUE(w.list().empty());
}

TEST(CommandsFriends, ServerKeptListTakesFriendsCommands) {
  struct Case {
    Words words;
    Outcome outcome;
    std::optional<protocol::SocialSendFriendsCommand> sent;
  };
  const std::vector<Case> cases = {
      {{}, Outcome{Outcome::ListSent{}}, protocol::SocialSendFriendsCommand{0, ""}},
      {{"online"}, Outcome{Outcome::ListSent{}}, protocol::SocialSendFriendsCommand{0, ""}},
      {{"OLD"}, Outcome{Outcome::ListSent{}}, protocol::SocialSendFriendsCommand{0, ""}},
      {{"add", "+Bob", "Lee"},
       Outcome{Outcome::AddSent{"Bob Lee"}},
       protocol::SocialSendFriendsCommand{1, "Bob Lee"}},
      {{"add"},
       Outcome{Outcome::Message{"You must specify the name of the friend you wish to add."}},
       std::nullopt},
      {{"remove", "Bob"},
       Outcome{Outcome::ServerRemoveSent{"Bob"}},
       protocol::SocialSendFriendsCommand{2, "Bob"}},
      {{"remove"},
       Outcome{Outcome::Message{"You must specify the name of the friend you wish to remove."}},
       std::nullopt},
      {{"remove", "-All"}, Outcome{Outcome::Cleared{}}, protocol::SocialSendFriendsCommand{3, ""}},
      {{"hug"}, Outcome{Outcome::Message{"Invalid friends command specified."}}, std::nullopt},
  };
  for (const auto& c : cases) {
    FriendsWorld w({entry(1, "Ann", false)});
    const std::string words = ::testing::PrintToString(c.words);
    EXPECT_EQ(do_friends_on_server(w.world, w.requests, c.words), c.outcome)
        << words << ": " << primitives::to_form(c.outcome);
    if (c.sent) {
      expect_one(w.requests, *c.sent);
    } else {
      EXPECT_TRUE(w.requests.empty()) << words;
    }
    EXPECT_EQ(w.list().empty(), std::holds_alternative<Outcome::Cleared>(c.outcome.value)) << words;
  }
}

TEST(CommandsFriends, Updates) {
  FriendsWorld w;
  protocol::SocialFriendsUpdate update;
  update.update_type = 0;
  update.friends = {entry(1, "Ann", false), entry(2, "Bob", false), entry(3, "Cy", false)};
  EXPECT_EQ(recv_friends_update(w.world, update), 0u);
  EXPECT_EQ(w.list(), update.friends);

  // Type 1 moves an entry already present to the front, with the new values.
  update.update_type = 1;
  update.friends = {entry(2, "Bob", true), entry(9, "Ignored", true)};
  EXPECT_EQ(recv_friends_update(w.world, update), 1u);
  EXPECT_EQ(w.list(),
            (Friends{entry(2, "Bob", true), entry(1, "Ann", false), entry(3, "Cy", false)}));

  // Type 4 replaces in place, or appends.
  update.update_type = 4;
  update.friends = {entry(1, "Ann", true)};
  EXPECT_EQ(recv_friends_update(w.world, update), 4u);
  update.friends = {entry(4, "Di", false)};
  EXPECT_EQ(recv_friends_update(w.world, update), 4u);
  EXPECT_EQ(w.list(), (Friends{entry(2, "Bob", true), entry(1, "Ann", true), entry(3, "Cy", false),
                               entry(4, "Di", false)}));

  // Types 2 and 3 remove by id.
  update.update_type = 2;
  update.friends = {entry(3, "", false)};
  EXPECT_EQ(recv_friends_update(w.world, update), 2u);
  update.update_type = 3;
  update.friends = {entry(2, "", false)};
  EXPECT_EQ(recv_friends_update(w.world, update), 3u);
  EXPECT_EQ(w.list(), (Friends{entry(1, "Ann", true), entry(4, "Di", false)}));

  // Empty updates of types 1 to 4 change nothing; unknown types answer 5.
  const Friends before = w.list();
  for (std::uint32_t type : {1u, 2u, 3u, 4u}) {
    update.update_type = type;
    update.friends.clear();
    EXPECT_EQ(recv_friends_update(w.world, update), type);
  }
  update.update_type = 7;
  update.friends = {entry(8, "New", true)};
  EXPECT_EQ(recv_friends_update(w.world, update), 5u);
  EXPECT_EQ(w.list(), before);
}

TEST(CommandsFriends, UpdateOfTypeOneDropsEveryCopyOfTheId) {
  FriendsWorld w({entry(2, "Bob", false), entry(1, "Ann", false), entry(2, "Bob", false)});
  protocol::SocialFriendsUpdate update;
  update.update_type = 1;
  update.friends = {entry(2, "Bob", true)};
  recv_friends_update(w.world, update);
  EXPECT_EQ(w.list(), (Friends{entry(2, "Bob", true), entry(1, "Ann", false)}));
}

}  // namespace
}  // namespace ostrel::client_model

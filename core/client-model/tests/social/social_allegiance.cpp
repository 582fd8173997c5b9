#include <ostrel/client-model/social/allegiance_tree.hpp>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace ostrel::client_model {
namespace {

using Members = std::vector<std::pair<std::optional<ObjectId>, protocol::AllegianceData>>;

protocol::AllegianceData wire(std::uint32_t id, std::string name, std::uint32_t bitfield = 0) {
  protocol::AllegianceData d;
  d.id = ObjectId{id};
  d.name = std::move(name);
  d.bitfield = bitfield;
  return d;
}

AllegianceData rec(std::uint32_t id) {
  return AllegianceData::from_wire(wire(id, "m" + std::to_string(id)));
}

TEST(SocialAllegiance, FirstMonarchWinsAndVassalsListNewestFirst) {
  AllegianceHierarchy tree;
  EXPECT_TRUE(tree.add(false, {}, rec(1)));
  EXPECT_FALSE(tree.add(false, {}, rec(2)));
  EXPECT_EQ(tree.total, 1u);
  EXPECT_EQ(tree.monarch, ObjectId{1});
  EXPECT_TRUE(tree.add(true, ObjectId{1}, rec(10)));
  EXPECT_TRUE(tree.add(true, ObjectId{1}, rec(11)));
  EXPECT_TRUE(tree.add(true, ObjectId{1}, rec(12)));
  EXPECT_FALSE(tree.add(true, ObjectId{1}, rec(11)));  // first record of an id wins
  EXPECT_EQ(tree.vassals[ObjectId{1}], (std::vector<ObjectId>{{12}, {11}, {10}}));
  EXPECT_TRUE(tree.add(true, ObjectId{99}, rec(20)));  // patron not a member
  EXPECT_EQ(tree.total, 5u);
  EXPECT_EQ(tree.get_next_vassal(ObjectId{12})->id, ObjectId{11});
  EXPECT_EQ(tree.get_next_vassal(ObjectId{10}), nullptr);
  EXPECT_EQ(tree.get_next_vassal(ObjectId{1}), nullptr);
}

TEST(SocialAllegiance, MembersWithPatronsStopAtTheLimit) {
  AllegianceHierarchy tree;
  tree.total = kAllegianceMemberLimit;
  EXPECT_TRUE(tree.add(true, ObjectId{1}, rec(2)));
  EXPECT_FALSE(tree.add(true, ObjectId{1}, rec(3)));
  EXPECT_TRUE(tree.add(false, {}, rec(4)));
}

TEST(SocialAllegiance, WireNarrowFieldsKeepTheLowBits) {
  protocol::AllegianceData d = wire(5, "n");
  d.gender = 0x102;
  d.rank = 0x10003;
  d.loyalty = 0x1FFFF;
  const AllegianceData r = AllegianceData::from_wire(d);
  EXPECT_EQ(r.gender, 2);
  EXPECT_EQ(r.rank, 3);
  EXPECT_EQ(r.loyalty, 0xFFFF);
}

TEST(SocialAllegiance, LoggedInBitIsSetAndClearedAlone) {
  AllegianceHierarchy tree;
  AllegianceData r = rec(1);
  r.bitfield = 0x8;
  tree.add(false, {}, r);
  EXPECT_EQ(tree.set_logged_in(ObjectId{1}, true)->bitfield, 0x9u);
  EXPECT_EQ(tree.set_logged_in(ObjectId{1}, false)->bitfield, 0x8u);
  EXPECT_EQ(tree.set_logged_in(ObjectId{2}, true), nullptr);
}

TEST(SocialAllegiance, RosterVassalsStopAtTheFirstMissingRecord) {
  AllegianceHierarchy tree;
  tree.add(false, {}, rec(1));
  tree.add(true, ObjectId{1}, rec(7));  // the player
  tree.vassals[ObjectId{7}] = {ObjectId{30}, ObjectId{20}, ObjectId{10}};
  tree.data.emplace(ObjectId{30}, rec(30));
  tree.data.emplace(ObjectId{10}, rec(10));
  const auto roster = allegiance_roster_ids(tree, ObjectId{7});
  EXPECT_EQ(roster.vassals, (std::vector<ObjectId>{{30}}));
  EXPECT_EQ(roster.patron, ObjectId{1});
  EXPECT_EQ(roster.monarch, ObjectId{1});
  const auto nobody = allegiance_roster_ids(tree, std::nullopt);
  EXPECT_EQ(nobody, (AllegianceRosterIds{{}, std::nullopt, ObjectId{1}, std::nullopt}));
}

TEST(SocialAllegiance, UpdateRebuildsTheTreeAndSetsTalkFocuses) {
  AllegianceHierarchy tree;
  tree.motd = "old";
  std::uint64_t updates = 0;
  ChatState chat;
  protocol::AllegianceUpdate update;
  update.profile.total_members = 3;
  update.profile.hierarchy.version = 4;
  update.profile.hierarchy.members = {{std::nullopt, wire(1, "King", 17)},
                                      {ObjectId{1}, wire(7, "Me", 1)},
                                      {ObjectId{7}, wire(8, "Squire", 0)}};
  update.profile.hierarchy.officers = protocol::PHash<ObjectId, std::uint32_t>{};
  update.profile.hierarchy.officers->entries = {{ObjectId{8}, 2}};
  EXPECT_EQ(handle_allegiance_update(tree, updates, chat, ObjectId{7}, update), 3u);
  EXPECT_EQ(updates, 1u);
  EXPECT_EQ(tree.old_version, 4u);
  EXPECT_EQ(tree.total_members, 3u);
  EXPECT_EQ(tree.look_up(ObjectId{1})->bitfield, 1u);
  EXPECT_EQ(tree.officers, (std::map<ObjectId, std::uint32_t>{{ObjectId{8}, 2}}));
  EXPECT_EQ(tree.motd, "");
  EXPECT_TRUE(chat.is_enabled(TalkFocus::Monarch));
  EXPECT_TRUE(chat.is_enabled(TalkFocus::Patron));
  EXPECT_FALSE(chat.is_enabled(TalkFocus::Vassals));

  // As the monarch, the player cannot talk to the monarch.
  EXPECT_EQ(handle_allegiance_update(tree, updates, chat, ObjectId{1}, update), 3u);
  EXPECT_FALSE(chat.is_enabled(TalkFocus::Monarch));
  EXPECT_FALSE(chat.is_enabled(TalkFocus::Patron));
  EXPECT_TRUE(chat.is_enabled(TalkFocus::Vassals));
}

std::vector<std::string> bodies(const Scroll& scroll) {
  std::vector<std::string> out;
  for (const auto& line : scroll.pending)
    out.push_back(line.body);
  return out;
}

TEST(SocialAllegiance, InfoAnswerPrintsTargetPatronAndVassals) {
  const Members members = {{std::nullopt, wire(1, "King", 1)},
                           {ObjectId{1}, wire(7, "Me", 0)},
                           {ObjectId{7}, wire(8, "Ann", 1)},
                           {ObjectId{7}, wire(9, "Bob", 0)}};
  Scroll scroll;
  ASSERT_TRUE(allegiance_info_response(scroll, ObjectId{7}, members));
  Scroll expected;
  for (const char* text :
       {"Note: An asterisk (*) indicates that the character is currently online.\n",
        "Allegiance information for Me:\n", "   Patron: King *\n", "   Vassals: \n", "      Bob\n",
        "      Ann *\n"}) {
    expected.add_feedback_to_scroll(text, 0, 0, ordinary_feedback());
  }
  EXPECT_EQ(bodies(scroll), bodies(expected));
  EXPECT_EQ(scroll.pending.front().feedback, ordinary_feedback());

  Scroll monarch;
  ASSERT_TRUE(allegiance_info_response(monarch, ObjectId{1}, members));
  EXPECT_EQ(monarch.pending.size(), 4u);  // no patron line

  Scroll none;
  EXPECT_FALSE(allegiance_info_response(none, ObjectId{42}, members));
  EXPECT_TRUE(none.pending.empty());
}

TEST(SocialAllegiance, RequestsAndBreakingFromThePatron) {
  AllegianceHierarchy tree;
  tree.add(false, {}, rec(1));
  tree.add(true, ObjectId{1}, rec(7));
  RecordingRequests sink;
  EXPECT_EQ(break_allegiance_from_patron(tree, ObjectId{7}, sink), ObjectId{1});
  EXPECT_EQ(break_allegiance_from_patron(tree, ObjectId{1}, sink), std::nullopt);
  EXPECT_EQ(break_allegiance_from_patron(tree, std::nullopt, sink), std::nullopt);
  swear_allegiance(sink, ObjectId{5});
  allegiance_update_request(sink, true);
  ASSERT_EQ(sink.size(), 3u);
  EXPECT_EQ(std::get<protocol::AllegianceBreakAllegiance>(sink.requests()[0].record()).target,
            ObjectId{1});
  EXPECT_EQ(std::get<protocol::AllegianceSwearAllegiance>(sink.requests()[1].record()).target,
            ObjectId{5});
  EXPECT_EQ(std::get<protocol::AllegianceUpdateRequest>(sink.requests()[2].record()).on_off, 1);
}

}  // namespace
}  // namespace ostrel::client_model

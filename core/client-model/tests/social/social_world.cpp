#include <ostrel/client-model/objects/world.hpp>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "social/chess_builder.hpp"

namespace ostrel::client_model {
namespace {

using rules::GameState;

constexpr ObjectId kMe{7};

using Members = std::vector<std::pair<std::optional<ObjectId>, protocol::AllegianceData>>;

// A world with the player described, and room to describe others.
struct Fixture {
  World world;
  RecordingRequests requests;

  Fixture() {
    world.set_player(kMe);
    describe(kMe, 0x8, std::nullopt);
  }
  void describe(ObjectId id, std::uint32_t bitfield, std::optional<ObjectId> monarch) {
    Weenie w;
    w.id = id;
    w.pwd.bitfield = bitfield;
    w.pwd.monarch = monarch;
    world.objects.tables.weenies.insert(id, w);
  }
  std::vector<std::string> scroll_bodies() const {
    std::vector<std::string> out;
    for (const auto& line : world.scroll.pending)
      out.push_back(line.body);
    return out;
  }
  std::string last_body() const {
    return world.scroll.pending.empty() ? "" : world.scroll.pending.back().body;
  }
};

protocol::AllegianceData member(std::uint32_t id, std::string name, std::uint32_t bitfield) {
  protocol::AllegianceData d;
  d.id = ObjectId{id};
  d.name = std::move(name);
  d.bitfield = bitfield;
  return d;
}

protocol::AllegianceUpdate update_of(Members members) {
  protocol::AllegianceUpdate update;
  update.profile.total_members = static_cast<std::uint32_t>(members.size());
  update.profile.hierarchy.version = 2;
  update.profile.hierarchy.members = std::move(members);
  return update;
}

// --- Allegiance ---

TEST(SocialWorldAllegiance, UpdatesDriveTheRosterAndTheChatFocusesOfThisWorld) {
  Fixture f;
  // King (online) > Me > Squire (online).
  const auto update = update_of({{std::nullopt, member(1, "King", 17)},
                                 {ObjectId{1}, member(7, "Me", 1)},
                                 {kMe, member(8, "Squire", 1)}});
  EXPECT_EQ(f.world.handle_allegiance_update(update), 3u);
  EXPECT_EQ(f.world.allegiance_updates, 1u);
  EXPECT_EQ(f.world.allegiance.look_up(ObjectId{1})->bitfield, 1u);
  EXPECT_EQ(f.world.allegiance_roster_ids(),
            (AllegianceRosterIds{{ObjectId{8}}, kMe, ObjectId{1}, ObjectId{1}}));
  EXPECT_EQ(f.world.chat.talk_focus_notices,
            (std::vector<TalkFocusNotice>{{TalkFocus::Monarch, true, false},
                                          {TalkFocus::Patron, true, false},
                                          {TalkFocus::Vassals, true, false}}));

  // The next update has everyone logged out: the focuses go, and talking to the monarch
  // falls back to everyone.
  f.world.chat.talk_focus = TalkFocus::Monarch;
  f.world.chat.talk_focus_notices.clear();
  const auto quiet = update_of({{std::nullopt, member(1, "King", 0)},
                                {ObjectId{1}, member(7, "Me", 0)},
                                {kMe, member(8, "Squire", 0)}});
  EXPECT_EQ(f.world.handle_allegiance_update(quiet), 3u);
  EXPECT_EQ(f.world.allegiance_updates, 2u);
  EXPECT_EQ(f.world.chat.talk_focus, TalkFocus::All);
  EXPECT_FALSE(f.world.chat.is_enabled(TalkFocus::Monarch));
  EXPECT_FALSE(f.world.chat.is_enabled(TalkFocus::Patron));
  EXPECT_FALSE(f.world.chat.is_enabled(TalkFocus::Vassals));
  EXPECT_EQ(f.world.chat.talk_focus_notices.size(), 3u);

  // Breaking goes to the patron the tree names.
  EXPECT_EQ(f.world.break_allegiance_from_patron(f.requests), ObjectId{1});
  ASSERT_EQ(f.requests.size(), 1u);
  EXPECT_EQ(std::get<protocol::AllegianceBreakAllegiance>(f.requests.requests()[0].record()).target,
            ObjectId{1});
}

TEST(SocialWorldAllegiance, WithoutAPatronNothingIsBrokenAndTheRosterHasOnlyTheMonarch) {
  Fixture f;
  f.world.handle_allegiance_update(update_of({{std::nullopt, member(7, "Me", 1)}}));
  EXPECT_EQ(f.world.break_allegiance_from_patron(f.requests), std::nullopt);
  EXPECT_TRUE(f.requests.empty());
  // The player is the monarch: no monarch focus for talking to oneself.
  EXPECT_FALSE(f.world.chat.is_enabled(TalkFocus::Monarch));

  World nobody;
  nobody.handle_allegiance_update(update_of({{std::nullopt, member(1, "King", 1)}}));
  EXPECT_EQ(nobody.allegiance_roster_ids(),
            (AllegianceRosterIds{{}, std::nullopt, ObjectId{1}, std::nullopt}));
  EXPECT_EQ(nobody.break_allegiance_from_patron(f.requests), std::nullopt);
  EXPECT_TRUE(f.requests.empty());
}

TEST(SocialWorldAllegiance, InformationAnswerPrintsIntoTheScrollAndLeavesTheTreeAlone) {
  Fixture f;
  f.world.handle_allegiance_update(update_of({{std::nullopt, member(1, "King", 1)}}));
  const AllegianceHierarchy kept = f.world.allegiance;
  const Members answer = {{std::nullopt, member(50, "Queen", 0)},
                          {ObjectId{50}, member(51, "Ann", 1)},
                          {ObjectId{51}, member(52, "Bob", 0)},
                          {ObjectId{51}, member(53, "Cid", 1)}};
  ASSERT_TRUE(f.world.allegiance_info_response(ObjectId{51}, answer));
  // The scroll keeps each line without its surrounding white space.
  EXPECT_EQ(f.scroll_bodies(),
            (std::vector<std::string>{
                "Note: An asterisk (*) indicates that the character is currently online.",
                "Allegiance information for Ann *:", "Patron: Queen", "Vassals:", "Cid *", "Bob"}));
  for (const auto& line : f.world.scroll.pending) {
    EXPECT_EQ(line.chat_type, 0u);
    EXPECT_EQ(line.feedback, ordinary_feedback());
  }
  EXPECT_EQ(f.world.allegiance, kept);

  const auto printed = f.world.scroll.pending.size();
  EXPECT_FALSE(f.world.allegiance_info_response(ObjectId{99}, answer));
  EXPECT_EQ(f.world.scroll.pending.size(), printed);
}

TEST(SocialWorldAllegiance, MembershipComparesTheDescribedMonarchs) {
  struct Case {
    const char* what;
    std::optional<ObjectId> mine;
    bool described;
    std::optional<ObjectId> theirs;
    bool member;
  };
  const Case cases[] = {
      {"same monarch", ObjectId{1}, true, ObjectId{1}, true},
      {"other monarch", ObjectId{1}, true, ObjectId{2}, false},
      {"zero monarch on both", ObjectId{}, true, ObjectId{}, false},
      {"they have none", ObjectId{1}, true, std::nullopt, false},
      {"I have none", std::nullopt, true, ObjectId{1}, false},
      {"not described", ObjectId{1}, false, ObjectId{1}, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.describe(kMe, 0x8, c.mine);
    if (c.described)
      f.describe(ObjectId{40}, 0x8, c.theirs);
    EXPECT_EQ(f.world.is_allegiance_member(ObjectId{40}), c.member) << c.what;
  }
  // Without a player nobody is a member.
  World nobody;
  Weenie w;
  w.id = ObjectId{40};
  w.pwd.monarch = ObjectId{1};
  nobody.objects.tables.weenies.insert(w.id, w);
  EXPECT_FALSE(nobody.is_allegiance_member(ObjectId{40}));
}

TEST(SocialWorldAllegiance, SwearBreakAndSubscribeAreSent) {
  Fixture f;
  f.world.swear_allegiance(f.requests, ObjectId{5});
  f.world.break_allegiance(f.requests, ObjectId{6});
  f.world.allegiance_update_request(f.requests, false);
  ASSERT_EQ(f.requests.size(), 3u);
  EXPECT_EQ(std::get<protocol::AllegianceSwearAllegiance>(f.requests.requests()[0].record()).target,
            ObjectId{5});
  EXPECT_EQ(std::get<protocol::AllegianceBreakAllegiance>(f.requests.requests()[1].record()).target,
            ObjectId{6});
  EXPECT_EQ(std::get<protocol::AllegianceUpdateRequest>(f.requests.requests()[2].record()).on_off,
            0);
}

// --- Chess ---

TEST(SocialWorldChess, AGameRefusedMoveAndAllPlayedThroughTheWorld) {
  Fixture f;
  f.world.begin_game(f.requests, kBoard);
  ASSERT_EQ(f.requests.size(), 1u);
  EXPECT_NE(f.requests.requests()[0].get<protocol::GameJoin>(), nullptr);
  EXPECT_TRUE(f.world.recv_join_game_response(kBoard, 0));
  EXPECT_TRUE(f.world.recv_start_game(kBoard, 0));
  EXPECT_EQ(f.world.drain_minigame_text(), 3u);
  EXPECT_TRUE(f.world.minigame.lines.empty());
  EXPECT_EQ(f.world.scroll.pending.size(), 3u);
  EXPECT_EQ(f.world.scroll.pending.front().body, "Attempting to join game, please wait...");
  for (const auto& line : f.world.scroll.pending)
    EXPECT_EQ(line.feedback, local_feedback());
  f.requests.take();
  f.world.scroll.pending.clear();

  // e2-e4, which the server refuses.
  ASSERT_TRUE(f.world.minigame_board_press(f.requests, square(4, 1)));
  ASSERT_TRUE(f.world.minigame_board_press(f.requests, square(4, 3)));
  ASSERT_EQ(f.requests.size(), 1u);
  EXPECT_TRUE(f.world.recv_move_response(kBoard, -104));
  EXPECT_EQ(f.world.minigame.state, GameState::PlayingMyTurn);
  f.world.drain_minigame_text();
  EXPECT_EQ(f.last_body(), "You cannot move off the board, try again.  It is your turn to move.");

  // The game goes on: the pawn is still selected and can go one square instead.
  f.requests.take();
  ASSERT_TRUE(f.world.minigame_board_press(f.requests, square(4, 2)));
  ASSERT_EQ(f.requests.size(), 1u);
  EXPECT_EQ(std::get<protocol::GameMove>(f.requests.requests()[0].record()),
            (protocol::GameMove{.x_from = 4, .y_from = 1, .x_to = 4, .y_to = 2}));
  EXPECT_TRUE(f.world.recv_move_response(kBoard, 1));
  EXPECT_EQ(f.world.minigame.state, GameState::PlayingNotMyTurn);
  EXPECT_TRUE(f.world.recv_opponent_turn(kBoard, opponent_move(3, 6, 3, 4)));
  EXPECT_EQ(f.world.minigame.state, GameState::PlayingMyTurn);
  EXPECT_TRUE(f.world.recv_opponent_stalemate(kBoard, true));
  EXPECT_FALSE(f.world.recv_game_over(ObjectId{3}, 0));
  EXPECT_TRUE(f.world.recv_game_over(kBoard, 0));
  f.world.drain_minigame_text();
  EXPECT_EQ(f.last_body(), "You are victorious!  To join a game, select and use the game board.");
  EXPECT_EQ(f.world.minigame.state, GameState::NotPlaying);
  EXPECT_EQ(f.world.minigame.current_game, ObjectId{});
}

TEST(SocialWorldChess, ButtonsAndTheResignAnswerGoThroughTheWorld) {
  Fixture f;
  EXPECT_TRUE(f.world.minigame_button(f.requests, kMiniGamePassButton));
  EXPECT_TRUE(f.requests.empty());
  EXPECT_EQ(f.world.drain_minigame_text(), 1u);
  EXPECT_EQ(f.last_body(), "You are not currently playing a game.");
  EXPECT_EQ(f.world.scroll.pending.back().chat_type, 26u);

  f.world.begin_game(f.requests, kBoard);
  f.world.recv_join_game_response(kBoard, 1);
  f.world.recv_start_game(kBoard, 0);
  f.requests.take();
  EXPECT_TRUE(f.world.minigame_button(f.requests, kMiniGameStalemateButton));
  EXPECT_TRUE(f.world.minigame_button(f.requests, kMiniGameResignButton));
  f.world.minigame_quit_answer(f.requests, false);
  EXPECT_EQ(f.world.minigame.current_game, kBoard);
  f.world.minigame_button(f.requests, kMiniGameResignButton);
  f.world.minigame_quit_answer(f.requests, true);
  ASSERT_EQ(f.requests.size(), 2u);
  EXPECT_EQ(std::get<protocol::GameStalemate>(f.requests.requests()[0].record()).on, 1);
  EXPECT_NE(f.requests.requests()[1].get<protocol::GameQuit>(), nullptr);
  EXPECT_EQ(f.world.minigame.state, GameState::NotPlaying);
  const auto waiting = f.world.minigame.lines.size();
  const auto printed = f.world.scroll.pending.size();
  EXPECT_EQ(f.world.drain_minigame_text(), waiting);
  EXPECT_EQ(f.world.scroll.pending.size(), printed + waiting);
  EXPECT_EQ(f.last_body(), "To join a game, select and use the game board.");
}

// --- Fellowship ---

protocol::Fellowship fellowship_of(ObjectId leader, std::initializer_list<std::uint32_t> ids) {
  protocol::Fellowship message;
  message.name = "Band";
  message.leader = leader;
  for (auto id : ids)
    message.members.entries.push_back({ObjectId{id}, protocol::Fellow{}});
  return message;
}

TEST(SocialWorldFellowship, MembershipKeepsTheFellowshipFocusInStep) {
  Fixture f;
  EXPECT_FALSE(f.world.is_fellow(kMe));
  EXPECT_FALSE(f.world.recv_fellowship_update_fellow(ObjectId{40}, rules::Fellow{}));
  EXPECT_TRUE(f.world.chat.talk_focus_notices.empty());

  EXPECT_EQ(f.world.recv_fellowship_full_update(fellowship_of(ObjectId{20}, {20, 7})),
            (FellowshipUpdateResult{true, false}));
  EXPECT_TRUE(f.world.chat.is_enabled(TalkFocus::Fellowship));
  EXPECT_TRUE(f.world.chat.is_menu_enabled(TalkFocus::Fellowship));
  EXPECT_TRUE(f.world.is_fellow(kMe));
  EXPECT_EQ(f.world.recv_fellowship_full_update(fellowship_of(kMe, {20, 7})),
            (FellowshipUpdateResult{false, true}));

  EXPECT_TRUE(f.world.recv_fellowship_update_fellow(ObjectId{40}, rules::Fellow{.name = "Al"}));
  EXPECT_FALSE(f.world.recv_fellowship_update_fellow(ObjectId{40}, rules::Fellow{.name = "Al"}));
  EXPECT_TRUE(f.world.is_fellow(ObjectId{40}));

  // Someone else leaves: still a fellowship.
  EXPECT_FALSE(f.world.recv_fellowship_member_left(ObjectId{40}, 1000));
  EXPECT_FALSE(f.world.is_fellow(ObjectId{40}));
  ASSERT_TRUE(f.world.fellowship.fellowship.has_value());

  // The player leaves while talking to the fellowship: back to everyone.
  f.world.chat.talk_focus = TalkFocus::Fellowship;
  f.world.chat.talk_focus_notices.clear();
  EXPECT_TRUE(f.world.recv_fellowship_member_left(kMe, 1001));
  EXPECT_FALSE(f.world.fellowship.fellowship.has_value());
  EXPECT_EQ(f.world.chat.talk_focus, TalkFocus::All);
  EXPECT_EQ(f.world.chat.talk_focus_notices,
            (std::vector<TalkFocusNotice>{{TalkFocus::Fellowship, false, false}}));
}

TEST(SocialWorldFellowship, DisbandDropsTheFellowshipAndTheFocus) {
  Fixture f;
  f.world.recv_fellowship_full_update(fellowship_of(ObjectId{20}, {20, 7}));
  f.world.chat.talk_focus = TalkFocus::Fellowship;
  f.world.recv_fellowship_disband();
  EXPECT_FALSE(f.world.is_fellow(ObjectId{20}));
  EXPECT_FALSE(f.world.chat.is_enabled(TalkFocus::Fellowship));
  EXPECT_EQ(f.world.chat.talk_focus, TalkFocus::All);
  EXPECT_EQ(f.world.chat.talk_focus_notices.back(),
            (TalkFocusNotice{TalkFocus::Fellowship, false, false}));
}

TEST(SocialWorldFellowship, CreateSharesAsTheFlagAndTheEraSay) {
  struct Case {
    bool share;
    bool era_options;
    std::int32_t sent;
  };
  const Case cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 1}, {false, false, 1}};
  for (const auto& c : cases) {
    Fixture f;
    f.world.era_features.fellowship_options = c.era_options;
    f.world.create_fellowship(f.requests, "Band", c.share);
    ASSERT_EQ(f.requests.size(), 1u);
    const auto& sent = std::get<protocol::FellowshipCreate>(f.requests.requests()[0].record());
    EXPECT_EQ(sent.name, "Band");
    EXPECT_EQ(sent.share_xp, c.sent) << c.share << " " << c.era_options;
  }
}

TEST(SocialWorldFellowship, RecruitReadsTheTargetFromTheObjectTables) {
  Fixture f;
  f.world.recv_fellowship_full_update(fellowship_of(ObjectId{20}, {20, 7}));
  f.describe(ObjectId{30}, 0x8, std::nullopt);   // a player character
  f.describe(ObjectId{31}, 0x10, std::nullopt);  // not one
  f.describe(ObjectId{20}, 0x8, std::nullopt);
  EXPECT_FALSE(f.world.recruit_fellow(f.requests, ObjectId{99}));  // not described
  EXPECT_FALSE(f.world.recruit_fellow(f.requests, ObjectId{31}));
  EXPECT_TRUE(f.world.scroll.pending.empty());
  EXPECT_FALSE(f.world.recruit_fellow(f.requests, ObjectId{20}));
  EXPECT_EQ(f.last_body(), "That person is already in your fellowship");
  EXPECT_FALSE(f.world.recruit_fellow(f.requests, kMe));
  EXPECT_EQ(f.last_body(), "You can't recruit yourself");
  EXPECT_EQ(f.world.scroll.pending.back().chat_type, 26u);
  EXPECT_EQ(f.world.scroll.pending.back().feedback.severity,
            client_contract::FeedbackSeverity::Warning);
  EXPECT_TRUE(f.requests.empty());
  EXPECT_TRUE(f.world.recruit_fellow(f.requests, ObjectId{30}));
  ASSERT_EQ(f.requests.size(), 1u);
  EXPECT_EQ(std::get<protocol::FellowshipRecruit>(f.requests.requests()[0].record()).target,
            ObjectId{30});
}

TEST(SocialWorldFellowship, LeaderRequestsUseThePlayerOfTheWorld) {
  Fixture none;
  EXPECT_FALSE(none.world.dismiss_fellow(none.requests, ObjectId{20}));
  EXPECT_FALSE(none.world.assign_fellow_leader(none.requests, ObjectId{20}));
  EXPECT_EQ(none.world.fellowship_toggle_openness(none.requests), 2u);
  EXPECT_TRUE(none.world.scroll.pending.empty());
  EXPECT_TRUE(none.requests.empty());

  Fixture f;
  f.world.era_features.fellowship_open = false;
  f.world.recv_fellowship_full_update(fellowship_of(kMe, {50, 7, 20}));
  EXPECT_EQ(f.world.fellowship_toggle_openness(f.requests), 2u);
  f.world.era_features.fellowship_open = true;
  EXPECT_EQ(f.world.fellowship_toggle_openness(f.requests), 1u);
  EXPECT_FALSE(f.world.dismiss_fellow(f.requests, kMe));
  EXPECT_EQ(f.last_body(), "You can't dismiss yourself");
  EXPECT_TRUE(f.world.dismiss_fellow(f.requests, ObjectId{50}));
  EXPECT_TRUE(f.world.assign_fellow_leader(f.requests, kMe));
  EXPECT_EQ(f.last_body(), "You are already the leader");
  f.world.fellowship_update_request(f.requests, true);
  // Quitting as leader passes leadership to the lowest other id first.
  f.world.leave_fellowship(f.requests, false);
  ASSERT_EQ(f.requests.size(), 5u);
  const auto& sent = f.requests.requests();
  EXPECT_EQ(std::get<protocol::FellowshipChangeFellowOpenness>(sent[0].record()).open, 1);
  EXPECT_EQ(std::get<protocol::FellowshipDismiss>(sent[1].record()).target, ObjectId{50});
  EXPECT_EQ(std::get<protocol::FellowshipUpdateRequest>(sent[2].record()).on, 1);
  EXPECT_EQ(std::get<protocol::FellowshipAssignNewLeader>(sent[3].record()).target, ObjectId{20});
  EXPECT_EQ(std::get<protocol::FellowshipQuitRequest>(sent[4].record()).disband, 0);
}

}  // namespace
}  // namespace ostrel::client_model

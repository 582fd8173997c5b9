#include <ostrel/client-model/social/fellowship.hpp>

#include <gtest/gtest.h>

#include <variant>

namespace ostrel::client_model {
namespace {

constexpr ObjectId kMe{30};

struct Fixture {
  RecordingRequests sink;
  Scroll scroll;
  ChatState chat;
  FellowshipContext context{sink, scroll, chat, kMe};
  FellowshipState state;

  void join(ObjectId leader, std::initializer_list<std::uint32_t> ids) {
    protocol::Fellowship message;
    message.name = "Band";
    message.leader = leader;
    for (auto id : ids)
      message.members.entries.push_back({ObjectId{id}, protocol::Fellow{}});
    state.recv_full_update(chat, message);
  }
  std::string last_text() const { return scroll.pending.empty() ? "" : scroll.pending.back().body; }
};

TEST(SocialFellowship, QuittingAsLeaderPassesLeadershipToTheLowestOtherId) {
  Fixture f;
  f.join(kMe, {50, 20, 30});
  f.state.leave_fellowship(f.context, false);
  ASSERT_EQ(f.sink.size(), 2u);
  EXPECT_EQ(std::get<protocol::FellowshipAssignNewLeader>(f.sink.requests()[0].record()).target,
            ObjectId{20});
  EXPECT_EQ(std::get<protocol::FellowshipQuitRequest>(f.sink.requests()[1].record()).disband, 0);
  f.sink.take();
  f.state.leave_fellowship(f.context, true);
  ASSERT_EQ(f.sink.size(), 1u);
  EXPECT_EQ(std::get<protocol::FellowshipQuitRequest>(f.sink.requests()[0].record()).disband, 1);
}

TEST(SocialFellowship, RefusalsAndSilentCases) {
  Fixture none;
  EXPECT_FALSE(none.state.dismiss_fellow(none.context, ObjectId{5}));
  EXPECT_TRUE(none.scroll.pending.empty());

  Fixture f;
  f.join(ObjectId{20}, {20, 30});
  EXPECT_FALSE(f.state.dismiss_fellow(f.context, kMe));
  EXPECT_EQ(f.last_text(), "You can't dismiss yourself");
  EXPECT_EQ(f.scroll.pending.back().chat_type, 26u);
  EXPECT_EQ(f.scroll.pending.back().feedback.severity, client_contract::FeedbackSeverity::Warning);
  EXPECT_FALSE(f.state.dismiss_fellow(f.context, ObjectId{77}));
  EXPECT_EQ(f.last_text(), "That person is not in your fellowship");
  EXPECT_TRUE(f.state.assign_fellow_leader(f.context, kMe));
  EXPECT_EQ(f.last_text(), "You are already the leader");
  EXPECT_FALSE(f.state.assign_fellow_leader(f.context, ObjectId{77}));
  EXPECT_EQ(f.last_text(), "That person is not in the fellowship.");
  const auto lines = f.scroll.pending.size();
  EXPECT_FALSE(f.state.recruit_fellow(f.context, ObjectId{77}, 0x10));
  EXPECT_FALSE(f.state.recruit_fellow(f.context, ObjectId{77}, std::nullopt));
  EXPECT_EQ(f.scroll.pending.size(), lines);
  EXPECT_FALSE(f.state.recruit_fellow(f.context, kMe, 8));
  EXPECT_EQ(f.last_text(), "You can't recruit yourself");
  EXPECT_FALSE(f.state.recruit_fellow(f.context, ObjectId{20}, 8));
  EXPECT_EQ(f.last_text(), "That person is already in your fellowship");
  EXPECT_TRUE(f.sink.empty());
  EXPECT_TRUE(f.state.recruit_fellow(f.context, ObjectId{77}, 8));
  EXPECT_TRUE(f.state.dismiss_fellow(f.context, ObjectId{20}));
  ASSERT_EQ(f.sink.size(), 2u);
  EXPECT_EQ(std::get<protocol::FellowshipRecruit>(f.sink.requests()[0].record()).target,
            ObjectId{77});
  EXPECT_EQ(std::get<protocol::FellowshipDismiss>(f.sink.requests()[1].record()).target,
            ObjectId{20});
}

TEST(SocialFellowship, CreateSharesWithoutTheEraOptionsAndOpennessNeedsTheEra) {
  Fixture f;
  f.state.create_fellowship(f.context, "A", false, false);
  f.state.create_fellowship(f.context, "B", false, true);
  EXPECT_EQ(std::get<protocol::FellowshipCreate>(f.sink.requests()[0].record()).share_xp, 1);
  EXPECT_EQ(std::get<protocol::FellowshipCreate>(f.sink.requests()[1].record()).share_xp, 0);
  f.sink.take();
  EXPECT_EQ(f.state.toggle_openness(f.context, true), 2u);
  f.join(kMe, {30});
  EXPECT_EQ(f.state.toggle_openness(f.context, false), 2u);
  EXPECT_EQ(f.state.toggle_openness(f.context, true), 1u);
  EXPECT_EQ(f.state.toggle_openness(f.context, true), 0u);
  ASSERT_EQ(f.sink.size(), 2u);
  EXPECT_EQ(std::get<protocol::FellowshipChangeFellowOpenness>(f.sink.requests()[0].record()).open,
            1);
}

TEST(SocialFellowship, UpdatesMembersLeavingAndDisband) {
  Fixture f;
  protocol::Fellowship message;
  message.leader = ObjectId{20};
  message.open_fellow = 5;
  message.members.entries = {{ObjectId{20}, protocol::Fellow{.name = "first"}},
                             {ObjectId{20}, protocol::Fellow{.name = "second"}},
                             {kMe, protocol::Fellow{}}};
  EXPECT_EQ(f.state.recv_full_update(f.chat, message), (FellowshipUpdateResult{true, false}));
  EXPECT_EQ(f.state.fellowship->members.at(ObjectId{20}).name, "first");
  EXPECT_TRUE(f.state.fellowship->open_fellow);
  EXPECT_TRUE(f.chat.is_enabled(TalkFocus::Fellowship));
  message.leader = kMe;
  EXPECT_EQ(f.state.recv_full_update(f.chat, message), (FellowshipUpdateResult{false, true}));

  EXPECT_TRUE(f.state.recv_update_fellow(f.chat, ObjectId{40}, rules::Fellow{}));
  EXPECT_FALSE(f.state.recv_update_fellow(f.chat, ObjectId{40}, rules::Fellow{}));
  EXPECT_TRUE(f.state.is_fellow(ObjectId{40}));
  EXPECT_FALSE(f.state.recv_member_left(f.chat, kMe, ObjectId{40}, 1000));
  EXPECT_FALSE(f.state.is_fellow(ObjectId{40}));
  EXPECT_TRUE(f.state.recv_member_left(f.chat, kMe, kMe, 1001));
  EXPECT_FALSE(f.state.fellowship.has_value());
  EXPECT_FALSE(f.chat.is_enabled(TalkFocus::Fellowship));
  EXPECT_FALSE(f.state.recv_update_fellow(f.chat, ObjectId{40}, rules::Fellow{}));
}

}  // namespace
}  // namespace ostrel::client_model

#include <ostrel/client-model/chat/emotes.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model::emotes {
namespace {

assets::ChatPoseTable pose_table() {
  assets::ChatPoseTable table;
  table.poses = {{"Wave", "Wave"}, {"bow", "BowDeep"}, {"shrug", "Shrug"}, {"lost", "Missing"}};
  table.emotes = {{"wave", {"lower case never matches", "x"}},
                  {"Wave", {"You wave.", "waves %p hand."}},
                  {"BowDeep", {"", "bows deeply."}},
                  {"Shrug", {"You shrug.", ""}}};
  return table;
}

// Wave and BowDeep are motions; Shrug is not.
MotionLookup motions() {
  return [](std::string_view name) -> std::optional<std::uint32_t> {
    if (name == "Wave") {
      return 0x13000087U;
    }
    if (name == "BowDeep") {
      return 0x1300007DU;
    }
    return std::nullopt;
  };
}

TEST(ChatEmotes, WithoutATablePosesStayAndNothingComesOut) {
  auto result = public_chat("hello *wave* <bow>", nullptr, motions(), 1);
  EXPECT_TRUE(result.outcomes.empty());
  EXPECT_EQ(result.remaining, "hello *wave* <bow>");
}

TEST(ChatEmotes, KnownMotionIsTakenOutOfTheSpokenText) {
  const auto table = pose_table();
  auto result = public_chat("hi *WAVE* there", &table, motions(), 1);
  ASSERT_EQ(result.outcomes.size(), 1U);
  EXPECT_EQ(result.outcomes[0],
            (PoseOutcome{"Wave", "waves his hand.", "You wave.", true, 0x13000087U}));
  EXPECT_EQ(result.remaining, "hi  there");
}

TEST(ChatEmotes, PoseWithoutAMotionStaysInTheText) {
  const auto table = pose_table();
  auto result = public_chat("<shrug> ok", &table, motions(), 2);
  ASSERT_EQ(result.outcomes.size(), 1U);
  EXPECT_EQ(result.outcomes[0], (PoseOutcome{"Shrug", std::nullopt, "You shrug.", false, 0}));
  EXPECT_EQ(result.remaining, "<shrug> ok");
}

TEST(ChatEmotes, OnlyAPoseLeavesNoText) {
  const auto table = pose_table();
  auto result = public_chat("  <bow>  ", &table, motions(), 0);
  ASSERT_EQ(result.outcomes.size(), 1U);
  EXPECT_EQ(result.outcomes[0].own_text, std::nullopt);
  EXPECT_EQ(result.outcomes[0].broadcast_text, "bows deeply.");
  EXPECT_EQ(result.remaining, std::nullopt);
}

TEST(ChatEmotes, AngleBracketPosesAdvanceThePasses) {
  const auto table = pose_table();
  auto result = public_chat("*wave* <bow> *wave* <shrug>", &table, motions(), 1);
  std::vector<std::string> commands;
  for (const auto& outcome : result.outcomes) {
    commands.push_back(outcome.command);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"Wave", "BowDeep", "Wave", "Shrug"}));
  EXPECT_EQ(result.remaining, "<shrug>");
  // Asterisk poses without an angle-bracket pose: only the first is handled.
  auto only_stars = public_chat("*wave* and *wave*", &table, motions(), 1);
  EXPECT_EQ(only_stars.outcomes.size(), 1U);
  EXPECT_EQ(only_stars.remaining, "and *wave*");
}

TEST(ChatEmotes, PoseLookupFoldsPoseNamesButNotCommands) {
  const auto table = pose_table();
  EXPECT_EQ(inq_chat_pose_command(table, "wAvE"),
            (PoseCommand{"Wave", "You wave.", "waves %p hand."}));
  EXPECT_EQ(inq_chat_pose_command(table, "lost"), std::nullopt);
  EXPECT_EQ(inq_chat_pose_command(table, "dance"), std::nullopt);
}

TEST(ChatEmotes, PronounByGender) {
  EXPECT_EQ(substitute_pronoun("%p hat, %p%", 1), "his hat, his%");
  EXPECT_EQ(substitute_pronoun("%p hat", 2), "her hat");
  EXPECT_EQ(substitute_pronoun("%p hat %P", 0), "her hat %P");
}

}  // namespace
}  // namespace ostrel::client_model::emotes

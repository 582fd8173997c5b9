#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostrel/client-contract/failure_texts.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/world_rules.hpp>
#include <string>
#include <string_view>

namespace ostrel::client_contract {
namespace {

using primitives::TextKey;
using primitives::WorldRules;

TEST(FailureTexts, TableHolds344RowsSortedByCodeWithKnownMessageTypes) {
  const auto table = arms();
  ASSERT_EQ(table.size(), kArmCount);
  EXPECT_EQ(table.size(), 344u);
  EXPECT_EQ(table.front().code, 0x0017u);
  EXPECT_EQ(table.back().code, 0x0593u);
  EXPECT_TRUE(std::ranges::adjacent_find(table, [](const ArmRow& a, const ArmRow& b) {
                return a.code >= b.code;
              }) == table.end());
  for (const auto& row : table) {
    EXPECT_TRUE(row.ty == 0 || row.ty == 7 || row.ty == 26) << row.code;
  }
  const auto count = [&](ArmKind kind) {
    return std::ranges::count_if(table, [kind](const ArmRow& row) { return row.arm.kind == kind; });
  };
  EXPECT_EQ(count(ArmKind::Fixed), 219);
  EXPECT_EQ(count(ArmKind::Replace), 98);
  EXPECT_EQ(count(ArmKind::After), 20);
  EXPECT_EQ(count(ArmKind::Between), 1);
  EXPECT_EQ(count(ArmKind::Twice), 1);
  EXPECT_EQ(count(ArmKind::Server), 1);
  EXPECT_EQ(count(ArmKind::ReplaceOr), 1);
  EXPECT_EQ(count(ArmKind::Silent), 3);
}

TEST(FailureTexts, EveryRowIsFoundByItsCode) {
  for (const auto& row : arms()) {
    const auto found = arm_for(row.code);
    ASSERT_TRUE(found) << row.code;
    EXPECT_EQ(found->ty, row.ty);
    EXPECT_EQ(found->arm, row.arm);
  }
}

TEST(FailureTexts, CodesWithoutARowAnswerNothing) {
  for (const std::uint32_t code : {0x0u, 0x0016u, 0x0018u, 0x0025u, 0x0055u, 0x03EDu, 0x04BBu,
                                   0x04BCu, 0x04CDu, 0x0594u, 0xFFFFu, 0x10000017u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(arm_for(code)) << code;
    EXPECT_FALSE(handle_failure_event(code, "Bob")) << code;
  }
}

TEST(FailureTexts, EachArmKindRendersTheServedWording) {
  const struct {
    std::uint32_t code;
    std::string_view argument;
    std::optional<std::string> line;
  } cases[] = {
      {0x0017, "ignored", "You failed to go to non-combat mode."},
      {0x0402, "", "Your spell fizzled.\n"},
      {0x001E, "Bob", "Bob is too busy to accept gifts right now.\n"},
      {0x0413, "Bob", "Bob is already one of your followers"},
      {0x0052, "Bob", "You fail to affect Bob because Bob is not a player killer!\n"},
      // The game's own slip: "$s" is no marker and stays as it stands.
      {0x004F, "Bob", "You fail to affect Bob because $s cannot be harmed!\n"},
      {0x0518, "Bob", "This fellowship is locked; Bob cannot be recruited into the fellowship.\n"},
      {0x04F8, "Bob",
       "Bob fails to affect you because you are not the same sort of player killer as Bob!\n"},
      {0x055E, "Whatever the server says.", "Whatever the server says."},
      {0x04BF, "", "The item was not suitable for salvaging."},
      {0x04BF, "Pyreal Ingot", "The Pyreal Ingot was not suitable for salvaging."},
      {0x04B8, "Bob", std::nullopt},
      {0x04B9, "", std::nullopt},
      {0x04BA, "", std::nullopt},
      {0x0533, "spam",
       "You have been booted from your allegiance chat room. Use \"@allegiance chat on\" to "
       "rejoin. (spam).\n"},
      {0x0580, "Bob",
       "Bob is now temporarily unable to view or speak in allegiance chat. The gag will run out "
       "in 5 minutes, or Bob may be explicitly ungagged before then."},
      {0x0593, "", "Zurado characters can only use Lifestone and PK Arena recalls!\n"},
  };
  for (const auto& c : cases) {
    const auto arm = arm_for(c.code);
    ASSERT_TRUE(arm) << c.code;
    EXPECT_EQ(arm->arm.render(c.argument), c.line) << c.code;
  }
}

TEST(FailureTexts, ServerArgumentIsInsertedOnceAndNeverReread) {
  const auto arm = arm_for(0x0052);
  ASSERT_TRUE(arm);
  EXPECT_EQ(arm->arm.render("%s%s"),
            "You fail to affect %s%s because %s%s is not a player killer!\n");
  const auto salvage = arm_for(0x04BF);
  ASSERT_TRUE(salvage);
  EXPECT_EQ(salvage->arm.render("%s"), "The %s was not suitable for salvaging.");
}

TEST(FailureTexts, EventGivesANumericFailureLineForWindowZero) {
  const auto line = handle_failure_event(0x001E, "Bob");
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, (ChatMessage{.body = "Bob is too busy to accept gifts right now.\n",
                                .prefix = std::nullopt,
                                .feedback = Feedback{feedback_kind::NumericFailure{0x1E}, {}},
                                .ty = 0,
                                .window = 0}));
  EXPECT_EQ(primitives::to_form(*line),
            "ChatMessage { body: \"Bob is too busy to accept gifts right now.\\n\", prefix: None, "
            "feedback: Feedback { kind: NumericFailure(30), severity: None }, ty: 0, window: 0 }");
}

TEST(FailureTexts, FourSpellFailuresAreWarnings) {
  const struct {
    std::uint32_t code;
    std::uint8_t ty;
    std::optional<FeedbackSeverity> severity;
  } cases[] = {
      {0x0403, 26, FeedbackSeverity::Warning},
      {0x0404, 26, FeedbackSeverity::Warning},
      {0x0407, 26, FeedbackSeverity::Warning},
      {0x052A, 26, FeedbackSeverity::Warning},
      {0x0402, 7, std::nullopt},
      {0x0408, 26, std::nullopt},
      {0x0017, 26, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto line = handle_failure_event(c.code, "");
    ASSERT_TRUE(line) << c.code;
    EXPECT_EQ(line->ty, c.ty) << c.code;
    EXPECT_EQ(line->feedback.severity, c.severity) << c.code;
    EXPECT_EQ(line->feedback.kind, FeedbackKind(feedback_kind::NumericFailure{c.code}));
  }
}

TEST(FailureTexts, WorldOverridesRewordOnlyTheLighterPlayerKillerRefusals) {
  WorldRules rules;
  rules.set_text(TextKey::FailurePkLitePortal, "Only the brave may pass.");
  rules.set_text(TextKey::FailurePkLiteCommand, "Not for you, %s.");

  const auto portal = handle_failure_event_in(1267, "Bob", rules);
  ASSERT_TRUE(portal);
  EXPECT_EQ(portal->body, "Only the brave may pass.");
  EXPECT_EQ(portal->ty, 7);
  EXPECT_EQ(portal->feedback, (Feedback{feedback_kind::NumericFailure{1267}, std::nullopt}));

  // The override stands as it is: no marker is filled in.
  const auto command = handle_failure_event_in(1376, "Bob", rules);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->body, "Not for you, %s.");
  EXPECT_EQ(command->ty, 0);

  // Another code keeps its own text under the same rules.
  const auto other = handle_failure_event_in(0x04F2, "Bob", rules);
  const auto plain = handle_failure_event(0x04F2, "Bob");
  ASSERT_TRUE(other);
  EXPECT_EQ(other, plain);

  // Without an override the built-in wording is used.
  WorldRules portal_only;
  portal_only.set_text(TextKey::FailurePkLitePortal, "Only the brave may pass.");
  const auto built_in = handle_failure_event_in(1376, "", portal_only);
  ASSERT_TRUE(built_in);
  EXPECT_EQ(built_in->body, "Only Player Killer Lite characters may use this command!\n");
  const auto plain_portal = handle_failure_event(1267, "");
  ASSERT_TRUE(plain_portal);
  EXPECT_EQ(plain_portal->body, "Lite Player Killers may not interact with that portal!\n");
}

TEST(ChatMessage, ScrollTrimDropsOnlyOuterLineFeeds) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {"\n\nabc \n", "abc "},     {"\n", ""},           {"", ""},
      {" \nabc\n ", " \nabc\n "}, {"a\n\nb", "a\n\nb"}, {"\r\nabc\r\n", "\r\nabc\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(add_text_to_scroll_trim(c.text), c.trimmed);
  }
}

}  // namespace
}  // namespace ostrel::client_contract

#include <gtest/gtest.h>

#include <array>
#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_contract {
namespace {

TEST(Feedback, DisconnectTexts) {
  EXPECT_EQ(account_booted_message(std::nullopt),
            "You have been booted from Kaldrun's Call for Code of Conduct Violations.");
  EXPECT_EQ(account_booted_message(std::string()),
            "You have been booted from Kaldrun's Call for Code of Conduct Violations.");
  EXPECT_EQ(account_booted_message(std::string(" for spamming")),
            "You have been booted from Kaldrun's Call for spamming.");
  EXPECT_EQ(account_banned_message(0, " for cheating", 1000, 0, "support.example"),
            "You have been banned from Kaldrun's Call for cheating.");
  // Now is 1000, rounded up to 1020; the ban runs 60 seconds more.
  EXPECT_EQ(account_banned_message(60, "", 1000, 0, "support %s"),
            "You have been banned until Thu Jan 01 00:18:00 1970. For ban appeals, please "
            "visit support %s");
  EXPECT_EQ(account_banned_message(60, "", 960, 0, "x"),
            "You have been banned until Thu Jan 01 00:17:00 1970. For ban appeals, please "
            "visit x");
}

TEST(Feedback, SprintfFillsMarkersInOrder) {
  const std::array<std::string_view, 2> two{"a", "b"};
  EXPECT_EQ(sprintf("x%sy%sz%s", two), "xaybz%s");
  EXPECT_EQ(sprintf("no markers", two), "no markers");
  const std::array<std::string_view, 1> one{"%s"};
  EXPECT_EQ(sprintf("[%s][%s]", one), "[%s][%s]");
}

TEST(Feedback, QuestionSlotResetsOnlyForAnotherQuestion) {
  HostQuestionSlot slot;
  HostQuestion q;
  q.id = 7;
  EXPECT_TRUE(slot.offer(q));
  q.body = "changed";
  EXPECT_FALSE(slot.offer(q));
  EXPECT_EQ(slot.current->body, "changed");
  q.id = 8;
  EXPECT_TRUE(slot.offer(q));
  EXPECT_TRUE(slot.offer(std::nullopt));
  EXPECT_FALSE(slot.current.has_value());
}

TEST(Feedback, SpellBarNoticesFromInputActions) {
  EXPECT_TRUE(
      std::holds_alternative<magic_notice::NextTab>(*magic_notice_for("CombatNextSpellTab")));
  const auto slot = magic_notice_for("UseSpellSlot_12");
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(std::get<magic_notice::UseSlot>(*slot).index, 11u);
  EXPECT_FALSE(magic_notice_for("UseSpellSlot_13").has_value());
  EXPECT_FALSE(magic_notice_for("UseSpellSlot_01").has_value());
  EXPECT_FALSE(magic_notice_for("Jump").has_value());
  NoticeInbox inbox;
  inbox.emit(magic_notice::FirstSpell{});
  EXPECT_EQ(inbox.notices.size(), 1u);
}

TEST(Feedback, TextForm) {
  EXPECT_EQ(
      primitives::to_form(Feedback{feedback_kind::NumericFailure{0x1D}, FeedbackSeverity::Warning}),
      "Feedback { kind: NumericFailure(29), severity: Some(Warning) }");
  EXPECT_EQ(primitives::to_form(Feedback{feedback_kind::Ordinary{}, std::nullopt}),
            "Feedback { kind: Ordinary, severity: None }");
  DizozozHudPanels panels;
  panels.abuse_response(4);
  EXPECT_EQ(panels.abuse, 4u);
  EXPECT_FALSE(panels.spew_offer(1, "x", Feedback{}));
}

}  // namespace
}  // namespace ostrel::client_contract

#include <gtest/gtest.h>

#include <ostrel/client-contract/chat_entry.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <string>
#include <variant>

namespace ostrel::client_contract {
namespace {

TEST(ChatEntry, ActionsKeepTheirOrderAndStartAsDraft) {
  EXPECT_TRUE(std::holds_alternative<entry_action::Draft>(EntryAction{}));
  EXPECT_EQ(EntryAction(entry_action::Reply{}).index(), 4u);
  EXPECT_EQ(EntryAction(entry_action::Complete{}).index(), 7u);
  EXPECT_EQ(std::variant_size_v<EntryAction>, 8u);
}

TEST(ChatEntry, DiagnosticFormShowsEachAction) {
  const struct {
    EntryAction action;
    std::string form;
  } cases[] = {
      {entry_action::Draft{}, "Draft"},
      {entry_action::Previous{}, "Previous"},
      {entry_action::Next{}, "Next"},
      {entry_action::RecallLast{}, "RecallLast"},
      {entry_action::Reply{ReplyTarget::Monarch, "@m "},
       "Reply { target: Monarch, prefix: \"@m \" }"},
      {entry_action::ExpandAlias{}, "ExpandAlias"},
      {entry_action::StartTell{"Bob"}, "StartTell { name: \"Bob\" }"},
      {entry_action::Complete{NameSources{.me = "Al",
                                          .selected = std::nullopt,
                                          .nearby = {"Bob", "Cy"},
                                          .fellowship = {},
                                          .allegiance = {"Di"},
                                          .friends = {}},
                              true},
       "Complete { names: NameSources { me: Some(\"Al\"), selected: None, nearby: [\"Bob\", "
       "\"Cy\"], fellowship: [], allegiance: [\"Di\"], friends: [] }, back: true }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(primitives::to_form(c.action), c.form);
  }
}

TEST(ChatEntry, EqualityComparesThePayload) {
  EXPECT_EQ(EntryAction(entry_action::StartTell{"Bob"}),
            EntryAction(entry_action::StartTell{"Bob"}));
  EXPECT_NE(EntryAction(entry_action::StartTell{"Bob"}),
            EntryAction(entry_action::StartTell{"bob"}));
  EXPECT_NE(EntryAction(entry_action::Reply{ReplyTarget::Patron, ""}),
            EntryAction(entry_action::Reply{ReplyTarget::Monarch, ""}));
}

}  // namespace
}  // namespace ostrel::client_contract

#include <gtest/gtest.h>

#include "../script_client.hpp"

// The test world's login script to a client over real UDP: the whole road, and the patch
// the same whichever way it travels.

namespace ostrel::client_link {
namespace {

using namespace script_client;

TEST(TestWorldScript, SignsInListsTheCharactersPatchesEntersAsAlphaAndLogsOff) {
  ScriptRun run(options_with(), "Tester", kPassword, false);
  run.play();
  LoginScript& script = run.script();
  EXPECT_EQ(script.ending(), LoginScript::Ending::LoggedOff) << script.unfinished_reason();
  EXPECT_TRUE(script.played_to_end());
  EXPECT_EQ(script.refused_logins(), 0u);

  ASSERT_TRUE(run.app.characters);
  EXPECT_EQ(run.app.characters->account, "tester");
  std::vector<std::string> names;
  for (const auto& character : run.app.characters->characters) {
    names.push_back(character.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta"}));
  ASSERT_TRUE(run.app.world_info);
  EXPECT_FALSE(run.app.world_info->world_name.empty());

  EXPECT_TRUE(run.app.interrogated);
  EXPECT_EQ(script.answer_flags(), std::optional<std::uint32_t>(0u));
  ASSERT_TRUE(run.app.expected_ids);
  std::vector<std::uint32_t> got_ids;
  for (const auto& record : run.app.records) {
    got_ids.push_back(record.resource_id);
  }
  EXPECT_EQ(got_ids, *run.app.expected_ids);
  EXPECT_FALSE(got_ids.empty());
  EXPECT_FALSE(script.patched_by_stream());
  EXPECT_FALSE(run.app.stream_used);

  // The entry as the first character, its creation and description, then the log-off.
  EXPECT_EQ(run.app.created, testing::kAlpha);
  EXPECT_EQ(script.entered(), testing::kAlpha);
  EXPECT_TRUE(run.app.described);
  EXPECT_TRUE(run.app.logged_off);
  const auto& received = script.received_opcodes();
  for (std::uint32_t opcode : {0xF7E6u, 0xF7EAu, 0xF7C8u, 0xF657u, 0xF653u}) {
    EXPECT_TRUE(has(received, opcode)) << std::hex << opcode;
  }
  // One line of the world's log per message it sent and received, at the least.
  EXPECT_GE(run.log.size(), script.sent_opcodes().size() + received.size());
}

TEST(TestWorldScript, ThePatchThroughTheStreamIsTheSameRecordsAsThroughMessages) {
  ScriptRun messages(options_with(), "tester", kPassword, true);
  messages.play();
  ScriptRun stream(options_with([](ScriptOptions& o) { o.bulk = true; }), "tester", kPassword,
                   true);
  stream.play();
  // A stream offered to a client that asks for none: the records come as messages.
  ScriptRun declined(options_with([](ScriptOptions& o) { o.bulk = true; }), "tester", kPassword,
                     false);
  declined.play();

  for (ScriptRun* run : {&messages, &stream, &declined}) {
    EXPECT_TRUE(run->script().played_to_end()) << run->script().unfinished_reason();
    ASSERT_TRUE(run->app.expected_ids);
    EXPECT_EQ(run->app.records.size(), run->app.expected_ids->size());
  }
  EXPECT_TRUE(stream.script().patched_by_stream());
  EXPECT_TRUE(stream.app.stream_used);
  EXPECT_FALSE(has(stream.script().sent_opcodes(), protocol::DddData::OPCODE));
  EXPECT_TRUE(has(messages.script().sent_opcodes(), protocol::DddData::OPCODE));
  EXPECT_FALSE(declined.script().patched_by_stream());
  EXPECT_TRUE(has(declined.script().sent_opcodes(), protocol::DddData::OPCODE));

  const auto by_messages = digests_of(messages.app.records);
  EXPECT_EQ(by_messages.size(), messages.app.expected_ids->size());
  EXPECT_EQ(digests_of(stream.app.records), by_messages);
  EXPECT_EQ(digests_of(declined.app.records), by_messages);
  EXPECT_EQ(stream.app.records.size(), messages.app.records.size());
  for (std::size_t i = 0; i < std::min(stream.app.records.size(), messages.app.records.size());
       ++i) {
    EXPECT_EQ(stream.app.records[i], messages.app.records[i]) << i;
  }
}

}  // namespace
}  // namespace ostrel::client_link

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/client-link/testing/world_options.hpp>

#include "script_client.hpp"

// The test world's variants and its command line: a login it refuses, a network error
// instead of the connection, a character error instead of the entry, an account without
// characters; options refused with a sentence that names them.

namespace ostrel::client_link {
namespace {

using namespace script_client;
using testing::WorldOptions;

TEST(TestWorldScript, RefusesAWrongPasswordOrAccountAsTheServedGameDoes) {
  struct Case {
    const char* account;
    const char* password;
  };
  for (const Case& c :
       {Case{"tester", "not the password"}, Case{"stranger", kPassword}, Case{"tester", ""}}) {
    SCOPED_TRACE(std::string(c.account) + " / " + c.password);
    ScriptRun run(options_with(), c.account, c.password, false);
    run.play();
    EXPECT_EQ(run.script().ending(), LoginScript::Ending::LoginRefused);
    EXPECT_FALSE(run.script().played_to_end());
    EXPECT_EQ(run.script().refused_logins(), 1u);
    EXPECT_EQ(run.link().client.status(),
              LinkStatus::failed(NetErrorCode::AccountAuthenticationFailed));
    EXPECT_FALSE(run.app.characters);
    // The refusal's log line says why without showing what was sent.
    for (const std::string& line : run.log) {
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
  }
}

TEST(TestWorldScript, NetworkErrorTwelveEndsTheSignInAsASecondLogon) {
  ScriptRun run(options_with([](ScriptOptions& o) { o.net_error = NetErrorCode::SecondLogon; }),
                "tester", kPassword, false);
  run.play();
  EXPECT_EQ(run.script().ending(), LoginScript::Ending::NetErrorSent);
  EXPECT_TRUE(run.script().played_to_end());
  EXPECT_EQ(run.link().client.status(), LinkStatus::failed(NetErrorCode::SecondLogon));
  EXPECT_EQ(static_cast<int>(NetErrorCode::SecondLogon), 12);
  EXPECT_FALSE(run.app.interrogated);
}

TEST(TestWorldScript, ACharacterErrorAnswersTheEntry) {
  ScriptRun run(options_with([](ScriptOptions& o) { o.char_error = 7; }), "tester", kPassword,
                false);
  run.play();
  EXPECT_EQ(run.app.character_errors, (std::vector<std::uint32_t>{7}));
  EXPECT_FALSE(run.app.created);
  EXPECT_FALSE(run.script().entered());
  EXPECT_TRUE(run.script().played_to_end()) << run.script().unfinished_reason();
}

TEST(TestWorldScript, AnAccountWithoutCharactersIsListedEmptyAndTheClientLeaves) {
  ScriptRun run(options_with([](ScriptOptions& o) { o.no_characters = true; }), "tester", kPassword,
                false);
  run.play();
  ASSERT_TRUE(run.app.characters);
  EXPECT_TRUE(run.app.characters->characters.empty());
  EXPECT_EQ(run.app.characters->account, "tester");
  EXPECT_FALSE(run.app.entered);
  EXPECT_TRUE(run.script().played_to_end()) << run.script().unfinished_reason();
}

TEST(TestWorldScript, AClientThatLeavesEarlyIsNotAScriptPlayedToItsEnd) {
  ScriptRun run(options_with(), "tester", kPassword, false);
  // The client says goodbye as soon as it is connected: before the patch has ended.
  for (int i = 0; i < kTurns && run.script().stage() != LoginScript::Stage::Done; ++i) {
    run.turn();
    if (run.app.interrogated && !run.app.goodbye_sent) {
      run.app.goodbye_sent = true;
      run.link().log_off_server();
    }
  }
  EXPECT_EQ(run.script().ending(), LoginScript::Ending::ClientLeft);
  EXPECT_FALSE(run.script().played_to_end());
  EXPECT_NE(run.script().unfinished_reason().find("left"), std::string::npos)
      << run.script().unfinished_reason();
}

TEST(TestWorldScript, AClientThatNeverEndsThePatchGetsItsCharactersTenSecondsLater) {
  ScriptRun run(options_with(), "tester", kPassword, false);
  run.app.ends_patch = false;
  for (int i = 0; i < kTurns && !run.app.expected_ids; ++i) {
    run.turn();
  }
  ASSERT_TRUE(run.app.expected_ids);
  const double begun = run.now();
  // Short of ten seconds the world still waits for the client's end of the patch.
  while (run.now() < begun + 9.5) {
    run.turn();
  }
  EXPECT_EQ(run.script().stage(), LoginScript::Stage::AwaitPatchEnd);
  EXPECT_FALSE(run.app.characters);
  run.play();
  ASSERT_TRUE(run.app.characters);
  EXPECT_EQ(run.app.characters->characters.size(), 2u);
  EXPECT_FALSE(run.app.patch_ended_sent);
  EXPECT_TRUE(run.script().played_to_end()) << run.script().unfinished_reason();
  EXPECT_NE(std::ranges::find(run.log, "the client did not end the patch; the script goes on"),
            run.log.end());
}

std::expected<WorldOptions, std::string> parse(std::vector<std::string_view> args) {
  return testing::parse_world_options(args);
}

TEST(TestWorldOptions, RefusesWhatItCannotPlayWithASentenceNamingTheOption) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {{"--password", "p", "--bogus"}, "\"--bogus\" is no option of the test world"},
      {{}, "--password is needed: the world checks the password it is sent"},
      {{"--bulk"}, "--password is needed: the world checks the password it is sent"},
      {{"--password"}, "--password needs a value"},
      {{"--password", "p", "--net-error"}, "--net-error needs a value"},
      {{"--password", "p", "--net-error", "21"},
       "--net-error takes a network error code from 1 to 20, not \"21\""},
      {{"--password", "p", "--net-error", "0"},
       "--net-error takes a network error code from 1 to 20, not \"0\""},
      {{"--password", "p", "--net-error", "12x"},
       "--net-error takes a network error code from 1 to 20, not \"12x\""},
      {{"--password", "p", "--char-error", "0"},
       "--char-error takes a character error code above 0, not \"0\""},
      {{"--password", "p", "--char-error", "-3"},
       "--char-error takes a character error code above 0, not \"-3\""},
      {{"--password", "p", "--port", "65535"},
       "--port takes a port from 0 to 65534, not \"65535\""},
      {{"--password", "p", "--write-data", ""}, "--write-data needs a folder, not an empty text"},
      {{"--password", "p", "--then"}, "--then needs the program to start"},
      {{"--no-serve"}, "--no-serve needs --write-data: there is nothing else to do"},
      {{"--write-data", "w", "--no-serve", "--then", "x"},
       "--no-serve and --then cannot be combined: --then needs the world"},
      {{"--password", "p", "--net-error", "12", "--no-characters"},
       "--net-error ends the sign-in before the characters; it cannot be combined with "
       "--char-error or --no-characters"},
      {{"--password", "p", "--char-error", "7", "--no-characters"},
       "--char-error answers an entry, which an account without characters never makes"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.args);
    ASSERT_FALSE(parsed) << c.error;
    EXPECT_EQ(parsed.error(), c.error);
  }
}

TEST(TestWorldOptions, ReadsTheVariantsAndLeavesWhatFollowsThenToTheProgram) {
  auto parsed = parse({"--password", "secret", "--bulk", "--net-error", "12", "--port", "4000",
                       "--write-data", "folder", "--then", "client", "--bulk", "-p", "{port}"});
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->script.password, "secret");
  EXPECT_EQ(parsed->script.account, "tester");
  EXPECT_TRUE(parsed->script.bulk);
  EXPECT_EQ(parsed->script.net_error, NetErrorCode::SecondLogon);
  EXPECT_EQ(parsed->port, 4000);
  EXPECT_EQ(parsed->write_data, std::filesystem::path("folder"));
  EXPECT_EQ(parsed->then, (std::vector<std::string>{"client", "--bulk", "-p", "{port}"}));

  auto variants = parse({"--password", "", "--char-error", "7"});
  ASSERT_TRUE(variants) << variants.error();
  EXPECT_EQ(variants->script.password, "");
  EXPECT_EQ(variants->script.char_error, 7u);
  EXPECT_FALSE(variants->script.bulk);
  EXPECT_TRUE(variants->then.empty());

  auto only_data = parse({"--write-data", "w", "--no-serve"});
  ASSERT_TRUE(only_data) << only_data.error();
  EXPECT_TRUE(only_data->no_serve);
}

TEST(TestWorldOptions, ThePortAndTheDataFolderAreWrittenIntoEveryArgument) {
  const std::vector<std::string> args = {"ostrel",          "-p",           "{port}",
                                         "--dat-dir={dat}", "{port}{port}", "{dat"};
  EXPECT_EQ(
      testing::substitute(args, 4711, std::filesystem::path("/tmp/w")),
      (std::vector<std::string>{"ostrel", "-p", "4711", "--dat-dir=/tmp/w", "47114711", "{dat"}));
  // Without a written folder "{dat}" stays as it was given.
  EXPECT_EQ(testing::substitute({"{dat}", "{port}"}, 9, std::nullopt),
            (std::vector<std::string>{"{dat}", "9"}));
}

}  // namespace
}  // namespace ostrel::client_link

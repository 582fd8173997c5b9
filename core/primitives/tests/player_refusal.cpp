#include <ostrel/primitives/player_refusal.hpp>

#include <gtest/gtest.h>

#include <string>

namespace ostrel::primitives {
namespace {

TEST(PlayerRefusal, AnErrorLineIsMadeFromItsTextAlone) {
  const PlayerRefusal line(std::string("You cannot do that."));
  EXPECT_EQ(line.text, "You cannot do that.");
  EXPECT_EQ(line.chat_type, kRefusalChatType);
  const PlayerRefusal other(std::string("You cannot do that."), 7);
  EXPECT_EQ(other.chat_type, 7u);
}

TEST(PlayerRefusal, EqualityWeighsTheChatTypeButATextComparisonDoesNot) {
  const PlayerRefusal error_line(std::string("Not here."));
  const PlayerRefusal system_line(std::string("Not here."), 5);
  EXPECT_NE(error_line, system_line);
  EXPECT_EQ(error_line, PlayerRefusal(std::string("Not here."), kRefusalChatType));
  EXPECT_EQ(system_line, "Not here.");
  EXPECT_EQ(system_line, std::string("Not here."));
  EXPECT_NE(system_line, "Not there.");
}

TEST(PlayerRefusal, APermissionIsEitherAllowedOrCarriesTheRefusal) {
  const Permission allowed;
  EXPECT_TRUE(allowed.has_value());
  const Permission refused = std::unexpected(PlayerRefusal(std::string("Too heavy."), 26));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "Too heavy.");
  EXPECT_EQ(refused, std::unexpected(std::string("Too heavy.")));
  EXPECT_NE(refused, allowed);
}

}  // namespace
}  // namespace ostrel::primitives

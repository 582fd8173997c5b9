// A client of the test world for the tests of the program's driver mode: started by
// `ostrel-test-world --then` with the port it bound, it signs in, answers the interrogation,
// takes the patch, enters as the first character and logs off, and passes only when each
// step came. Its own options follow the test framework's:
//   --port N  --password TEXT  [--stream]  [--net-error N]

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "script_client.hpp"

namespace ostrel::client_link {
namespace {

using namespace script_client;

struct Given {
  std::uint16_t port = 0;
  std::string password;
  bool stream = false;
  std::optional<int> net_error;
};

Given given;

// Frames at most, each waiting up to 20 ms for a datagram: a minute at the very most.
constexpr int kFrames = 3000;
constexpr int kFrameWaitMs = 20;

TEST(TestWorldClient, SignsInToTheWorldItWasGiven) {
  ASSERT_NE(given.port, 0) << "no --port was given";
  ScriptClient client(given.port, std::string(testing::kScriptAccount), given.password,
                      given.stream);
  double now = 0.0;
  for (int i = 0; i < kFrames && !client.done(); ++i) {
    client.wait_for_arrival(kFrameWaitMs);
    now += 0.02;
    client.frame(now);
  }
  if (given.net_error) {
    EXPECT_EQ(client.link().client.status(),
              LinkStatus::failed(static_cast<NetErrorCode>(*given.net_error)));
    EXPECT_FALSE(client.app.characters);
    return;
  }
  ASSERT_TRUE(client.app.characters);
  std::vector<std::string> names;
  for (const auto& character : client.app.characters->characters) {
    names.push_back(character.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta"}));
  ASSERT_TRUE(client.app.expected_ids);
  EXPECT_FALSE(client.app.expected_ids->empty());
  EXPECT_EQ(client.app.records.size(), client.app.expected_ids->size());
  EXPECT_EQ(client.app.stream_used, given.stream);
  EXPECT_EQ(client.app.created, testing::kAlpha);
  EXPECT_TRUE(client.app.described);
  EXPECT_TRUE(client.app.logged_off);
  EXPECT_TRUE(client.app.goodbye_sent);
}

std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace
}  // namespace ostrel::client_link

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  using ostrel::client_link::given;
  using ostrel::client_link::number;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--stream") {
      given.stream = true;
    } else if (arg == "--port" && has_value) {
      const auto port = number(argv[++i]);
      if (!port || *port <= 0 || *port > 0xFFFF) {
        fmt::print(stderr, "--port takes a port, not \"{}\"\n", argv[i]);
        return 2;
      }
      given.port = static_cast<std::uint16_t>(*port);
    } else if (arg == "--password" && has_value) {
      given.password = argv[++i];
    } else if (arg == "--net-error" && has_value) {
      given.net_error = number(argv[++i]);
      if (!given.net_error) {
        fmt::print(stderr, "--net-error takes a number, not \"{}\"\n", argv[i]);
        return 2;
      }
    } else {
      fmt::print(stderr, "\"{}\" is no option of the test world's client\n", arg);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}

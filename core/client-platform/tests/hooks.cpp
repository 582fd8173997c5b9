#include <ostrel/client-platform/clock.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "manual_time.hpp"

namespace ostrel::client_platform {
namespace {

using namespace std::chrono_literals;
using testing::ManualTime;

// The hooks are written once per process, so their whole life is one test: the neutral
// answers first, then the first installation of each, then the ignored second ones.
TEST(HostHooks, AnswerNeutrallyUntilInstalledAndKeepTheFirstInstallation) {
  // 2024-01-07 23:30:00 UTC.
  ManualTime time;
  time.epoch = 1'704'670'200s;
  const SystemClock clock(time);

  EXPECT_EQ(local_utc_offset_secs(1'704'670'200), 0);
  EXPECT_EQ(clock.utc_offset_secs(1'704'670'200), 0);
  EXPECT_FALSE(caret_blink_secs());
  EXPECT_EQ(local_date(time), (LocalDate{2024, 1, 7}));
  // No launcher: nothing is opened and nothing else happens.
  EXPECT_EQ(open_in_browser("https://example.org"), (BrowserOpening{false, 0}));

  // An empty function installs nothing.
  EXPECT_FALSE(install_local_utc_offset({}));
  EXPECT_EQ(local_utc_offset_secs(0), 0);

  // The hooks outlive the test, so what they record does too.
  static std::vector<std::int64_t> asked_at;
  EXPECT_TRUE(install_local_utc_offset([](std::int64_t at) {
    asked_at.push_back(at);
    return 3600;
  }));
  EXPECT_FALSE(install_local_utc_offset([](std::int64_t) { return -7200; }));
  EXPECT_EQ(local_utc_offset_secs(1'704'670'200), 3600);
  EXPECT_EQ(clock.utc_offset_secs(5), 3600);
  // An hour east of UTC it is already the next day.
  EXPECT_EQ(local_date(time), (LocalDate{2024, 1, 8}));
  EXPECT_EQ(asked_at.back(), 1'704'670'200);
  time.epoch.reset();
  EXPECT_FALSE(local_date(time));

  EXPECT_TRUE(install_caret_blink([] { return 0.53; }));
  EXPECT_FALSE(install_caret_blink([] { return 1.0; }));
  EXPECT_EQ(caret_blink_secs(), 0.53);

  static std::vector<std::string> launched;
  static std::uint32_t code = 42;
  EXPECT_TRUE(install_uri_launcher([](std::string_view link) {
    launched.emplace_back(link);
    return code;
  }));
  EXPECT_FALSE(install_uri_launcher([](std::string_view) { return 99u; }));
  EXPECT_EQ(open_in_browser("https://example.org/a"), (BrowserOpening{true, 42}));
  code = 2;
  EXPECT_EQ(open_in_browser("https://example.org/b"), (BrowserOpening{false, 2}));
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org/a", "https://example.org/b"}));

  // An armed answer stands in for the installed launcher.
  {
    const ArmedShellAnswer armed(40);
    EXPECT_EQ(open_in_browser("https://example.org/c"), (BrowserOpening{true, 40}));
  }
  EXPECT_EQ(launched.size(), 2u);
}

}  // namespace
}  // namespace ostrel::client_platform

#include "app_fixture.hpp"

#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/client-link/testing/test_world.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/transport/socket.hpp>

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The login handling of delivered events: the disconnected screen's first text, the ban's
// end, the link's errors, the stay in the world, the log-off and the automatic entry.

namespace ostrel::client_runtime {
namespace {

using client_link::testing::TestWorld;
using client_net::SessionEvent;
using client_net::SessionState;
using primitives::LocalTime;
using testing::RecordingShell;
using testing::Seams;
using testing::test_config;

namespace ev = client_net::event;
namespace disconnect = client_contract::disconnect;

constexpr int kArrivalMs = 2000;

std::size_t lines_equal(const primitives::log::Capture& capture, std::string_view text) {
  const auto texts = capture.texts(log_targets::kApp);
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

SessionEvent disconnected(client_net::DisconnectReason::Kind kind) {
  return ev::StateChanged{SessionState::disconnected(client_net::DisconnectReason::of(kind))};
}

TEST(Logon, TheDisconnectedScreenKeepsTheFirstTextOfASession) {
  using Kind = client_net::DisconnectReason::Kind;
  Seams seams;
  auto app = seams.bring_up();
  RecordingShell shell(seams.journal);
  primitives::log::Capture capture;
  app->process_logon_event_queue(
      shell, {ev::AccountBooted{std::string("cheating")}, disconnected(Kind::ServerDied)});
  const std::string booted = client_contract::account_booted_message(std::string("cheating"));
  EXPECT_EQ(app->session.pregame.disconnect_text, std::optional<std::string>{booted});
  EXPECT_EQ(app->session.pregame.disconnect_notice,
            std::optional<client_contract::DisconnectNotice>{
                disconnect::Booted{std::string("cheating")}});
  EXPECT_EQ(lines_equal(capture, "the disconnected screen, showing " + booted), 1U);

  // A later call of the same session changes nothing either.
  app->process_logon_event_queue(shell, {disconnected(Kind::ServerDied)});
  EXPECT_EQ(app->session.pregame.disconnect_text, std::optional<std::string>{booted});

  Seams other_seams;
  auto other = other_seams.bring_up();
  other->process_logon_event_queue(
      shell, {disconnected(Kind::ServerDied), ev::AccountBooted{std::string("cheating")}});
  EXPECT_EQ(other->session.pregame.disconnect_text,
            std::optional<std::string>{"ID_NetErr_ConnectionLost"});
  EXPECT_EQ(other->session.pregame.disconnect_notice,
            std::optional<client_contract::DisconnectNotice>{disconnect::ServerDied{}});
}

TEST(Logon, EachCharacterErrorCodeShowsItsKeyAndTheOthersNone) {
  const std::vector<std::pair<std::uint32_t, std::optional<std::string>>> expected{
      {0, std::nullopt},
      {1, "ID_CHAR_ERROR_LOGON"},
      {2, std::nullopt},
      {3, "ID_CHAR_ERROR_ACCOUNT_LOGON"},
      {4, "ID_CHAR_ERROR_SERVER_CRASH"},
      {5, "ID_CHAR_ERROR_LOGOFF"},
      {6, "ID_CHAR_ERROR_DELETE"},
      {7, std::nullopt},
      {8, "ID_CHAR_ERROR_SERVER_CRASH"},
      {9, "ID_CHAR_ERROR_ACCOUNT_INVALID"},
      {10, "ID_CHAR_ERROR_ACCOUNT_DOESNT_EXIST"},
      {11, "ID_CHAR_ERROR_ENTER_GAME_GENERIC"},
      {12, "ID_CHAR_ERROR_ENTER_GAME_STRESS_ACCOUNT"},
      {13, "ID_CHAR_ERROR_ENTER_GAME_CHARACTER_IN_WORLD"},
      {14, "ID_CHAR_ERROR_ENTER_GAME_PLAYER_ACCOUNT_MISSING"},
      {15, "ID_CHAR_ERROR_ENTER_GAME_CHARACTER_NOT_OWNED"},
      {16, "ID_CHAR_ERROR_ENTER_GAME_CHARACTER_IN_WORLD_SERVER"},
      {17, "ID_CHAR_ERROR_ENTER_GAME_OLD_CHARACTER"},
      {18, "ID_CHAR_ERROR_ENTER_GAME_CORRUPT_CHARACTER"},
      {19, "ID_CHAR_ERROR_ENTER_GAME_START_SERVER_DOWN"},
      {20, "ID_CHAR_ERROR_ENTER_GAME_COULDNT_PLACE_CHARACTER"},
      {21, "ID_CHAR_ERROR_LOGON_SERVER_FULL"},
      {22, std::nullopt},
      {23, "ID_CHAR_ERROR_ENTER_GAME_CHARACTER_LOCKED"},
      {24, "ID_CHAR_ERROR_SUBSCRIPTION_EXPIRED"},
      {25, std::nullopt},
      {0xFFFFFFFF, std::nullopt},
  };
  Seams seams;
  auto app = seams.bring_up();
  RecordingShell shell(seams.journal);
  for (const auto& [code, key] : expected) {
    SCOPED_TRACE(code);
    app->session.pregame.disconnect_text.reset();
    app->session.pregame.disconnect_notice.reset();
    app->process_logon_event_queue(shell, {ev::CharacterError{code}});
    EXPECT_EQ(app->session.pregame.disconnect_text, key);
    if (key) {
      EXPECT_EQ(app->session.pregame.disconnect_notice,
                std::optional<client_contract::DisconnectNotice>{disconnect::CharacterError{code}});
    } else {
      EXPECT_FALSE(app->session.pregame.disconnect_notice.has_value());
    }
  }
}

// A clock at a fixed Unix time whose local offset from UTC changes at `change`.
class SeasonClock final : public client_platform::Clock {
 public:
  SeasonClock(std::uint64_t now, std::int64_t change) : now_(now), change_(change) {}
  double monotonic_secs() const override { return 0.0; }
  std::uint32_t tick_ms() const override { return 0; }
  std::optional<std::chrono::nanoseconds> unix_time() const override {
    return std::chrono::seconds(now_);
  }
  std::optional<double> fixed_step() const override { return std::nullopt; }
  std::uint64_t unix_secs() const override { return now_; }
  std::int32_t utc_offset_secs(std::int64_t at) const override {
    return at >= change_ ? kSummer : kWinter;
  }

  static constexpr std::int32_t kWinter = 3600;
  static constexpr std::int32_t kSummer = 7200;

 private:
  std::uint64_t now_;
  std::int64_t change_;
};

TEST(Logon, ABanEndingInAnotherSeasonIsShownWithTheOffsetAtItsEnd) {
  // Ten seconds past a minute; the end counts from the next whole minute.
  constexpr std::int64_t kNow = 1'000'000'030;
  constexpr std::int64_t kNextMinute = kNow - kNow % 60 + 60;
  constexpr std::int32_t kExpiry = 3600;
  // The clocks change exactly at the ban's end: a reading at the unrounded time, or at now,
  // gives the other offset.
  Seams seams;
  auto app = seams.bring_up();
  app->platform.clock = std::make_unique<SeasonClock>(kNow, kNextMinute + kExpiry);
  RecordingShell shell(seams.journal);
  app->process_logon_event_queue(
      shell, {ev::AccountBanned{protocol::LoginAccountBanned{kExpiry, "spamming"}}});

  const std::string at_end =
      client_contract::account_banned_message(kExpiry, "spamming", kNow, SeasonClock::kSummer, "");
  const std::string at_now =
      client_contract::account_banned_message(kExpiry, "spamming", kNow, SeasonClock::kWinter, "");
  ASSERT_NE(at_end, at_now);
  EXPECT_EQ(app->session.pregame.disconnect_text, std::optional<std::string>{at_end});
  const client_contract::DisconnectNotice banned = disconnect::Banned{kExpiry, "spamming"};
  EXPECT_EQ(app->session.pregame.disconnect_notice, std::optional{banned});
}

// Waits (bounded) until a datagram waits on the link's socket.
bool readable(const client_link::NetLink& link) {
  const auto* socket = dynamic_cast<const transport::NetSocket*>(link.socket.get());
  if (socket == nullptr) {
    return false;
  }
  pollfd fd{socket->native_handle(), POLLIN, 0};
  return ::poll(&fd, 1, kArrivalMs) == 1;
}

void link_frame(client_link::NetLink& link, double now) {
  link.receive_use_time(client_link::LocalTime{now}, client_link::ServerTime{now},
                        [now] { return client_link::LocalTime{now}; });
  link.packet_controller_use_time(client_link::LocalTime{now});
}

// An App whose link has sent its login to the world, scripted to enter the world.
std::unique_ptr<App> logging_in(Seams& seams, TestWorld& world, double linger = 0.0,
                                std::string user = {}) {
  client_config::Config config = test_config();
  config.account = "tester";
  config.account_key = "tester";
  config.host = "127.0.0.1";
  config.port = world.address().port;
  config.enter_world = true;
  config.linger = linger;
  config.user = std::move(user);
  auto app = seams.bring_up(config);
  if (!app || !app->session.link) {
    ADD_FAILURE() << "no link";
    return nullptr;
  }
  link_frame(*app->session.link, 0.0);
  auto login = world.wait_for_login(LocalTime{0.0}, kArrivalMs);
  EXPECT_TRUE(login) << (login ? "" : login.error());
  return app;
}

SessionEvent character_list(std::vector<std::string> names) {
  protocol::LoginCharacterSet set;
  set.account = "tester";
  std::uint32_t id = 0x50000001;
  for (auto& name : names) {
    set.characters.push_back(protocol::CharacterIdentity{primitives::ObjectId{id++}, name, 0});
  }
  return ev::CharacterSet{primitives::Boxed<protocol::LoginCharacterSet>(std::move(set))};
}

TEST(Logon, ALinkErrorDropsTheRestOfTheCallAndIsLoggedOncePerCode) {
  auto opened = TestWorld::open();
  ASSERT_TRUE(opened) << opened.error();
  TestWorld world = std::move(*opened);
  Seams seams;
  auto app = logging_in(seams, world);
  ASSERT_TRUE(app);
  ASSERT_TRUE(world.send_login_error(transport::NetErrorCode::SecondLogon));
  ASSERT_TRUE(readable(*app->session.link));
  link_frame(*app->session.link, 0.1);
  ASSERT_EQ(app->session.link->client.status(),
            client_link::LinkStatus::failed(transport::NetErrorCode::SecondLogon));

  RecordingShell shell(seams.journal);
  primitives::log::Capture capture;
  app->process_logon_event_queue(shell, {character_list({"Alpha"})});
  app->process_logon_event_queue(shell, {character_list({"Alpha"})});
  EXPECT_EQ(lines_equal(capture, "net error ID_ConnectionError_SecondLogon"), 1U);
  EXPECT_FALSE(app->session.pregame.character_set_received);
  EXPECT_EQ(app->session.login_progress, 3U);
  EXPECT_EQ(lines_equal(capture, "link Failed(SecondLogon)"), 1U);
}

TEST(Logon, ALingerOfZeroLogsOffAtPlayableAndTheRunEndsAtTheLogOff) {
  auto opened = TestWorld::open();
  ASSERT_TRUE(opened) << opened.error();
  TestWorld world = std::move(*opened);
  Seams seams;
  auto app = logging_in(seams, world);
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  primitives::log::Capture capture;
  app->session.login_progress = 1;
  app->process_logon_event_queue(
      shell, {ev::StateChanged{SessionState::of(SessionState::Kind::Playable)}});
  EXPECT_EQ(app->session.login_progress, 2U);
  EXPECT_EQ(lines_equal(capture, "logging off"), 1U);
  EXPECT_EQ(lines_equal(capture, "session Playable"), 0U);
  app->process_logon_event_queue(shell, {ev::LoggedOff{}});
  EXPECT_EQ(app->session.login_progress, 3U);
  EXPECT_EQ(lines_equal(capture, "logged off"), 1U);
}

TEST(Logon, ALingerKeepsThePlayerInTheWorldForItsSecondsOfTheFrameClock) {
  auto opened = TestWorld::open();
  ASSERT_TRUE(opened) << opened.error();
  TestWorld world = std::move(*opened);
  Seams seams;
  auto app = logging_in(seams, world, 1.5);
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  primitives::log::Capture capture;
  app->session.login_progress = 1;
  app->frame.timer.time.value = 10.0;
  app->process_logon_event_queue(
      shell, {ev::StateChanged{SessionState::of(SessionState::Kind::Playable)}});
  EXPECT_EQ(lines_equal(capture, "in world; staying 1.5 s"), 1U);
  EXPECT_EQ(app->session.in_world_since, std::optional<double>{10.0});
  app->frame.timer.time.value = 11.25;
  app->process_logon_event_queue(shell, {});
  EXPECT_EQ(app->session.login_progress, 1U);
  app->frame.timer.time.value = 11.5;
  app->process_logon_event_queue(shell, {});
  EXPECT_EQ(app->session.login_progress, 2U);
  EXPECT_EQ(lines_equal(capture, "logging off"), 1U);
}

struct EntryCase {
  const char* name;
  std::string user;
  std::vector<std::string> characters;
  std::optional<std::string> entered;
};

TEST(Logon, TheAutomaticEntryTakesTheConfiguredCharacterOrTheFirst) {
  const std::vector<EntryCase> cases{
      {"no name: the first", "", {"Alpha", "beta"}, "Alpha"},
      {"a name in another case", "BETA", {"Alpha", "beta"}, "beta"},
      {"a name no character has", "gamma", {"Alpha", "beta"}, std::nullopt},
      {"an empty list", "", {}, std::nullopt},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = TestWorld::open();
    ASSERT_TRUE(opened) << opened.error();
    TestWorld world = std::move(*opened);
    Seams seams;
    auto app = logging_in(seams, world, 0.0, c.user);
    ASSERT_TRUE(app);
    RecordingShell shell(seams.journal);
    primitives::log::Capture capture;
    // Before the data exchange ends nothing is entered.
    app->process_logon_event_queue(shell, {character_list(c.characters)});
    EXPECT_EQ(app->session.login_progress, 0U);
    app->session.data_exchange_finished = true;
    app->process_logon_event_queue(shell, {});
    EXPECT_EQ(app->session.pregame.entering_character, c.entered);
    if (c.entered) {
      EXPECT_EQ(app->session.login_progress, 1U);
      EXPECT_EQ(lines_equal(capture, "entering the world as \"" + *c.entered + "\""), 1U);
    } else {
      EXPECT_EQ(app->session.login_progress, 3U);
      EXPECT_EQ(lines_equal(capture, "the account has no characters"), 1U);
    }
  }
}

TEST(Logon, TheCharacterListIsLoggedWithItsAccountAndNames) {
  Seams seams;
  auto opened = TestWorld::open();
  ASSERT_TRUE(opened) << opened.error();
  TestWorld world = std::move(*opened);
  auto app = logging_in(seams, world);
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  primitives::log::Capture capture;
  app->process_logon_event_queue(shell, {character_list({"Alpha", "beta"})});
  EXPECT_EQ(lines_equal(capture, "account \"tester\", 2 character(s): Alpha, beta"), 1U);
  EXPECT_TRUE(app->session.pregame.character_set_received);
  EXPECT_EQ(app->session.pregame.character_set_generation, 1U);
}

}  // namespace
}  // namespace ostrel::client_runtime

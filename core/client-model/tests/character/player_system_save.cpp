#include <ostrel/client-model/character/player_system.hpp>

#include <gtest/gtest.h>

#include <ostrel/client-model/objects/request.hpp>

namespace ostrel::client_model {
namespace {

ServerTime at(double t) {
  return ServerTime{t};
}

PlayerSystem with_module() {
  protocol::PlayerModule module;
  module.options = Options{}.options;
  PlayerSystem p;
  p.apply_player_module(module);
  return p;
}

const protocol::PlayerModule* sent_module(const RecordingRequests& requests, std::size_t i) {
  const auto* event = requests.requests().at(i).get<protocol::CharacterCharacterOptionsEvent>();
  return event ? &event->module : nullptr;
}

TEST(PlayerOptions, DeferredChangeIsSavedAfterTheDelay) {
  PlayerSystem p = with_module();
  RecordingRequests requests;
  p.set_option(8, false, at(100));
  p.set_option(9, true, at(200));  // the first change of the run sets the time
  EXPECT_EQ(p.dirty_since, at(100));
  EXPECT_FALSE(p.use_time_save(requests, at(580)));
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(p.use_time_save(requests, at(580.5)));
  ASSERT_EQ(requests.size(), 1U);
  const protocol::PlayerModule* sent = sent_module(requests, 0);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->options & 0x100U, 0U);
  EXPECT_NE(sent->options & 0x200U, 0U);
  EXPECT_FALSE(p.dirty_since.has_value());
  EXPECT_FALSE(p.use_time_save(requests, at(2000)));
}

TEST(PlayerOptions, SaveAtLogOffSendsOnlyWhenDirtyOrForced) {
  RecordingRequests requests;
  PlayerSystem none;
  none.set_option(8, false, at(1));
  EXPECT_FALSE(none.save_to_server(requests, true));  // no module held
  PlayerSystem p = with_module();
  EXPECT_FALSE(p.save_to_server(requests, false));
  EXPECT_TRUE(p.save_to_server(requests, true));
  p.set_option(8, false, at(1));
  EXPECT_TRUE(p.save_to_server(requests, false));
  EXPECT_FALSE(p.dirty_since.has_value());
  EXPECT_EQ(requests.size(), 2U);
}

}  // namespace
}  // namespace ostrel::client_model

#include <gtest/gtest.h>

#include <ostrel/client-contract/teleport_anim.hpp>

namespace ostrel::client_contract {
namespace {

using E = TeleportEffect;
using S = TeleportAnimState;
using primitives::ServerTime;

TEST(TeleportAnim, ATeleportFadesThroughTheTunnelAndBack) {
  auto anim = TeleportAnim::make(7);
  EXPECT_TRUE(anim.world_drawn);
  anim.use_time({.view_distance = 200.0F, .begin = true}, ServerTime{10.0});
  EXPECT_EQ(anim.state, S::WorldFadeOut);
  EXPECT_EQ(anim.take_effects(), (std::vector<E>{E::FadeOutBegun, E::BeginTaken}));
  EXPECT_TRUE(anim.fog_override);
  EXPECT_EQ(anim.fog_distance, 200.0F);
  anim.use_time({.view_distance = 50.0F, .in_portal_space = true}, ServerTime{10.5});
  EXPECT_LT(anim.fog_distance, 200.0F);
  anim.use_time({.in_portal_space = true}, ServerTime{11.0});
  EXPECT_EQ(anim.state, S::TunnelFadeIn);
  anim.use_time({.in_portal_space = true}, ServerTime{11.1});
  auto effects = anim.take_effects();
  EXPECT_EQ(effects.front(), E::TunnelShown);
  EXPECT_EQ(effects.back(), E::TunnelTurn);
  EXPECT_FALSE(anim.world_drawn);
  anim.use_time({.in_portal_space = true}, ServerTime{12.2});
  EXPECT_EQ(anim.state, S::Tunnel);
  // Leaving portal space: the tunnel runs on for at least two seconds, at most five.
  anim.use_time({.tunnel_frame = 1, .in_portal_space = false}, ServerTime{20.0});
  EXPECT_EQ(anim.state, S::TunnelContinue);
  EXPECT_FALSE(anim.fog_override);
  anim.use_time({.tunnel_frame = 1}, ServerTime{21.0});
  EXPECT_EQ(anim.state, S::TunnelContinue);
  anim.use_time({.tunnel_frame = 1}, ServerTime{25.0});
  EXPECT_EQ(anim.state, S::TunnelFadeOut);
  anim.take_effects();
  anim.use_time({}, ServerTime{26.0});
  EXPECT_EQ(anim.state, S::WorldFadeIn);
  effects = anim.take_effects();
  EXPECT_NE(std::find(effects.begin(), effects.end(), E::TunnelHidden), effects.end());
  EXPECT_EQ(effects.back(), E::FadeInBegun);
  anim.use_time({}, ServerTime{27.0});
  EXPECT_EQ(anim.state, S::Off);
  EXPECT_FALSE(anim.in_portal_space);
  EXPECT_EQ(anim.take_effects(), (std::vector<E>{E::Finished, E::FinishTaken}));
  anim.use_time({.finish = true}, ServerTime{28.0});
  EXPECT_EQ(anim.take_effects(), std::vector<E>{E::Finished});
}

TEST(TeleportAnim, TheTunnelEndsEarlyWhenItsFrameComesIntoTheWindow) {
  auto anim = TeleportAnim::make(1);
  anim.use_time({.view_distance = 100.0F, .in_portal_space = true}, ServerTime{0.0});
  EXPECT_EQ(anim.state, S::Tunnel);
  anim.use_time({.tunnel_frame = 72, .in_portal_space = false}, ServerTime{1.0});
  EXPECT_EQ(anim.state, S::TunnelContinue);
  anim.use_time({.tunnel_frame = 72}, ServerTime{2.5});
  EXPECT_EQ(anim.state, S::TunnelContinue);  // (120 - 72) / 40 = 1.2, but e is 1.5
  anim.use_time({.tunnel_frame = 72}, ServerTime{3.0});
  EXPECT_EQ(anim.state, S::TunnelFadeOut);
}

TEST(TeleportAnim, ABeginWhileRunningKeepsTheFirstBaseDistance) {
  auto anim = TeleportAnim::make(3);
  anim.use_time({.view_distance = 300.0F, .begin = true}, ServerTime{0.0});
  anim.use_time({.view_distance = 10.0F, .begin = true}, ServerTime{0.5});
  EXPECT_EQ(anim.base_distance, 300.0F);
}

TEST(TeleportAnim, TunnelSegmentsDrawFromTheGamesGenerator) {
  auto anim = TeleportAnim::make(0);
  anim.use_time({.in_portal_space = true}, ServerTime{0.0});
  // state 0 -> 2531011 -> draw 38; then the second draw.
  const std::uint32_t s1 = 2531011u;
  const std::uint32_t d1 = (s1 >> 16) & 0x7FFF;
  const std::uint32_t s2 = s1 * 214013u + 2531011u;
  const std::uint32_t d2 = (s2 >> 16) & 0x7FFF;
  EXPECT_DOUBLE_EQ(anim.segment_length, d1 * 1.2000000000000002 * (1.0 / 32767.0) + 0.6);
  EXPECT_DOUBLE_EQ(anim.segment_to, d2 * 360.0 * (1.0 / 32767.0));
  EXPECT_EQ(anim.spin_angle, 0.0);
}

}  // namespace
}  // namespace ostrel::client_contract

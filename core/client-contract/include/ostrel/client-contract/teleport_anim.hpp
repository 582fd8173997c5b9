#pragma once

// The portal-space animation: the world fades out, the tunnel spins while the player is in
// portal space, and the world fades back in.

#include <cstdint>
#include <ostrel/client-contract/contract_helpers.hpp>
#include <ostrel/primitives/time.hpp>
#include <vector>

namespace ostrel::client_contract {

// What sent the player through portal space.
enum class PortalSource : std::uint8_t { Portal, Login, Lifestone, House, Recall, LogOff };

enum class TeleportAnimState : std::uint8_t {
  Off,
  WorldFadeOut,
  TunnelFadeIn,
  Tunnel,
  TunnelContinue,
  TunnelFadeOut,
  WorldFadeIn,
};

// What the animation asks of the runtime.
enum class TeleportEffect : std::uint8_t {
  FadeOutBegun,  // play sound 106
  FadeInBegun,   // play sound 107
  TunnelShown,
  TunnelHidden,
  Finished,
  FinishTaken,
  BeginTaken,
  TunnelTurn,  // show "In Portal Space - Please Wait..."
};

struct TeleportInput {
  float view_distance = 0.0F;
  std::uint32_t tunnel_frame = 0;  // 1 to 120, at 40 a second
  bool in_portal_space = false;
  bool begin = false;
  bool finish = false;
};

struct TeleportAnim {
  std::vector<TeleportEffect> effects;
  bool fog_override = false;
  float fog_distance = 0.0F;
  double spin_angle = 0.0;
  double segment_start = 0.0;
  double segment_length = 0.0;
  double segment_from = 0.0;
  double segment_to = 0.0;
  float base_distance = 0.0F;
  LevelArray ease_curve{};
  TeleportAnimState state = TeleportAnimState::Off;
  double phase_start = 0.0;
  float distance = 0.0F;
  std::uint32_t random = 0;
  bool in_portal_space = false;
  bool tunnel_shown = false;
  bool tunnel_started = false;
  bool world_drawn = true;

  static TeleportAnim make(std::uint32_t seed);

  // Advances the animation once per frame; the caller then takes the effects.
  void use_time(const TeleportInput& input, primitives::ServerTime time);

  std::vector<TeleportEffect> take_effects();

 private:
  float ease(double t) const;
  std::uint32_t draw();
  void start_base(float view_distance);
};

}  // namespace ostrel::client_contract

#include <algorithm>
#include <cmath>
#include <ostrel/client-contract/teleport_anim.hpp>

namespace ostrel::client_contract {

namespace {
constexpr float kDistanceFloor = 0.001F;

bool in_tunnel(TeleportAnimState s) {
  return s == TeleportAnimState::TunnelFadeIn || s == TeleportAnimState::Tunnel ||
         s == TeleportAnimState::TunnelContinue || s == TeleportAnimState::TunnelFadeOut;
}
}  // namespace

TeleportAnim TeleportAnim::make(std::uint32_t seed) {
  TeleportAnim anim;
  anim.random = seed;
  anim.ease_curve = level_array();
  return anim;
}

float TeleportAnim::ease(double t) const {
  const double clamped = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  return static_cast<float>(ease_curve[static_cast<std::size_t>(clamped * 99.0)]) / 1024.0F;
}

std::uint32_t TeleportAnim::draw() {
  random = random * 214013u + 2531011u;
  return (random >> 16) & 0x7FFF;
}

void TeleportAnim::start_base(float view_distance) {
  if (state == TeleportAnimState::Off) {
    base_distance = view_distance;
  }
  distance = base_distance;
  segment_start = 0.0;
  segment_length = 0.0;
  segment_from = 0.0;
  segment_to = 0.0;
}

std::vector<TeleportEffect> TeleportAnim::take_effects() {
  std::vector<TeleportEffect> out;
  out.swap(effects);
  return out;
}

void TeleportAnim::use_time(const TeleportInput& input, primitives::ServerTime time) {
  const double now = time.value;
  using S = TeleportAnimState;
  if (input.begin) {
    start_base(input.view_distance);
    state = S::WorldFadeOut;
    phase_start = now;
    effects.push_back(TeleportEffect::FadeOutBegun);
    in_portal_space = true;
    effects.push_back(TeleportEffect::BeginTaken);
  }
  if (input.in_portal_space != in_portal_space) {
    if (input.in_portal_space) {
      in_portal_space = true;
      start_base(input.view_distance);
      state = S::Tunnel;
      phase_start = now;
      effects.push_back(TeleportEffect::FadeOutBegun);
    } else if (state == S::Tunnel) {
      // The remembered flag stays set until the animation has finished.
      state = S::TunnelContinue;
      phase_start = now;
      fog_override = false;
    }
  }
  if (state == S::Off) {
    if (input.finish) {
      effects.push_back(TeleportEffect::Finished);
    }
    return;
  }

  if (state == S::WorldFadeOut || state == S::WorldFadeIn) {
    world_drawn = true;
  }
  if (in_tunnel(state)) {
    if (!tunnel_started) {
      world_drawn = false;
      effects.push_back(TeleportEffect::TunnelShown);
      tunnel_shown = true;
      tunnel_started = true;
    }
    if (now < segment_start + segment_length) {
      spin_angle =
          segment_from + ease((now - segment_start) / segment_length) * (segment_to - segment_from);
    } else {
      spin_angle = segment_to;
      segment_start = now;
      segment_length = static_cast<double>(draw()) * 1.2000000000000002 * (1.0 / 32767.0) + 0.6;
      segment_from = segment_to;
      segment_to = static_cast<double>(draw()) * 360.0 * (1.0 / 32767.0);
      effects.push_back(TeleportEffect::TunnelTurn);
    }
  }
  const double elapsed = now - phase_start;
  if (state == S::WorldFadeOut || state == S::TunnelFadeOut) {
    distance = base_distance + (kDistanceFloor - base_distance) * ease(elapsed);
    fog_override = true;
    fog_distance = distance;
  } else if (state == S::TunnelFadeIn || state == S::WorldFadeIn) {
    distance = kDistanceFloor + (base_distance - kDistanceFloor) * ease(elapsed);
    fog_override = true;
    fog_distance = distance;
  }

  switch (state) {
    case S::TunnelContinue: {
      const float left = (120.0F - static_cast<float>(input.tunnel_frame)) / 40.0F;
      if (elapsed >= 2.0 && (elapsed >= 5.0 || (left > 1.1F && left < 1.3F))) {
        state = S::TunnelFadeOut;
        phase_start = now;
      }
      break;
    }
    case S::WorldFadeOut:
      if (elapsed >= 1.0) {
        state = S::TunnelFadeIn;
        phase_start = now;
      }
      break;
    case S::TunnelFadeIn:
      if (elapsed >= 1.0) {
        state = S::Tunnel;
        phase_start = now;
      }
      break;
    case S::TunnelFadeOut:
      if (elapsed >= 1.0) {
        fog_override = true;
        fog_distance = distance;
        tunnel_shown = false;
        tunnel_started = false;
        effects.push_back(TeleportEffect::TunnelHidden);
        effects.push_back(TeleportEffect::FadeInBegun);
        state = S::WorldFadeIn;
        phase_start = now;
      }
      break;
    case S::WorldFadeIn:
      if (elapsed >= 1.0) {
        phase_start = now - 1.0;
        effects.push_back(TeleportEffect::Finished);
        in_portal_space = false;
        state = S::Off;
        fog_override = false;
        effects.push_back(TeleportEffect::FinishTaken);
      }
      break;
    case S::Tunnel:
    case S::Off:
      break;
  }
}

}  // namespace ostrel::client_contract

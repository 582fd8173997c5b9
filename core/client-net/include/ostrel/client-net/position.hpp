#pragma once

// The player's own movement reports. The server trusts the client for the player's
// movement: every change of motion goes out as a move-to-state game action, and the
// position as autonomous-position game actions, at most once per interval while nothing
// changes and at once when the cell or the body's motion values change.

#include <ostrel/client-net/session.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/protocol/motion.hpp>
#include <ostrel/protocol/movement_messages.hpp>

#include <array>
#include <cstdint>
#include <optional>

namespace ostrel::client_net {

// The single-precision tolerance 2e-4 (bits 0x3951B717); a difference at or above it is a
// change.
inline constexpr float kPositionTolerance = 2e-4F;

// What the player control sees of the player's body this frame.
struct BodyMotion {
  protocol::RawMotionState raw_motion_state;
  primitives::Position position;
  protocol::MoveTimestamps timestamps;
  std::array<float, 4> motion_values{};
  bool position_valid = false;
  bool contact = false;
  std::uint8_t longjump_mode = 0;
};

struct PositionReporter {
  std::optional<protocol::RawMotionState> last_motion;
  double position_interval = 1.0;
  ServerTime last_sent_at;
  primitives::Position last_position;
  std::array<float, 4> last_motion_values{};
  std::uint64_t positions_sent = 0;
  std::uint64_t movements_sent = 0;
  std::uint64_t positions_skipped = 0;
  std::uint64_t send_failures = 0;
  std::uint32_t level = 2;
  bool enabled = false;

  // The owner's reset, when the reporter is made and when a session ends.
  void reset() { *this = PositionReporter{}; }

  void use_time(const BodyMotion& body, SessionCore& session, ServerTime now);
  bool send_movement_event(const BodyMotion& body, SessionCore& session, ServerTime now);
  bool movement_state_changed(const BodyMotion& body) const;
  bool should_send_position_event(const BodyMotion& body, ServerTime now) const;
  // Remembers a motion as sent without sending it (after a teleport).
  void rebaseline_motion(const protocol::RawMotionState& motion) { last_motion = motion; }
};

protocol::MoveToStatePack move_to_state_pack(const BodyMotion& body);

}  // namespace ostrel::client_net

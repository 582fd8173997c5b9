#include <ostrel/client-net/position.hpp>

#include <ostrel/protocol/wire_position.hpp>

#include <cmath>

namespace ostrel::client_net {

namespace {

bool differs(float a, float b) {
  return std::fabs(a - b) >= kPositionTolerance;
}

}  // namespace

protocol::MoveToStatePack move_to_state_pack(const BodyMotion& body) {
  protocol::MoveToStatePack pack;
  pack.raw_motion_state = body.raw_motion_state;
  pack.position = protocol::to_wire(body.position);
  pack.timestamps = body.timestamps;
  pack.contact = body.contact;
  pack.longjump_mode = body.longjump_mode != 0;
  return pack;
}

bool PositionReporter::movement_state_changed(const BodyMotion& body) const {
  // Field-by-field equality: presence and value of each optional, the speeds as floats,
  // and the held commands element by element. The record's own equality is exactly that.
  return !last_motion || !(*last_motion == body.raw_motion_state);
}

bool PositionReporter::should_send_position_event(const BodyMotion& body, ServerTime now) const {
  if (!enabled || level != 2) {
    return false;
  }
  if (body.position.cell != last_position.cell) {
    return true;
  }
  if (now.value > last_sent_at.value + position_interval) {
    const auto& f = body.position.frame;
    const auto& l = last_position.frame;
    return differs(f.origin.x, l.origin.x) || differs(f.origin.y, l.origin.y) ||
           differs(f.origin.z, l.origin.z) || differs(f.rotation.w, l.rotation.w) ||
           differs(f.rotation.x, l.rotation.x) || differs(f.rotation.y, l.rotation.y) ||
           differs(f.rotation.z, l.rotation.z);
  }
  for (std::size_t i = 0; i < body.motion_values.size(); ++i) {
    if (differs(body.motion_values[i], last_motion_values[i])) {
      return true;
    }
  }
  return false;
}

bool PositionReporter::send_movement_event(const BodyMotion& body, SessionCore& session,
                                           ServerTime now) {
  if (level == 0) {
    return false;
  }
  if (!session.send_action(protocol::MovementMoveToState{move_to_state_pack(body)})) {
    ++send_failures;
    return false;
  }
  ++movements_sent;
  last_motion = body.raw_motion_state;
  last_sent_at = now;
  return true;
}

void PositionReporter::use_time(const BodyMotion& body, SessionCore& session, ServerTime now) {
  if (!enabled) {
    return;
  }
  if (movement_state_changed(body)) {
    send_movement_event(body, session, now);
  }
  if (!should_send_position_event(body, now)) {
    return;
  }
  if (!body.contact || !body.position_valid) {
    ++positions_skipped;
    return;
  }
  protocol::MovementAutonomousPosition report;
  report.pack.position = protocol::to_wire(body.position);
  report.pack.timestamps = body.timestamps;
  report.pack.contact = 1;
  if (!session.send_action(report)) {
    ++send_failures;
    return;
  }
  ++positions_sent;
  last_sent_at = now;
  last_position = body.position;
  last_motion_values = body.motion_values;
}

}  // namespace ostrel::client_net

#include <ostrel/client-link/link_status.hpp>

#include <algorithm>

namespace ostrel::client_link {

void write_form(std::string& out, LinkStatus status) {
  using Kind = LinkStatus::Kind;
  switch (status.kind) {
    case Kind::Idle:
      out += "Idle";
      return;
    case Kind::LoginAuthenticating:
      out += "LoginAuthenticating";
      return;
    case Kind::LoginConnecting:
      out += "LoginConnecting";
      return;
    case Kind::Connected:
      out += "Connected";
      return;
    case Kind::Disconnected:
      out += "Disconnected";
      return;
    case Kind::Failed:
      out += "Failed(";
      out += transport::name(status.code);
      out += ')';
      return;
  }
}

namespace link_status_holder {

namespace {

struct Shown {
  bool connected = false;
  LocalTime last_heartbeat;
  float packet_loss = 0.0f;
};

Shown& shown() {
  thread_local Shown value;
  return value;
}

}  // namespace

void disconnected() {
  shown().connected = false;
}

void on_connected(LocalTime now) {
  Shown& s = shown();
  s.connected = true;
  s.last_heartbeat = now;
  s.packet_loss = 1.0f;
}

void on_heartbeat(LocalTime now) {
  shown().last_heartbeat = now;
}

void on_packet_loss(double value) {
  shown().packet_loss = static_cast<float>(value);
}

std::optional<double> connection_status(LocalTime now) {
  const Shown& s = shown();
  if (!s.connected) {
    return std::nullopt;
  }
  // A clock read before the heartbeat was noted must not show a negative age.
  return std::max(0.0, now.value - s.last_heartbeat.value);
}

bool connected() {
  return shown().connected;
}

float packet_loss() {
  return shown().packet_loss;
}

}  // namespace link_status_holder

}  // namespace ostrel::client_link

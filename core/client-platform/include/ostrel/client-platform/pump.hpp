#pragma once

// The window message pump. The game's own window procedure (the contract's
// `window_procedure`) decides what closing, focus and minimising do to the game; the pump turns
// each window event into the classic window messages the 1999 client received for it, in the
// same order, runs them through the procedure with the pump's own state and keeps every effect
// it returned.

#include <ostrel/client-contract/contract_helpers.hpp>
#include <ostrel/client-platform/window.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::client_platform {

// A classic window message with its Windows number.
struct WindowMessage {
  std::uint64_t wparam = 0;
  std::uint64_t lparam = 0;
  std::uint32_t message = 0;
  friend bool operator==(const WindowMessage&, const WindowMessage&) = default;
};

void write_form(std::string& out, const WindowMessage& message);

namespace window_message {
inline constexpr std::uint32_t kDestroy = 2;
inline constexpr std::uint32_t kSize = 5;
inline constexpr std::uint32_t kActivate = 6;
inline constexpr std::uint32_t kSetFocus = 7;
inline constexpr std::uint32_t kKillFocus = 8;
inline constexpr std::uint32_t kClose = 16;
inline constexpr std::uint32_t kActivateApp = 28;
// wparam of the size message.
inline constexpr std::uint64_t kSizeRestored = 0;
inline constexpr std::uint64_t kSizeMinimized = 1;
}  // namespace window_message

class Pump {
 public:
  // The messages of one window event: none for an event the procedure does not hear.
  static std::vector<WindowMessage> map_window_event(const WindowEvent& event);

  // Runs one message through the window procedure at message time `time`.
  client_contract::WndProcResult dispatch(const WindowMessage& message, std::uint32_t time);
  // Every message of the event, in order, with the same time.
  std::vector<client_contract::WndProcResult> on_window_event(const WindowEvent& event,
                                                              std::uint32_t time);

  // Every effect the procedure returned so far, in order.
  std::vector<std::uint8_t> effects;
  // The time of the message being dispatched.
  std::uint32_t time = 0;
  // The procedure's state: quit asked, active, the full-screen key asked (`alt_enter_asked`).
  client_contract::WindowProcState state;
  // Full screen may be toggled now; the frame sets it each window phase.
  bool full_screen_allowed = false;
  // The full-screen state that the player or the UI asked for.
  bool full_screen_wanted = false;
};

}  // namespace ostrel::client_platform

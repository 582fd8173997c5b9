#pragma once

// Putting the window back where and how the player left it, and choosing the size it opens
// with.

#include <ostrel/client-config/config.hpp>
#include <ostrel/client-platform/window.hpp>

#include <cstdint>
#include <optional>

namespace ostrel::client_runtime {

// Where and how the window was when the player last closed the client.
struct WindowPlace {
  std::optional<client_config::Size> size;
  std::optional<client_config::Point> position;
  bool full_screen = false;

  static WindowPlace of(const client_config::Config& config);

  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// Whether the window's opening size is worked out from the place or taken as given.
enum class OpeningSize : std::uint8_t { Given, Chosen };

inline constexpr std::uint32_t kSmallestChosenWidth = 800;
inline constexpr std::uint32_t kSmallestChosenHeight = 600;

// On a window the player sizes: restores the place's position (a position no screen holds
// now is logged and the window opens on the main screen), chooses the size when asked (the
// place's size, else the given one, cut to the usable screen, but never below 800 by 600),
// and enters the window's own full screen when the place was in it. Answers the size the
// window opens with; a window the player does not size keeps the given size and is left
// alone.
client_platform::Size restore_window_place(client_platform::WindowHost& window,
                                           const WindowPlace& place, OpeningSize opening,
                                           std::uint32_t width, std::uint32_t height);

}  // namespace ostrel::client_runtime

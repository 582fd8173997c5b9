#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/window_place.hpp>
#include <ostrel/primitives/log.hpp>

#include <algorithm>

namespace ostrel::client_runtime {

namespace log = primitives::log;

WindowPlace WindowPlace::of(const client_config::Config& config) {
  return {.size = config.window_size,
          .position = config.window_position,
          .full_screen = config.window_full_screen};
}

client_platform::Size restore_window_place(client_platform::WindowHost& window,
                                           const WindowPlace& place, OpeningSize opening,
                                           std::uint32_t width, std::uint32_t height) {
  if (!window.player_sizes_window()) {
    return {width, height};
  }
  if (place.position && !window.restore_position(place.position->x, place.position->y)) {
    // A monitor unplugged since the last run: the window system places it on the main one.
    log::info(log_targets::kDisplay, "no screen holds {},{} now: the window opens on the main one",
              place.position->x, place.position->y);
  }
  client_platform::Size size{width, height};
  if (opening == OpeningSize::Chosen) {
    if (place.size) {
      size = {place.size->width, place.size->height};
    }
    if (const auto usable = window.usable_window_size()) {
      size.width = std::min(size.width, usable->width);
      size.height = std::min(size.height, usable->height);
    }
    // The floor comes after the cut: a usable area below 800 by 600 still opens at that size.
    size.width = std::max(size.width, kSmallestChosenWidth);
    size.height = std::max(size.height, kSmallestChosenHeight);
  }
  if (place.full_screen) {
    window.enter_full_screen_of_its_own();
  }
  return size;
}

}  // namespace ostrel::client_runtime

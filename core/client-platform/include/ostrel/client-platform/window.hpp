#pragma once

// The window as the runtime sees it (`WindowHost`), the window events it pumps, and the
// platform a run gets from its host: window, clock, pacer and dialog. The desktop makes a real
// window; a headless run makes its own platform with `NullWindow`, which has no window and
// answers every question neutrally.

#include <ostrel/client-contract/contract_helpers.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-platform/clock.hpp>
#include <ostrel/client-platform/dialog.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::client_platform {

// The runtime's window event.
struct WindowEvent {
  struct CloseRequested {
    friend bool operator==(const CloseRequested&, const CloseRequested&) = default;
  };
  struct Destroyed {
    friend bool operator==(const Destroyed&, const Destroyed&) = default;
  };
  struct Focused {
    bool focused = false;
    friend bool operator==(const Focused&, const Focused&) = default;
  };
  // The new client size; a zero side means the window was minimised.
  struct Resized {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Resized&, const Resized&) = default;
  };
  // Any other change of the window.
  struct Other {
    friend bool operator==(const Other&, const Other&) = default;
  };

  using Form = std::variant<CloseRequested, Destroyed, Focused, Resized, Other>;
  Form form;

  friend bool operator==(const WindowEvent&, const WindowEvent&) = default;
};

void write_form(std::string& out, const WindowEvent& event);

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

void write_form(std::string& out, Size size);

struct WindowRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

void write_form(std::string& out, const WindowRect& rect);

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The window frame's measures: the side border, the caption and the bottom border.
struct FrameMetrics {
  std::int32_t side = 0;
  std::int32_t caption = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const FrameMetrics&, const FrameMetrics&) = default;
};

// The native handles the renderer makes its surface from.
struct RenderHandles {
  void* display = nullptr;
  void* window = nullptr;
  friend bool operator==(const RenderHandles&, const RenderHandles&) = default;
};

// What one pump of the window system brought.
struct PumpedEvents {
  std::vector<WindowEvent> events;
  // The window system asked the run to end.
  bool close_requested = false;
};

// The operations in their fixed order.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual bool has_window() const = 0;
  virtual std::optional<void*> raw_handle() const = 0;
  virtual std::optional<RenderHandles> render_handles() const = 0;
  virtual Size client_size() const = 0;
  virtual std::optional<WindowRect> window_rect() const = 0;
  virtual std::optional<FrameMetrics> frame_metrics() const = 0;
  // The metrics of the screen the window is on: the host fills the screen's origin, size and
  // work area into `base`; the border and caption measures of `base` pass through.
  virtual client_contract::MonitorMetrics screen_metrics(
      const client_contract::MonitorMetrics& base) const = 0;
  virtual std::vector<client_contract::DisplayMode> display_modes() const = 0;
  virtual void set_title(std::string_view title) = 0;
  virtual void set_decorations(bool on) = 0;
  virtual void set_topmost(bool on) = 0;
  virtual void set_borderless_fullscreen(bool on) = 0;
  virtual bool offers_full_screen() const = 0;
  // Percent.
  virtual std::optional<std::uint32_t> render_scale() const = 0;
  // The window size to keep for a client size.
  virtual Size window_size_of(Size client) const = 0;
  // Asks for a client size; answers the size granted.
  virtual Size request_inner_size(Size client) = 0;
  virtual void set_outer_position(std::int32_t x, std::int32_t y) = 0;
  // Whether a window at that position would be visible on some screen.
  virtual bool shows_at(std::int32_t x, std::int32_t y) const = 0;
  // The position to remember for a window at that position.
  virtual ScreenPoint kept_position(std::int32_t x, std::int32_t y) const = 0;
  // Puts the window back at a kept position; false when no screen holds it now.
  virtual bool restore_position(std::int32_t x, std::int32_t y) = 0;
  virtual void enter_full_screen_of_its_own() = 0;
  virtual void hold_at_login_size(bool hold) = 0;
  // The player sizes the window, so its place is saved.
  virtual bool player_sizes_window() const = 0;
  virtual bool full_screen_of_its_own() const = 0;
  virtual std::optional<Size> largest_client_size() const = 0;
  virtual std::optional<Size> usable_window_size() const = 0;
  // Pumps the window system without blocking, given the configured client size and whether
  // the presentation is in full screen.
  virtual PumpedEvents pump_events(std::uint32_t width, std::uint32_t height, bool full_screen) = 0;
  // Lets the window system run without blocking during long work; gives the client size.
  virtual Size keep_responding() = 0;
  // Blocks in the window system up to `timeout`; true when the window got the focus.
  virtual bool wait_for_focus(std::chrono::milliseconds timeout) = 0;
};

// No window: a client of the size it was given, a 1920 by 1080 screen, no events. Tests
// derive from it to give a window a behaviour of its own.
class NullWindow : public WindowHost {
 public:
  static constexpr std::uint32_t kScreenWidth = 1920;
  static constexpr std::uint32_t kScreenHeight = 1080;

  NullWindow(std::uint32_t width, std::uint32_t height);
  // Sleeps of `wait_for_focus` go through `time`.
  NullWindow(std::uint32_t width, std::uint32_t height, TimeSource& time);

  bool has_window() const override { return false; }
  std::optional<void*> raw_handle() const override { return std::nullopt; }
  std::optional<RenderHandles> render_handles() const override { return std::nullopt; }
  Size client_size() const override { return {width, height}; }
  std::optional<WindowRect> window_rect() const override { return std::nullopt; }
  std::optional<FrameMetrics> frame_metrics() const override { return std::nullopt; }
  client_contract::MonitorMetrics screen_metrics(
      const client_contract::MonitorMetrics& base) const override;
  std::vector<client_contract::DisplayMode> display_modes() const override { return {}; }
  void set_title(std::string_view) override {}
  void set_decorations(bool) override {}
  void set_topmost(bool) override {}
  void set_borderless_fullscreen(bool) override {}
  bool offers_full_screen() const override { return false; }
  std::optional<std::uint32_t> render_scale() const override { return std::nullopt; }
  Size window_size_of(Size client) const override { return client; }
  Size request_inner_size(Size client) override { return client; }
  void set_outer_position(std::int32_t, std::int32_t) override {}
  bool shows_at(std::int32_t, std::int32_t) const override { return false; }
  ScreenPoint kept_position(std::int32_t x, std::int32_t y) const override { return {x, y}; }
  bool restore_position(std::int32_t, std::int32_t) override { return false; }
  void enter_full_screen_of_its_own() override {}
  void hold_at_login_size(bool) override {}
  bool player_sizes_window() const override { return false; }
  bool full_screen_of_its_own() const override { return false; }
  std::optional<Size> largest_client_size() const override { return std::nullopt; }
  std::optional<Size> usable_window_size() const override { return std::nullopt; }
  PumpedEvents pump_events(std::uint32_t, std::uint32_t, bool) override { return {}; }
  Size keep_responding() override { return {width, height}; }
  // Sleeps the whole time: no window ever gets the focus.
  bool wait_for_focus(std::chrono::milliseconds timeout) override;

  std::uint32_t width;
  std::uint32_t height;

 private:
  TimeSource* time_;
};

// What a headless run asked of its clock.
struct ClockWish {
  // `--real-time`.
  bool real_time = false;
  // `--simulated-time`.
  bool simulated_time = false;
  // The run connects to a server at start: connecting is asked for and an account or a host
  // is given.
  bool connects = false;
};

enum class ClockChoice : std::uint8_t { FixedStep = 0, Live = 1 };

// Real time when asked for, or when the run connects to a server and simulated time was not
// asked for; otherwise the fixed step, so that the game time advances exactly 1/30 s a frame.
ClockChoice choose_clock(const ClockWish& wish);

// What a run gets from its host.
struct Platform {
  std::unique_ptr<WindowHost> window;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Pacer> pacer;
  std::unique_ptr<ErrorDialogHost> dialog;

  // A `NullWindow` of that client size, a `FixedStepClock` of 1/30 s, a `SystemClock` as
  // pacer and `NoDialog`.
  static Platform headless(std::uint32_t width, std::uint32_t height);
  // The same with a `SystemClock` as the clock.
  static Platform headless_live(std::uint32_t width, std::uint32_t height);
  // The headless platform of that clock choice.
  static Platform headless_with(ClockChoice choice, std::uint32_t width, std::uint32_t height);
};

}  // namespace ostrel::client_platform

#pragma once

// The App over test seams: a window host that says what it was asked, a presentation that
// records its calls and fails where told, a shell that records its calls, and a pacer that
// never sleeps. All of them write into one journal, together with the recording ports, so
// that a test sees the order of calls across them.

#include "manual_time.hpp"

#include <ostrel/client-config/config.hpp>
#include <ostrel/client-platform/clock.hpp>
#include <ostrel/client-platform/present.hpp>
#include <ostrel/client-platform/shell.hpp>
#include <ostrel/client-platform/window.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::client_runtime::testing {

using client_platform::PresentError;
using client_platform::PresentResult;
using client_platform::Size;

inline void note(const PortJournal& journal, std::string call) {
  if (journal) {
    journal->push_back(std::move(call));
  }
}

inline std::size_t count_of(const PortJournal& journal, std::string_view call) {
  return static_cast<std::size_t>(std::count(journal->begin(), journal->end(), call));
}

// A window host with the answers the test sets; with `window` it says it has a window.
class FakeWindow final : public client_platform::NullWindow {
 public:
  FakeWindow(std::uint32_t width, std::uint32_t height, PortJournal journal)
      : NullWindow(width, height), journal_(std::move(journal)) {}
  ~FakeWindow() override { note(journal_, "release window"); }

  bool has_window() const override { return window; }
  std::optional<client_platform::WindowRect> window_rect() const override { return rect; }
  std::optional<client_platform::FrameMetrics> frame_metrics() const override { return metrics; }
  client_contract::MonitorMetrics screen_metrics(
      const client_contract::MonitorMetrics& base) const override {
    client_contract::MonitorMetrics filled = screen;
    filled.side_border = base.side_border;
    filled.caption = base.caption;
    filled.bottom_border = base.bottom_border;
    return filled;
  }
  void set_decorations(bool on) override {
    note(journal_, fmt::format("window.set_decorations {}", on));
  }
  void set_topmost(bool on) override { note(journal_, fmt::format("window.set_topmost {}", on)); }
  void set_borderless_fullscreen(bool on) override {
    note(journal_, fmt::format("window.set_borderless_fullscreen {}", on));
  }
  // The desktop's rule scaled by a factor of one: the size itself, unless told otherwise.
  Size window_size_of(Size client) const override {
    return {client.width + size_of_extra, client.height + size_of_extra};
  }
  Size request_inner_size(Size client) override {
    note(journal_, fmt::format("window.request_inner_size {}x{}", client.width, client.height));
    const Size granted = grant.value_or(client);
    width = granted.width;
    height = granted.height;
    if (window) {
      rect = client_platform::WindowRect{rect ? rect->x : 0, rect ? rect->y : 0,
                                         static_cast<std::int32_t>(granted.width),
                                         static_cast<std::int32_t>(granted.height)};
    }
    return granted;
  }
  void set_outer_position(std::int32_t x, std::int32_t y) override {
    note(journal_, fmt::format("window.set_outer_position {},{}", x, y));
    if (rect) {
      rect->x = x;
      rect->y = y;
    }
  }
  client_platform::ScreenPoint kept_position(std::int32_t x, std::int32_t y) const override {
    return {x + kept_shift, y + kept_shift};
  }
  void hold_at_login_size(bool hold) override {
    note(journal_, fmt::format("window.hold_at_login_size {}", hold));
  }
  std::vector<client_contract::DisplayMode> display_modes() const override { return modes; }
  std::optional<std::uint32_t> render_scale() const override { return scale; }
  bool player_sizes_window() const override { return player_sizes; }
  bool full_screen_of_its_own() const override { return own_full_screen; }
  client_platform::PumpedEvents pump_events(std::uint32_t w, std::uint32_t h,
                                            bool full_screen) override {
    note(journal_, fmt::format("window.pump_events {}x{} {}", w, h, full_screen));
    if (pumps.empty()) {
      return {};
    }
    auto next = std::move(pumps.front());
    pumps.pop_front();
    return next;
  }
  bool wait_for_focus(std::chrono::milliseconds timeout) override {
    note(journal_, fmt::format("window.wait_for_focus {}", timeout.count()));
    return wakes_at_wait == ++waits;
  }

  bool window = false;
  std::vector<client_contract::DisplayMode> modes;
  std::optional<std::uint32_t> scale;
  std::optional<client_platform::WindowRect> rect;
  std::optional<client_platform::FrameMetrics> metrics;
  client_contract::MonitorMetrics screen{.monitor_w = 1920, .monitor_h = 1080};
  bool player_sizes = false;
  bool own_full_screen = false;
  std::uint32_t size_of_extra = 0;
  std::int32_t kept_shift = 0;
  std::optional<Size> grant;
  std::deque<client_platform::PumpedEvents> pumps;
  // The wait (counted from 1) at which the window gets the focus back; 0: never.
  int wakes_at_wait = 0;
  int waits = 0;

 private:
  PortJournal journal_;
};

// Records every call; fails what it is told to fail.
class RecordingPresentation final : public client_platform::Presentation {
 public:
  RecordingPresentation(Size size, PortJournal journal)
      : size_(size), journal_(std::move(journal)) {}
  ~RecordingPresentation() override { note(journal_, "release presentation"); }

  PresentResult prepare_graphics_device() override {
    return call("prepare_graphics_device", false);
  }
  PresentResult start_frame() override { return call("start_frame", fail_start); }
  PresentResult set_game_viewport(std::optional<client_platform::ViewportRect> viewport) override {
    return call(viewport ? "set_game_viewport some" : "set_game_viewport none", false);
  }
  PresentResult draw_scene() override {
    if (on_draw) {
      on_draw();
    }
    return call("draw_scene", fail_draw);
  }
  PresentResult end_frame() override { return call("end_frame", fail_end); }
  bool window_hidden() const override { return hidden; }
  PresentResult wait_idle() override { return call("wait_idle", fail_wait_idle); }
  Size size() const override { return size_; }
  PresentResult resize(std::uint32_t width, std::uint32_t height) override {
    auto result = call(fmt::format("resize {}x{}", width, height), fail_resize);
    if (result) {
      size_ = {width, height};
    }
    return result;
  }
  void set_presentation_sync(bool full_screen, bool sync) override {
    note(journal_, fmt::format("presentation.set_presentation_sync {} {}", full_screen, sync));
  }
  PresentResult capture_png(const std::filesystem::path&) override {
    return call("capture_png", true);
  }
  std::optional<client_contract::Adapter> graphics_adapter() const override { return adapter; }
  std::optional<std::uint32_t> render_scale_in_use() const override { return std::nullopt; }
  std::vector<client_contract::UiRequest> apply_device_preference_requests(
      std::vector<client_contract::UiRequest> requests) override {
    return requests;
  }
  PresentResult load_first_pixel_scene() override { return call("load_first_pixel_scene", false); }
  bool paces_teleport() const override { return paces; }
  bool loading_destination() const override { return false; }
  PresentResult open_art_pack(const std::filesystem::path& path) override {
    return call("open_art_pack " + path.string(), false);
  }
  PresentResult open_base_pack(const std::filesystem::path& path) override {
    return call("open_base_pack " + path.string(), false);
  }
  const client_platform::Scene* scene() const override { return nullptr; }
  client_platform::SceneMut* scene_mut() override { return nullptr; }

  std::function<void()> on_draw;
  std::optional<client_contract::Adapter> adapter;
  bool fail_start = false;
  bool fail_end = false;
  bool fail_draw = false;
  bool fail_wait_idle = false;
  bool fail_resize = false;
  bool hidden = false;
  bool paces = false;

 private:
  PresentResult call(const std::string& what, bool fail) {
    note(journal_, "presentation." + what);
    if (fail) {
      return std::unexpected(PresentError{what + " refused"});
    }
    return {};
  }

  Size size_;
  PortJournal journal_;
};

// Records every call; `on_window_input` acts in the window phase.
class RecordingShell final : public client_platform::Shell {
 public:
  explicit RecordingShell(PortJournal journal) : journal_(std::move(journal)) {}

  void window_input(client_platform::ShellRuntime& runtime, std::uint32_t tick) override {
    note(journal_, fmt::format("shell.window_input {}", tick));
    if (on_window_input) {
      on_window_input(runtime);
    }
  }
  void ui_frame(client_platform::ShellRuntime&, primitives::ServerTime) override {
    note(journal_, "shell.ui_frame");
  }
  // Notes the frame's scripted actions when there are any.
  void drive_world_script(std::vector<client_contract::ActionId> actions) override {
    if (!actions.empty()) {
      note(journal_, fmt::format("shell.drive_world_script {}", fmt::join(actions, " ")));
    }
  }
  void update_cursor() override {}
  void sync_clipboard() override {}
  void compose_ui() override {}
  PresentResult draw_ui(client_platform::Presentation&) override {
    note(journal_, "shell.draw_ui");
    if (on_draw_ui) {
      on_draw_ui();
    }
    if (fail_draw_ui) {
      return std::unexpected(PresentError{"overlay refused"});
    }
    return {};
  }
  void start_input(client_platform::ShellRuntime&) override { note(journal_, "shell.start_input"); }
  void set_ui_started() override { note(journal_, "shell.set_ui_started"); }
  bool has_character_session() const override { return character_session; }
  void set_character_session_input_maps(bool in_world) override {
    note(journal_, fmt::format("shell.set_character_session_input_maps {}", in_world));
  }
  void bring_up_ui(client_platform::ShellRuntime&) override { note(journal_, "shell.bring_up_ui"); }
  void session_ended(client_platform::ShellRuntime&) override {
    note(journal_, "shell.session_ended");
  }
  client_platform::shutdown::Outcome save_bindings() override {
    note(journal_, "shell.save_bindings");
    return bindings;
  }
  void release_pointer() override { note(journal_, "shell.release_pointer"); }
  void drop_front_end() override { note(journal_, "shell.drop_front_end"); }
  bool has_front_end() const override { return front_end; }
  bool has_input_layer() const override { return input_layer; }
  void apply_input_notice(client_platform::InputNotice notice) override {
    note(journal_, fmt::format("shell.apply_input_notice 0x{:X}", notice.packed));
  }
  void input_use_time(primitives::ServerTime) override {}
  void hand_on(std::vector<client_platform::KeyAction>&) override {}
  void deliver_power_bar_notices(std::vector<client_model::PowerBarNotice> notices) override {
    note(journal_, fmt::format("shell.deliver_power_bar_notices {}", notices.size()));
  }

  std::function<void(client_platform::ShellRuntime&)> on_window_input;
  // The shell has a game UI front end, and an input layer.
  bool front_end = false;
  bool input_layer = false;
  std::function<void()> on_draw_ui;
  bool fail_draw_ui = false;
  bool character_session = false;
  client_platform::shutdown::Outcome bindings = client_platform::shutdown::Outcome::Nothing;

 private:
  PortJournal journal_;
};

// Never sleeps: writes down each wait, and asks the wake test of a long wait once per 100 ms
// still to wait until it says the window woke it.
class FakePacer final : public client_platform::Pacer {
 public:
  explicit FakePacer(PortJournal journal) : journal_(std::move(journal)) {}
  ~FakePacer() override { note(journal_, "release pacer"); }

  std::uint32_t frame_sleep(bool no_wait) override {
    note(journal_, fmt::format("pacer.frame_sleep {}", no_wait));
    return 0;
  }
  std::uint32_t spaced_frame_sleep(std::uint32_t ms) override {
    note(journal_, fmt::format("pacer.spaced_frame_sleep {}", ms));
    return ms;
  }
  std::uint32_t woken_frame_sleep(std::uint32_t ms, const WokenTest& woken) override {
    note(journal_, fmt::format("pacer.woken_frame_sleep {}", ms));
    std::uint32_t waited = 0;
    while (waited < ms) {
      if (woken(std::chrono::milliseconds(ms - waited))) {
        break;
      }
      waited += std::min<std::uint32_t>(100, ms - waited);
    }
    return waited;
  }

 private:
  PortJournal journal_;
};

// A clock of the test's time that says when it goes.
class NotedClock final : public client_platform::Clock {
 public:
  NotedClock(std::optional<double> step, client_platform::TimeSource& time, PortJournal journal)
      : fixed_(step.value_or(client_platform::FixedStepClock::kStep), time),
        live_(time),
        step_(step),
        journal_(std::move(journal)) {}
  ~NotedClock() override { note(journal_, "release clock"); }

  double monotonic_secs() const override { return inner().monotonic_secs(); }
  std::uint32_t tick_ms() const override { return inner().tick_ms(); }
  std::optional<std::chrono::nanoseconds> unix_time() const override { return inner().unix_time(); }
  std::optional<double> fixed_step() const override { return inner().fixed_step(); }

 private:
  const client_platform::Clock& inner() const {
    return step_ ? static_cast<const client_platform::Clock&>(fixed_) : live_;
  }

  client_platform::FixedStepClock fixed_;
  client_platform::SystemClock live_;
  std::optional<double> step_;
  PortJournal journal_;
};

class NotedDialog final : public client_platform::ErrorDialogHost {
 public:
  explicit NotedDialog(PortJournal journal) : journal_(std::move(journal)) {}
  ~NotedDialog() override { note(journal_, "release dialog"); }
  void show_modal(std::string_view message) override {
    note(journal_, "dialog.show_modal " + std::string(message));
  }

 private:
  PortJournal journal_;
};

// A headless configuration with no data folder, no preferences file and no server.
inline client_config::Config test_config() {
  client_config::Config config = client_config::Config::defaults();
  config.dat_dir.clear();
  config.prefs_path.clear();
  config.headless = true;
  config.account.clear();
  config.account_key.clear();
  config.host.clear();
  return config;
}

// The test seams, with pointers to the parts the App will own.
struct Seams {
  PortJournal journal = std::make_shared<std::vector<std::string>>();
  client_platform::testing::ManualTime time;
  FakeWindow* window = nullptr;
  RecordingPresentation* presentation = nullptr;
  std::unique_ptr<FakeWindow> window_owned;
  std::unique_ptr<RecordingPresentation> presentation_owned;

  explicit Seams(Size size = {800, 600})
      : window_owned(std::make_unique<FakeWindow>(size.width, size.height, journal)),
        presentation_owned(std::make_unique<RecordingPresentation>(size, journal)) {
    window = window_owned.get();
    presentation = presentation_owned.get();
  }

  // The platform of the fake window, a fixed-step clock of the test's time (none: a live one),
  // the fake pacer and a noted dialog.
  Host host(std::optional<double> step = client_platform::FixedStepClock::kStep) {
    Host made;
    client_platform::Platform platform;
    platform.window = std::move(window_owned);
    platform.clock = std::make_unique<NotedClock>(step, time, journal);
    platform.pacer = std::make_unique<FakePacer>(journal);
    platform.dialog = std::make_unique<NotedDialog>(journal);
    made.platform = std::move(platform);
    made.variable = [](std::string_view) { return std::optional<std::string>{}; };
    return made;
  }

  std::unique_ptr<App> bring_up(client_config::Config config = test_config()) {
    auto app =
        App::bring_up_with_store(std::move(config), nullptr, host(), std::move(presentation_owned),
                                 recording_port_makers(journal));
    if (!app) {
      ADD_FAILURE() << "bring-up failed: " << app.error().display() << " " << app.error().detail;
      return nullptr;
    }
    (*app)->frame.phase_time = &time;
    return std::move(*app);
  }
};

}  // namespace ostrel::client_runtime::testing

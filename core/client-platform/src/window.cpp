#include <ostrel/client-platform/window.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <type_traits>

namespace ostrel::client_platform {

using primitives::RecordForm;

void write_form(std::string& out, const WindowEvent& event) {
  std::visit(
      [&out](const auto& form) {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, WindowEvent::CloseRequested>) {
          out += "CloseRequested";
        } else if constexpr (std::is_same_v<T, WindowEvent::Destroyed>) {
          out += "Destroyed";
        } else if constexpr (std::is_same_v<T, WindowEvent::Focused>) {
          primitives::write_wrapped(out, "Focused", form.focused);
        } else if constexpr (std::is_same_v<T, WindowEvent::Resized>) {
          RecordForm(out, "Resized").field("width", form.width).field("height", form.height).end();
        } else {
          out += "Other";
        }
      },
      event.form);
}

void write_form(std::string& out, Size size) {
  RecordForm(out, "Size").field("width", size.width).field("height", size.height).end();
}

void write_form(std::string& out, const WindowRect& rect) {
  RecordForm(out, "WindowRect")
      .field("x", rect.x)
      .field("y", rect.y)
      .field("width", rect.width)
      .field("height", rect.height)
      .end();
}

NullWindow::NullWindow(std::uint32_t width, std::uint32_t height)
    : NullWindow(width, height, system_time()) {}

NullWindow::NullWindow(std::uint32_t width, std::uint32_t height, TimeSource& time)
    : width(width), height(height), time_(&time) {}

client_contract::MonitorMetrics NullWindow::screen_metrics(
    const client_contract::MonitorMetrics&) const {
  client_contract::MonitorMetrics metrics;
  metrics.monitor_w = static_cast<std::int32_t>(kScreenWidth);
  metrics.monitor_h = static_cast<std::int32_t>(kScreenHeight);
  return metrics;
}

bool NullWindow::wait_for_focus(std::chrono::milliseconds timeout) {
  if (timeout > std::chrono::milliseconds(0)) {
    time_->sleep_for(timeout);
  }
  return false;
}

ClockChoice choose_clock(const ClockWish& wish) {
  if (wish.real_time || (wish.connects && !wish.simulated_time)) {
    return ClockChoice::Live;
  }
  return ClockChoice::FixedStep;
}

Platform Platform::headless_with(ClockChoice choice, std::uint32_t width, std::uint32_t height) {
  Platform platform;
  platform.window = std::make_unique<NullWindow>(width, height);
  if (choice == ClockChoice::Live) {
    platform.clock = std::make_unique<SystemClock>();
  } else {
    platform.clock = std::make_unique<FixedStepClock>(FixedStepClock::kStep);
  }
  platform.pacer = std::make_unique<SystemClock>();
  platform.dialog = std::make_unique<NoDialog>();
  return platform;
}

Platform Platform::headless(std::uint32_t width, std::uint32_t height) {
  return headless_with(ClockChoice::FixedStep, width, height);
}

Platform Platform::headless_live(std::uint32_t width, std::uint32_t height) {
  return headless_with(ClockChoice::Live, width, height);
}

}  // namespace ostrel::client_platform

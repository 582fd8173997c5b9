#include <ostrel/client-platform/pump.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <type_traits>
#include <variant>

namespace ostrel::client_platform {

void write_form(std::string& out, const WindowMessage& message) {
  primitives::RecordForm(out, "WindowMessage")
      .field("wparam", message.wparam)
      .field("lparam", message.lparam)
      .field("message", message.message)
      .end();
}

std::vector<WindowMessage> Pump::map_window_event(const WindowEvent& event) {
  namespace wm = window_message;
  return std::visit(
      [](const auto& form) -> std::vector<WindowMessage> {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, WindowEvent::CloseRequested>) {
          return {{0, 0, wm::kClose}};
        } else if constexpr (std::is_same_v<T, WindowEvent::Destroyed>) {
          return {{0, 0, wm::kDestroy}};
        } else if constexpr (std::is_same_v<T, WindowEvent::Focused>) {
          const std::uint64_t focused = form.focused ? 1 : 0;
          return {{focused, 0, wm::kActivateApp},
                  {focused, 0, wm::kActivate},
                  {0, 0, form.focused ? wm::kSetFocus : wm::kKillFocus}};
        } else if constexpr (std::is_same_v<T, WindowEvent::Resized>) {
          const bool minimized = form.width == 0 || form.height == 0;
          return {{minimized ? wm::kSizeMinimized : wm::kSizeRestored, 0, wm::kSize}};
        } else {
          return {};
        }
      },
      event.form);
}

client_contract::WndProcResult Pump::dispatch(const WindowMessage& message, std::uint32_t at) {
  time = at;
  auto result = client_contract::window_procedure(state, message.message, message.wparam,
                                                  static_cast<std::int64_t>(message.lparam));
  effects.insert(effects.end(), result.effects.begin(), result.effects.end());
  return result;
}

std::vector<client_contract::WndProcResult> Pump::on_window_event(const WindowEvent& event,
                                                                  std::uint32_t at) {
  std::vector<client_contract::WndProcResult> results;
  for (const auto& message : map_window_event(event)) {
    results.push_back(dispatch(message, at));
  }
  return results;
}

}  // namespace ostrel::client_platform

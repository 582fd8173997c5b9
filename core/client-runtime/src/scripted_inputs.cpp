// The command line's inputs by frame number: pictures of the frame just drawn, and the actions,
// performance captures and preferences of the frame that begins, queued for the later steps
// of that frame.

#include <ostrel/client-config/scripted_preference.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

namespace ostrel::client_runtime {

namespace log = primitives::log;

namespace {

// The value as the player would write it.
std::string plain(const client_contract::PrefValue& value) {
  if (const bool* flag = value.as_bool()) {
    return *flag ? "true" : "false";
  }
  if (const std::int32_t* number = value.as_int()) {
    return fmt::format("{}", *number);
  }
  if (const float* number = value.as_float()) {
    return fmt::format("{}", *number);
  }
  return *value.as_text();
}

}  // namespace

void App::scripted_use_time() {
  // Frames are counted whether or not they draw; this frame is the one after frame n.
  const std::uint64_t n = frame.frame_number - 1;
  if (config.capture_at.empty() && config.action_at.empty() && config.perf_capture_at.empty() &&
      config.set_at.empty()) {
    return;
  }
  for (const auto& [at, path] : config.capture_at) {
    if (at != n) {
      continue;
    }
    if (auto captured = platform.presentation->capture_png(path); !captured) {
      log::warn(log_targets::kDiagnostics, "--capture-at {}: {}", n, captured.error().display());
    } else {
      log::info(log_targets::kDiagnostics, "frame {} captured to {}", n, path);
    }
  }
  const std::uint64_t next = n + 1;
  for (const client_config::ScheduledAction& entry : config.action_at) {
    if (entry.frame == next) {
      log::info(log_targets::kDiagnostics, "frame {}: action 0x{:X}", next, entry.action);
      frame.scripted_actions.push_back(entry.action);
    }
  }
  for (const client_config::ScheduledCapture& entry : config.perf_capture_at) {
    if (entry.frame == next) {
      frame.perf_capture_requests.emplace_back(next, entry.frames);
    }
  }
  for (const client_config::ScheduledText& entry : config.set_at) {
    if (entry.frame != next) {
      continue;
    }
    auto preference = client_config::scripted_preference(entry.text);
    if (!preference) {
      log::warn(log_targets::kDiagnostics, "--set-at {} names no preference this client sets",
                entry.text);
      continue;
    }
    log::info(log_targets::kDiagnostics, "frame {}: {} = {}", next, preference->first,
              plain(preference->second));
    // Its answer is not needed: the world phase applies the preference to the running client.
    static_cast<void>(client_contract::set_value(preference->first, preference->second));
    frame.scripted_preferences.push_back(std::move(*preference));
  }
}

}  // namespace ostrel::client_runtime

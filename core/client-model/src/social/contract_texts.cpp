#include <ostrel/client-model/social/contract_texts.hpp>

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace ostrel::client_model {

namespace {

constexpr std::size_t kProgressText = 2;
constexpr std::size_t kTimedText = 9;
constexpr std::size_t kRepeatText = 10;

// 2^63: the first double that no longer fits a signed 64-bit count.
constexpr double kSecondsLimit = 9223372036854775808.0;

}  // namespace

std::int64_t whole_seconds(double remaining) {
  if (std::isnan(remaining) || remaining <= 0.0) {
    return 0;
  }
  // A server time far in the future would overflow the conversion (and come out as a
  // negative count on this platform); such a contract simply shows the longest time.
  if (remaining >= kSecondsLimit) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(remaining);
}

std::string fill_progress_string(const ContractTracker& tracker, const assets::Contract& contract,
                                 const DurationFormatter& format_duration,
                                 primitives::ServerTime now) {
  const std::uint32_t stage = tracker.contract_stage;
  switch (stage) {
    case 0:
      return {};
    case 1:
      return "Available";
    case 2:
      return "In Progress";
    case 3: {
      if (tracker.time_when_repeats > 0.0) {
        const double remaining =
            tracker.time_when_repeats + (tracker.time_of_server_update - now.value);
        if (remaining > 0.0) {
          return fmt::format("Done ({} to Repeat)", format_duration(whole_seconds(remaining)));
        }
        return "Available";
      }
      return contract.strings[kRepeatText].empty() ? "Done" : "Available";
    }
    default:
      break;
  }
  const std::string& progress = contract.strings[kProgressText];
  if (progress.empty()) {
    return "In Progress";
  }
  std::string text = progress;
  if (const std::size_t at = text.find("%d"); at != std::string::npos) {
    text.replace(at, 2, fmt::format("{}", stage - 4));
  }
  return text;
}

std::string timed_string(const ContractTracker& tracker, const assets::Contract& contract,
                         const DurationFormatter& format_duration, primitives::ServerTime now) {
  if (contract.strings[kTimedText].empty()) {
    return "None";
  }
  const double remaining = tracker.time_when_done - (now.value - tracker.time_of_server_update);
  if (remaining > 0.0) {
    return format_duration(whole_seconds(remaining));
  }
  return "Finished";
}

std::string location_string(double north_south, double east_west) {
  const auto letter = [](double v, const char* positive, const char* negative) {
    return v > 0.0 ? positive : (v < 0.0 ? negative : "");
  };
  return fmt::format("{:.1f}{}, {:.1f}{}", std::fabs(north_south), letter(north_south, "N", "S"),
                     std::fabs(east_west), letter(east_west, "E", "W"));
}

std::string contract_location_text(const std::optional<std::pair<double, double>>& coordinates) {
  if (!coordinates) {
    return "Indoors";
  }
  return location_string(coordinates->first, coordinates->second);
}

}  // namespace ostrel::client_model

#pragma once

// The cleanup steps of shutdown, in the order the served game's client ran them, and the log
// of what each did.

#include <ostrel/client-platform/shell.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_runtime {

enum class Step : std::uint8_t {
  DetachUiPreferences = 0,
  SaveKeyMap = 1,
  Disconnect = 2,
  CommunicationSystem = 3,
  CleanupNet = 4,
  LanguageInfo = 5,
  CleanupUi = 6,
  CleanupPreferences = 7,
  DeleteGlobals = 8,
  CleanupDatabase = 9,
  SoundManager = 10,
  ReleaseClient = 11,
  WaitIdle = 12,
};

inline constexpr std::size_t kCleanupSteps = 13;

std::string_view name(Step step);
void write_form(std::string& out, Step step);

// The steps in the order they ran, each with its outcome.
struct CleanupLog {
  std::vector<std::pair<Step, client_platform::shutdown::Outcome>> steps;

  void push(Step step, client_platform::shutdown::Outcome outcome) {
    steps.emplace_back(step, outcome);
  }
  friend bool operator==(const CleanupLog&, const CleanupLog&) = default;
};

void write_form(std::string& out, const CleanupLog& log);

}  // namespace ostrel::client_runtime

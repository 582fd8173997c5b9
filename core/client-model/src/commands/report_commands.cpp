#include <ostrel/client-model/commands/report_commands.hpp>

#include <fmt/format.h>

#include <ostrel/client-contract/ascii.hpp>

namespace ostrel::client_model::report {

namespace {

std::expected<void, std::string> no_words(const std::vector<std::string>& words,
                                          std::string_view command, std::string_view usage) {
  if (!words.empty()) {
    return std::unexpected(fmt::format("Too many words after @{}. {}", command, usage));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> parse_report(const std::vector<std::string>& words) {
  return no_words(words, "report", kReportUsage);
}

std::expected<void, std::string> parse_min_report(const std::vector<std::string>& words) {
  return no_words(words, "minreport", kMinReportUsage);
}

std::expected<std::uint32_t, std::string> parse_capture(const std::vector<std::string>& words) {
  if (words.empty()) {
    return kDefaultCaptureSeconds;
  }
  if (words.size() > 1) {
    return std::unexpected(fmt::format("Too many words after @perfcapture. {}", kCaptureUsage));
  }
  const auto seconds = client_contract::parse_unsigned_decimal(words[0]);
  if (!seconds || *seconds < 1 || *seconds > kLongestCaptureSeconds) {
    return std::unexpected(
        fmt::format("\"{}\" is not a number of seconds. {}", words[0], kCaptureUsage));
  }
  return *seconds;
}

std::string capture_started(std::uint32_t seconds) {
  if (seconds == 1) {
    return "Recording a performance capture for 1 second.";
  }
  return fmt::format("Recording a performance capture for {} seconds.", seconds);
}

std::string capture_saved(std::string_view path, std::string_view summary) {
  return fmt::format("Performance capture saved: {}\n{}", path, summary);
}

std::string capture_failed(std::string_view error) {
  return fmt::format("The performance capture could not be saved: {}", error);
}

std::string copied(std::uint64_t nearby, std::uint64_t total) {
  if (nearby == 0) {
    return "The report is on the clipboard.";
  }
  if (nearby == 1) {
    return "The report and 1 nearby object are on the clipboard.";
  }
  if (nearby < total) {
    return fmt::format("The report and the {} nearest objects are on the clipboard.", nearby);
  }
  return fmt::format("The report and {} nearby objects are on the clipboard.", nearby);
}

}  // namespace ostrel::client_model::report

#pragma once

// The words of the diagnostic commands @report, @minreport and @perfcapture, and the
// feedback lines the runtime prints once a report is on the clipboard or a performance
// capture has started, been saved or failed. The reports and the capture themselves belong
// to the runtime.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::client_model::report {

inline constexpr std::string_view kReportUsage = "@report takes no words.";
inline constexpr std::string_view kMinReportUsage = "@minreport takes no words.";
inline constexpr std::string_view kCaptureUsage =
    "@perfcapture takes a number of seconds from 1 to 60, or none for 10.";

// Seconds recorded by a bare @perfcapture, and the most it takes.
inline constexpr std::uint32_t kDefaultCaptureSeconds = 10;
inline constexpr std::uint32_t kLongestCaptureSeconds = 60;

// Nothing when the words are right, else the error text.
std::expected<void, std::string> parse_report(const std::vector<std::string>& words);
std::expected<void, std::string> parse_min_report(const std::vector<std::string>& words);
// The seconds to record, or the error text.
std::expected<std::uint32_t, std::string> parse_capture(const std::vector<std::string>& words);

std::string capture_started(std::uint32_t seconds);
std::string capture_saved(std::string_view path, std::string_view summary);
std::string capture_failed(std::string_view error);
// A report with `nearby` of the `total` objects around written into it.
std::string copied(std::uint64_t nearby, std::uint64_t total);

}  // namespace ostrel::client_model::report

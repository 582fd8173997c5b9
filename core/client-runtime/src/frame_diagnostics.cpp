// The diagnostics records in their headless form.

#include <ostrel/client-runtime/ports.hpp>

#include <fmt/format.h>

#include <fstream>
#include <system_error>

namespace ostrel::client_runtime {

namespace {

// The slow-frame log keeps this much history.
constexpr double kHitchHistorySecs = 30.0;
constexpr std::size_t kHitchHistoryFrames = 8000;

constexpr std::uint32_t kPanelLineHeight = 16;
constexpr std::uint32_t kPanelGlyphWidth = 8;

void write_pairs(std::string& out, const TextPairs& pairs) {
  for (const auto& [name, value] : pairs) {
    out += fmt::format("{}: {}\n", name, value);
  }
}

}  // namespace

FrameStart FrameRing::frame_started(primitives::LocalTime now, const PhaseTimes& last_phase_times) {
  const std::optional<double> previous = std::exchange(previous_, now.value);
  if (!previous) {
    return {};
  }
  const auto frame_time = static_cast<float>(now.value - *previous);
  if (samples_.size() == kSamples) {
    samples_.pop_front();
  }
  samples_.push_back({last_phase_times, frame_time});
  return {true, frame_time};
}

FrameStart HeadlessDiagnostics::frame_started(primitives::LocalTime now,
                                              const PhaseTimes& last_phase_times) {
  return ring_.frame_started(now, last_phase_times);
}

void HeadlessDiagnostics::start_capture(std::uint32_t frames, std::optional<std::string> name,
                                        std::uint32_t tag) {
  capture_ = Capture{frames, std::move(name), tag, std::nullopt, {}};
}

bool HeadlessDiagnostics::capture_frame(double raw_time, std::optional<CaptureFrame> frame) {
  if (!capture_) {
    return false;
  }
  if (!capture_->started_at) {
    capture_->started_at = raw_time;
    return false;
  }
  if (frame) {
    capture_->recorded.push_back(std::move(*frame));
  }
  return capture_->recorded.size() >= capture_->frames;
}

std::vector<CaptureFrame> HeadlessDiagnostics::captured() const {
  return capture_ ? capture_->recorded : std::vector<CaptureFrame>{};
}

std::optional<FinishedCapture> HeadlessDiagnostics::finish_capture(const TextPairs& pairs) {
  if (!capture_) {
    return std::nullopt;
  }
  Capture capture = std::move(*std::exchange(capture_, std::nullopt));
  std::string text;
  write_pairs(text, pairs);
  double total = 0.0;
  for (const CaptureFrame& frame : capture.recorded) {
    text += fmt::format("frame {:.6f}\n", frame.frame_time);
    total += frame.frame_time;
  }
  const double mean_ms = capture.recorded.empty()
                             ? 0.0
                             : total * 1000.0 / static_cast<double>(capture.recorded.size());
  return FinishedCapture{
      std::move(capture.name), capture.tag, std::move(text),
      fmt::format("{} frames, {:.2f} ms a frame on average", capture.recorded.size(), mean_ms)};
}

std::string HeadlessDiagnostics::capture_file_name(std::int64_t unix_seconds,
                                                   std::int32_t utc_offset) const {
  return fmt::format("perf-capture-{}.txt", unix_seconds + utc_offset);
}

std::optional<HitchRequest> HeadlessDiagnostics::hitch_record(const HitchSample& sample) {
  hitch_frames_.push_back(sample);
  std::size_t drop = 0;
  while (drop < hitch_frames_.size() &&
         (hitch_frames_.size() - drop > kHitchHistoryFrames ||
          hitch_frames_[drop].start < sample.start - kHitchHistorySecs)) {
    ++drop;
  }
  hitch_frames_.erase(hitch_frames_.begin(),
                      hitch_frames_.begin() + static_cast<std::ptrdiff_t>(drop));
  return std::nullopt;
}

std::string HeadlessDiagnostics::hitch_report(const HitchRequest& request, const TextPairs& pairs) {
  std::string text = fmt::format("kind: {}\n", request.kind);
  write_pairs(text, pairs);
  for (const HitchSample& frame : hitch_frames_) {
    text += fmt::format("{:.6f} {:.3f}\n", frame.start, frame.frame_time_ms);
  }
  return text;
}

std::string HeadlessDiagnostics::hitch_file_name(std::uint32_t kind, std::int64_t unix_seconds,
                                                 std::int32_t utc_offset) const {
  return fmt::format("hitch-{}-{}.txt", kind, unix_seconds + utc_offset);
}

std::filesystem::path HeadlessDiagnostics::hitch_folder(
    const std::filesystem::path& settings) const {
  return settings / "logs" / "hitches";
}

std::expected<std::filesystem::path, std::string> write_report_file(
    const std::filesystem::path& folder, std::string_view name, std::string_view text) {
  std::error_code error;
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, error);
    if (error) {
      return std::unexpected(
          fmt::format("the folder {} could not be made: {}", folder.string(), error.message()));
    }
  }
  const std::filesystem::path path = folder / name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) {
    return std::unexpected(fmt::format("{} could not be written", path.string()));
  }
  return path;
}

std::expected<std::filesystem::path, std::string> HeadlessDiagnostics::hitch_write(
    const std::filesystem::path& folder, std::string_view name, std::string_view text) {
  return write_report_file(folder, name, text);
}

client_platform::OverlaySheet HeadlessDiagnostics::font_sheet() const {
  client_platform::OverlaySheet sheet;
  sheet.width = kPanelGlyphWidth;
  sheet.height = kPanelLineHeight;
  sheet.rgba.assign(std::size_t{sheet.width} * sheet.height * 4, 255);
  return sheet;
}

std::vector<std::string> HeadlessDiagnostics::panel_lines(std::optional<std::uint32_t> render_scale,
                                                          std::string_view build_id) const {
  double total = 0.0;
  for (const FrameRing::Sample& sample : ring_.samples()) {
    total += sample.frame_time;
  }
  const std::size_t count = ring_.samples().size();
  std::vector<std::string> lines{
      fmt::format("{} frames, {:.2f} ms", count,
                  count == 0 ? 0.0 : total * 1000.0 / static_cast<double>(count))};
  if (render_scale) {
    lines.push_back(fmt::format("render scale {}%", *render_scale));
  }
  if (!build_id.empty()) {
    lines.emplace_back(build_id);
  }
  return lines;
}

std::vector<client_platform::OverlayItem> HeadlessDiagnostics::panel_items(
    const std::vector<std::string>& lines, client_platform::Size size) const {
  std::vector<client_platform::OverlayItem> items;
  float y = 0.0F;
  for (const std::string& line : lines) {
    const auto width = static_cast<float>(line.size() * kPanelGlyphWidth);
    items.push_back(
        {kFontKey,
         static_cast<float>(size.width) - width,
         y,
         width,
         static_cast<float>(kPanelLineHeight),
         {0.0F, 0.0F, static_cast<float>(kPanelGlyphWidth), static_cast<float>(kPanelLineHeight)}});
    y += static_cast<float>(kPanelLineHeight);
  }
  return items;
}

}  // namespace ostrel::client_runtime

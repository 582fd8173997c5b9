#pragma once

// What the frame hands its diagnostics records and gets back: the statistics' answer at a
// frame's start, a performance capture's frames and finished file, the slow-frame log's samples
// and report requests, the performance panel's lines. The records themselves sit behind the
// App's diagnostics port (ports.hpp); `HeadlessDiagnostics` is their headless form.

#include <ostrel/client-platform/present.hpp>
#include <ostrel/client-runtime/frame_events.hpp>
#include <ostrel/primitives/time.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_runtime {

// Ordered name and value texts that describe the client in a written report.
using TextPairs = std::vector<std::pair<std::string, std::string>>;

// The statistics' answer at a frame's start: whether a frame came before, and its frame time
// (between the two starts) in seconds.
struct FrameStart {
  bool had_previous = false;
  float frame_time = 0.0F;
  friend bool operator==(const FrameStart&, const FrameStart&) = default;
};

// One frame as a performance capture records it.
struct CaptureFrame {
  float frame_time = 0.0F;
  PhaseTimes phase_times{};
  std::optional<client_platform::FrameCosts> costs;
  friend bool operator==(const CaptureFrame&, const CaptureFrame&) = default;
};

// A capture taken out when complete: its own file name (if any), the tag of its chat line, the
// file's text and the one-sentence summary.
struct FinishedCapture {
  std::optional<std::string> name;
  std::uint32_t tag = 0;
  std::string text;
  std::string sentence;
};

// Where a sample's frame was: placed in a world, placed in explore mode, or nowhere.
enum class PlaceKind : std::uint32_t { World = 0, Explore = 1, None = 2 };

// The frame that just ended, for the slow-frame log. Times in milliseconds, the start in
// seconds since bring-up.
struct HitchSample {
  double start = 0.0;
  float frame_time_ms = 0.0F;
  PhaseTimes phase_ms{};
  std::optional<client_platform::FrameCosts> costs;
  PlaceKind kind = PlaceKind::None;
  float explore_speed = 0.0F;
  std::array<std::int32_t, 2> landblock{};
  std::array<float, 2> local{};
  float z = 0.0F;
  float horizontal_speed = 0.0F;
  float vertical_speed = 0.0F;
  friend bool operator==(const HitchSample&, const HitchSample&) = default;
};

// A report the slow-frame log asks for: kind 0 for slow frames it found itself, others on the
// player's request.
struct HitchRequest {
  std::uint32_t kind = 0;
  friend bool operator==(const HitchRequest&, const HitchRequest&) = default;
};

// A point in global units: 192 to a landblock, counted from the map's corner.
struct GlobalPoint {
  double x = 0.0;
  double y = 0.0;
  float z = 0.0F;
  friend bool operator==(const GlobalPoint&, const GlobalPoint&) = default;
};

// The point `local` of the cell: its landblock from bits 24 to 31 (x) and 16 to 23 (y).
GlobalPoint global_point(std::uint32_t cell, const std::array<float, 3>& local);
// The point `local` of the landblock (x, y).
GlobalPoint global_point(std::int32_t block_x, std::int32_t block_y,
                         const std::array<float, 3>& local);

// The landblock a global coordinate lies in; a coordinate that is not a number, or whose
// landblock lies outside the 32-bit range, gives the smallest 32-bit value.
std::int32_t landblock_of(double global);

// The sample placed at the point: its landblock, its local part and its height.
void place_sample(HitchSample& sample, const GlobalPoint& point);

// The speeds of the sample against the recent frames (newest last): from the oldest
// positioned frame that started no more than 0.25 s before it; zero without one.
std::pair<float, float> sample_speeds(std::span<const HitchSample> recent,
                                      const HitchSample& sample);

// Writes the text into the folder's file of that name (an absolute name stands as it is),
// making the folder and its missing parents first and replacing an older file; the path
// written, or why not.
std::expected<std::filesystem::path, std::string> write_report_file(
    const std::filesystem::path& folder, std::string_view name, std::string_view text);

// Ring of the most recent frames' timings.
class FrameRing {
 public:
  static constexpr std::size_t kSamples = 240;

  struct Sample {
    PhaseTimes phase_times{};
    float frame_time = 0.0F;
  };

  // Notes the start; from the second call on appends a sample of the frame that ended.
  FrameStart frame_started(primitives::LocalTime now, const PhaseTimes& last_phase_times);
  const std::deque<Sample>& samples() const { return samples_; }

 private:
  std::optional<double> previous_;
  std::deque<Sample> samples_;
};

}  // namespace ostrel::client_runtime

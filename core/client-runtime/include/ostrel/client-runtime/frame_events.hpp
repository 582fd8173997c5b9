#pragma once

// Two small records watch the fourteen phases of a frame. `FrameSpans` times the phases of one
// frame: the seconds spent in each. `FrameEvents` is the journal of the run: every noteworthy
// thing a frame does is pushed as a `FrameEvent`; it keeps per-kind counts and totals for the
// whole run, the latest event of each kind, and the event lists of the last 64 frames.
//
// Both are single-threaded records of the frame driver. Once their lists have grown to a
// frame's size nothing in them allocates: a drained list handed back with `recycle` carries
// its storage into the next frame, and the history reuses the storage of the frame it drops.

#include <ostrel/client-platform/clock.hpp>
#include <ostrel/primitives/log.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::client_runtime {

// One timed phase of a frame, in the order the frame runs them.
enum class FrameStep : std::uint8_t {
  UiQueue = 0,
  Clock = 1,
  WindowEvents = 2,
  Network = 3,
  LoginEvents = 4,
  Packets = 5,
  AssetCache = 6,
  Ui = 7,
  World = 8,
  PrepareDevice = 9,
  BeginFrame = 10,
  DrawWorld = 11,
  PresentFrame = 12,
  Pace = 13,
};

inline constexpr std::size_t kFrameSteps = 14;

// The name in frame-time tables, the slow-frame log and the performance capture ("ui_queue").
std::string_view short_name(FrameStep step);
// The name of the phase's log span ("ui-queue").
std::string_view span_name(FrameStep step);
void write_form(std::string& out, FrameStep step);

using PhaseTimes = std::array<float, kFrameSteps>;

// The phase times of one frame, one monotonic reading per phase boundary. When the log filter
// lets them through, the frame opens the log span "frame" (at debug, with its number) and each
// phase the span "step" (at trace, with the phase's span name) inside it; otherwise no span is
// made at all. The record stays where `begin` made it, on the frame thread that opened its spans:
// it is neither copied nor moved.
class FrameSpans {
 public:
  // Starts frame `n` (the frames presented so far plus one): every phase at zero, none
  // running. The phases are timed on `time`.
  static FrameSpans begin(std::uint64_t n,
                          const client_platform::TimeSource& time = client_platform::system_time());

  // Ends the running phase, adding its time, and starts `index`.
  void step(FrameStep index);
  // Ends the running phase and gives the seconds of every phase; a second call adds nothing.
  // The phase's span stays open until the record is dropped.
  PhaseTimes times();

  std::uint64_t frame() const { return frame_; }
  FrameStep phase() const { return phase_; }
  bool phase_running() const { return phase_started_.has_value(); }
  const PhaseTimes& seconds() const { return seconds_; }

 private:
  FrameSpans(std::uint64_t n, const client_platform::TimeSource& time);
  void close_phase(std::chrono::nanoseconds now);

  // Declared first, so that the phase's span closes before the frame's.
  std::optional<primitives::log::Span> frame_span_;
  std::optional<primitives::log::Span> phase_span_;
  std::uint64_t frame_;
  const client_platform::TimeSource* time_;
  FrameStep phase_ = FrameStep::UiQueue;
  std::optional<std::chrono::nanoseconds> phase_started_;
  PhaseTimes seconds_{};
};

// What a frame reports. The names follow the frame driver's table.
enum class FrameEventKind : std::uint8_t {
  PhaseStarted = 0,
  FramePresented = 1,
  KeyActionHandled = 2,
  MovementCommandAccepted = 3,
  TravelStepped = 4,
  JumpReleased = 5,
  NewForwardMovement = 6,
  AttackAbortRequest = 7,
  PlayerModuleSaved = 8,
  CameraTurnApplied = 9,
  WorldTornDown = 10,
  RenderUpdateFailed = 11,
  RenderPreferencesApplied = 12,
  ControlChecked = 13,
  PlayerDispatchesServed = 14,
  PlayerTeleportCompleted = 15,
  PlayerDispatchesSkipped = 16,
  ObjectsResynced = 17,
  ControlTransferred = 18,
  MotionFinished = 19,
  Unassigned = 20,
  CharacterStopped = 21,
  ScreenshotSaved = 22,
  ScreenshotRefused = 23,
};

inline constexpr std::size_t kFrameEventKinds = 24;

std::string_view name(FrameEventKind kind);

// The payload a kind carries.
enum class PayloadForm : std::uint8_t { None, Byte, Word, SubKindValue };

PayloadForm payload_form(FrameEventKind kind);

// One event: a kind and the payload of its form. A kind that carries none holds zeros.
class FrameEvent {
 public:
  FrameEvent() = default;

  // Kinds without a payload.
  static FrameEvent of(FrameEventKind kind);
  static FrameEvent phase_started(FrameStep step);
  // Kinds with an 8-bit payload: 2 (route), 11 (which update), 18 (source), 20.
  static FrameEvent with_byte(FrameEventKind kind, std::uint8_t value);
  // Kinds with a 32-bit payload: 5 (the jump release's result), 10 (texture slots released).
  static FrameEvent with_word(FrameEventKind kind, std::uint32_t value);
  // Kind 16: a sub-kind and a count.
  static FrameEvent with_sub_kind(FrameEventKind kind, std::uint8_t sub_kind, std::uint64_t value);

  FrameEventKind kind() const { return kind_; }
  std::uint8_t byte() const { return byte_; }
  std::uint32_t word() const { return word_; }
  std::uint64_t value() const { return value_; }
  // The quantity the event adds to its kind's total: the jump release's result counts 1 when
  // not zero, the texture slots, the skipped dispatches and kind 20 their value, every other
  // event 1.
  std::uint64_t quantity() const;

  friend bool operator==(const FrameEvent&, const FrameEvent&) = default;

 private:
  FrameEvent(FrameEventKind kind, std::uint8_t byte, std::uint32_t word, std::uint64_t value)
      : kind_(kind), byte_(byte), word_(word), value_(value) {}

  FrameEventKind kind_ = FrameEventKind::PhaseStarted;
  std::uint8_t byte_ = 0;
  std::uint32_t word_ = 0;
  std::uint64_t value_ = 0;
};

void write_form(std::string& out, const FrameEvent& event);

// The frame journal of a run.
class FrameEvents {
 public:
  static constexpr std::size_t kHistoryFrames = 64;

  explicit FrameEvents(std::size_t history_len = kHistoryFrames);

  void push(FrameEvent event);
  // Ends the frame: gives its events and keeps a copy in the history.
  std::vector<FrameEvent> drain_frame();
  // Hands a drained list back, so that its storage serves a later frame.
  void recycle(std::vector<FrameEvent> list);

  // This frame's events and its phases, in order.
  std::span<const FrameEvent> events() const { return events_; }
  std::span<const FrameStep> steps() const { return steps_; }
  // The frames kept, oldest first.
  std::size_t history_size() const { return history_count_; }
  std::span<const FrameEvent> history(std::size_t index) const;
  std::size_t history_len() const { return history_len_; }
  // The latest event of the kind; zeros when the kind never occurred.
  const FrameEvent& last(FrameEventKind kind) const;
  std::uint64_t frames() const { return frames_; }
  std::uint64_t count(FrameEventKind kind) const;
  std::uint64_t total(FrameEventKind kind) const;

 private:
  std::vector<FrameEvent> events_;
  std::vector<FrameStep> steps_;
  // A ring of `history_len_` lists; `history_first_` is the oldest of `history_count_`.
  std::vector<std::vector<FrameEvent>> history_;
  std::size_t history_first_ = 0;
  std::size_t history_count_ = 0;
  std::array<FrameEvent, kFrameEventKinds> last_{};
  std::size_t history_len_;
  std::uint64_t frames_ = 0;
  std::array<std::uint64_t, kFrameEventKinds> counts_{};
  std::array<std::uint64_t, kFrameEventKinds> totals_{};
  // Storage handed back, for the next frame's events.
  std::vector<FrameEvent> spare_;
};

}  // namespace ostrel::client_runtime

#include <ostrel/client-runtime/frame_events.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/thread.hpp>

#include <utility>

namespace ostrel::client_runtime {

using std::chrono::nanoseconds;

namespace {

struct StepNames {
  std::string_view short_name;
  std::string_view span_name;
};

// The two lists differ in form (underscores against hyphens) and in three names.
constexpr std::array<StepNames, kFrameSteps> kStepNames{{
    {"ui_queue", "ui-queue"},
    {"clock", "clock-sample"},
    {"window_events", "window-events"},
    {"network", "network"},
    {"login_events", "login-events"},
    {"packets", "packets"},
    {"asset_cache", "asset-cache"},
    {"ui", "ui"},
    {"world", "world-view"},
    {"prepare_device", "prepare-device"},
    {"begin_frame", "begin-frame"},
    {"draw_world", "draw-world"},
    {"present_frame", "present-frame"},
    {"pace", "pace-frame"},
}};

constexpr std::array<std::string_view, kFrameEventKinds> kKindNames{
    "PhaseStarted",
    "FramePresented",
    "KeyActionHandled",
    "MovementCommandAccepted",
    "TravelStepped",
    "JumpReleased",
    "NewForwardMovement",
    "AttackAbortRequest",
    "PlayerModuleSaved",
    "CameraTurnApplied",
    "WorldTornDown",
    "RenderUpdateFailed",
    "RenderPreferencesApplied",
    "ControlChecked",
    "PlayerDispatchesServed",
    "PlayerTeleportCompleted",
    "PlayerDispatchesSkipped",
    "ObjectsResynced",
    "ControlTransferred",
    "MotionFinished",
    "Unassigned",
    "CharacterStopped",
    "ScreenshotSaved",
    "ScreenshotRefused",
};

std::size_t index_of(FrameEventKind kind) {
  return static_cast<std::size_t>(kind);
}

void require_form(FrameEventKind kind, PayloadForm form) {
  if (index_of(kind) >= kFrameEventKinds || payload_form(kind) != form) {
    primitives::thread::invariant_failed("a frame event was made with another kind's payload");
  }
}

}  // namespace

std::string_view short_name(FrameStep step) {
  const auto index = static_cast<std::size_t>(step);
  return index < kFrameSteps ? kStepNames[index].short_name : std::string_view("?");
}

std::string_view span_name(FrameStep step) {
  const auto index = static_cast<std::size_t>(step);
  return index < kFrameSteps ? kStepNames[index].span_name : std::string_view("?");
}

void write_form(std::string& out, FrameStep step) {
  out += short_name(step);
}

// FrameSpans

FrameSpans::FrameSpans(std::uint64_t n, const client_platform::TimeSource& time)
    : frame_(n), time_(&time) {
  if (primitives::log::enabled(primitives::log::Level::Debug, log_targets::kFrame)) {
    frame_span_.emplace(primitives::log::Level::Debug, log_targets::kFrame, "frame",
                        primitives::log::fields(primitives::log::field("n", n)));
  }
}

FrameSpans FrameSpans::begin(std::uint64_t n, const client_platform::TimeSource& time) {
  return FrameSpans(n, time);
}

void FrameSpans::close_phase(nanoseconds now) {
  if (!phase_started_ || static_cast<std::size_t>(phase_) >= kFrameSteps) {
    return;
  }
  const nanoseconds elapsed = now > *phase_started_ ? now - *phase_started_ : nanoseconds(0);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto fraction = elapsed - whole;
  seconds_[static_cast<std::size_t>(phase_)] +=
      static_cast<float>(whole.count()) + static_cast<float>(fraction.count()) / 1e9F;
}

void FrameSpans::step(FrameStep index) {
  phase_span_.reset();
  const nanoseconds now = time_->monotonic();
  close_phase(now);
  phase_ = index;
  phase_started_ = now;
  if (primitives::log::enabled(primitives::log::Level::Trace, log_targets::kFrame)) {
    phase_span_.emplace(primitives::log::Level::Trace, log_targets::kFrame, "step",
                        primitives::log::fields(primitives::log::field("name", span_name(index))));
  }
}

PhaseTimes FrameSpans::times() {
  close_phase(time_->monotonic());
  phase_started_.reset();
  return seconds_;
}

// FrameEvent

std::string_view name(FrameEventKind kind) {
  const auto index = index_of(kind);
  return index < kFrameEventKinds ? kKindNames[index] : std::string_view("?");
}

PayloadForm payload_form(FrameEventKind kind) {
  switch (kind) {
    case FrameEventKind::PhaseStarted:
    case FrameEventKind::KeyActionHandled:
    case FrameEventKind::RenderUpdateFailed:
    case FrameEventKind::ControlTransferred:
    case FrameEventKind::Unassigned:
      return PayloadForm::Byte;
    case FrameEventKind::JumpReleased:
    case FrameEventKind::WorldTornDown:
      return PayloadForm::Word;
    case FrameEventKind::PlayerDispatchesSkipped:
      return PayloadForm::SubKindValue;
    default:
      return PayloadForm::None;
  }
}

FrameEvent FrameEvent::of(FrameEventKind kind) {
  require_form(kind, PayloadForm::None);
  return {kind, 0, 0, 0};
}

FrameEvent FrameEvent::phase_started(FrameStep step) {
  return {FrameEventKind::PhaseStarted, static_cast<std::uint8_t>(step), 0, 0};
}

FrameEvent FrameEvent::with_byte(FrameEventKind kind, std::uint8_t value) {
  require_form(kind, PayloadForm::Byte);
  return {kind, value, 0, 0};
}

FrameEvent FrameEvent::with_word(FrameEventKind kind, std::uint32_t value) {
  require_form(kind, PayloadForm::Word);
  return {kind, 0, value, 0};
}

FrameEvent FrameEvent::with_sub_kind(FrameEventKind kind, std::uint8_t sub_kind,
                                     std::uint64_t value) {
  require_form(kind, PayloadForm::SubKindValue);
  return {kind, sub_kind, 0, value};
}

std::uint64_t FrameEvent::quantity() const {
  switch (kind_) {
    case FrameEventKind::JumpReleased:
      return word_ != 0 ? 1 : 0;
    case FrameEventKind::WorldTornDown:
      return word_;
    case FrameEventKind::PlayerDispatchesSkipped:
      return value_;
    case FrameEventKind::Unassigned:
      return byte_;
    default:
      return 1;
  }
}

void write_form(std::string& out, const FrameEvent& event) {
  const auto kind = name(event.kind());
  switch (payload_form(event.kind())) {
    case PayloadForm::None:
      out += kind;
      break;
    case PayloadForm::Byte:
      primitives::write_wrapped(out, kind, event.byte());
      break;
    case PayloadForm::Word:
      primitives::write_wrapped(out, kind, event.word());
      break;
    case PayloadForm::SubKindValue:
      primitives::RecordForm(out, kind)
          .field("sub_kind", event.byte())
          .field("value", event.value())
          .end();
      break;
  }
}

// FrameEvents

FrameEvents::FrameEvents(std::size_t history_len)
    : history_(history_len), history_len_(history_len) {}

void FrameEvents::push(FrameEvent event) {
  const auto kind = index_of(event.kind());
  counts_[kind] += 1;
  totals_[kind] += event.quantity();
  last_[kind] = event;
  if (event.kind() == FrameEventKind::PhaseStarted) {
    steps_.push_back(static_cast<FrameStep>(event.byte()));
  }
  events_.push_back(event);
}

std::vector<FrameEvent> FrameEvents::drain_frame() {
  std::vector<FrameEvent> taken = std::move(events_);
  events_ = std::move(spare_);
  events_.clear();
  spare_ = {};
  steps_.clear();
  if (history_len_ != 0) {
    std::size_t slot = 0;
    if (history_count_ < history_len_) {
      slot = (history_first_ + history_count_) % history_len_;
      ++history_count_;
    } else {
      // The oldest frame goes; its storage takes the newest.
      slot = history_first_;
      history_first_ = (history_first_ + 1) % history_len_;
    }
    history_[slot].assign(taken.begin(), taken.end());
  }
  ++frames_;
  return taken;
}

void FrameEvents::recycle(std::vector<FrameEvent> list) {
  list.clear();
  // Straight into this frame's list while nothing has been pushed to it yet.
  if (events_.empty() && list.capacity() > events_.capacity()) {
    std::swap(events_, list);
  }
  if (list.capacity() > spare_.capacity()) {
    spare_ = std::move(list);
  }
}

std::span<const FrameEvent> FrameEvents::history(std::size_t index) const {
  if (index >= history_count_) {
    return {};
  }
  return history_[(history_first_ + index) % history_len_];
}

const FrameEvent& FrameEvents::last(FrameEventKind kind) const {
  return last_[index_of(kind)];
}

std::uint64_t FrameEvents::count(FrameEventKind kind) const {
  return counts_[index_of(kind)];
}

std::uint64_t FrameEvents::total(FrameEventKind kind) const {
  return totals_[index_of(kind)];
}

}  // namespace ostrel::client_runtime

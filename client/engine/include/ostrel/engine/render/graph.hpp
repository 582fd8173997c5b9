#pragma once

// The frame graph: the world frame declared once as an ordered list of named passes, each a
// compute or a render pass naming the resources it reads and writes, with the resources that
// come from outside the frame (imports) and those that leave it (exports). The declaration is
// checked before any pipeline exists, so a pass that reads what nothing made, or makes what
// nothing uses, stops the renderer from being built instead of drawing a wrong picture.
//
// Each frame the recorder is the only way the renderer opens its passes: every declared pass
// is recorded or skipped, in declared order, with its declared kind; anything else is a broken
// invariant of the renderer and stops the program. Each recorded pass is bracketed by two GPU
// timestamps, read back once the GPU has finished the frame into a time per pass and per frame.
// At most one measured frame is in flight; frames recorded meanwhile carry no timestamps.
//
// Names are static text compared by content; the graph tracks only names and order.
//
// Threads: everything runs on the thread that owns the renderer; the GPU's callbacks (work
// done, mapping done) run inside a device poll and only set shared flags.

#include <ostrel/engine/render/error.hpp>

#include <ostrel/gpu/device.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::engine {

struct Gpu;

enum class PassKind : std::uint8_t { Compute, Render };

struct PassDecl {
  std::vector<std::string_view> reads;
  std::vector<std::string_view> writes;
  std::string_view name;
  PassKind kind = PassKind::Render;
};

struct GraphDecl {
  // In recording order.
  std::vector<PassDecl> passes;
  std::vector<std::string_view> imports;
  std::vector<std::string_view> exports;

  // The first failure, in this order: a repeated pass name; a read that no earlier pass
  // writes and nothing imports (a pass's own writes do not count); once every pass has passed
  // those, a write that no later pass reads and that is not exported, judged for each writer.
  std::expected<void, GraphError> validate() const;
};

// The world frame: 56 passes, 16 compute and 40 render, with their reads and writes, ten
// imports and three exports.
GraphDecl graph_decl();

// Two timestamps per pass; 0 when that does not fit 32 bits.
std::uint32_t timestamp_queries(std::size_t passes);

struct PassTime {
  std::string_view name;
  double ms = 0.0;
  friend bool operator==(const PassTime&, const PassTime&) = default;
};

class FrameGraph;

// One frame's recording on its command encoder. It refers to its graph, which stays where it
// is until the frame is recorded.
class FrameRecorder {
 public:
  FrameRecorder(FrameRecorder&&) noexcept = default;
  FrameRecorder& operator=(FrameRecorder&&) = delete;

  // Opens the declared render pass `name`, labelled with it, timestamped when the frame is
  // measured.
  gpu::RenderPassEncoder render(
      std::string_view name, std::span<const std::optional<gpu::RenderPassColorAttachment>> colours,
      const std::optional<gpu::RenderPassDepthStencilAttachment>& depth = std::nullopt);
  gpu::ComputePassEncoder compute(std::string_view name);
  // Passes over the declared pass `name` of that kind; it reads 0 ms.
  void skip(std::string_view name, PassKind kind);

  // The encoder, for what the renderer records between passes (copies, clears).
  gpu::CommandEncoder& encoder() { return encoder_; }
  // Hands back the encoder recorded so far, to be finished and submitted, and goes on on
  // `fresh`; the passes after it are timed into the same frame.
  gpu::CommandEncoder swap_encoder(gpu::CommandEncoder fresh);
  // The encoder once every declared pass is recorded or skipped; stops the program with
  // "frame graph: passes left unrecorded" otherwise.
  gpu::CommandEncoder finish() &&;

  // The index of the next declared pass.
  std::size_t next() const { return next_; }
  // Whether this frame writes timestamps.
  bool stamping() const { return stamping_; }

 private:
  friend class FrameGraph;
  FrameRecorder(FrameGraph& graph, gpu::CommandEncoder encoder, bool stamping);
  // The declared index of the pass being opened, after the order and kind check.
  std::size_t advance(std::string_view name, PassKind kind);
  std::optional<gpu::PassTimestampWrites> timestamps(std::size_t index) const;

  FrameGraph* graph_;
  gpu::CommandEncoder encoder_;
  std::size_t next_ = 0;
  bool stamping_ = false;
};

enum class CollectWait : std::uint8_t { No, Yes };

class FrameGraph {
 public:
  // Checks the declaration (its GraphError comes back as the engine's frame graph error) and,
  // when the device has timestamp queries, makes the query set "pass timestamps" with its
  // "timestamp resolve" and "timestamp readback" buffers.
  static std::expected<FrameGraph, EngineError> create(const Gpu& gpu, GraphDecl decl);

  FrameGraph(FrameGraph&&) noexcept;
  FrameGraph& operator=(FrameGraph&&) noexcept;
  ~FrameGraph();

  const GraphDecl& decl() const { return decl_; }
  // Whether passes are timed at all (the device has timestamp queries).
  bool timed() const { return timer_ != nullptr; }
  // Whether a measured frame is on its way back.
  bool in_flight() const;

  // The recorder of a frame on `encoder`; the frame is measured when no measurement is in
  // flight.
  FrameRecorder begin(gpu::CommandEncoder encoder);
  // After the frame's command buffer is submitted: a measured frame waits for the GPU.
  void submitted(const gpu::Queue& queue);
  // Advances the read-back; never blocks without `wait`, and with it polls until the
  // measurement in flight completes or fails.
  void collect(const gpu::Device& device, CollectWait wait);

  // From the last completed measurement; empty until one completes.
  std::span<const PassTime> pass_times() const { return pass_times_; }
  // The GPU time of the last measured frame, 0 until one is measured.
  double frame_ms() const { return frame_ms_; }
  // Measurements completed so far.
  std::uint64_t measured_frames() const { return measured_frames_; }
  // The names of the passes skipped so far in the frame being measured, in order; empty
  // without timestamps.
  std::vector<std::string_view> skipped() const;

 private:
  friend class FrameRecorder;
  struct Timer;
  FrameGraph(GraphDecl decl, std::unique_ptr<Timer> timer);
  void finish_measurement(std::span<const std::uint64_t> stamps);

  GraphDecl decl_;
  std::unique_ptr<Timer> timer_;
  std::vector<PassTime> pass_times_;
  double frame_ms_ = 0.0;
  std::uint64_t measured_frames_ = 0;
  // Kept between passes and frames, so that opening a pass allocates nothing of the graph's.
  gpu::RenderPassDescriptor render_descriptor_;
  gpu::ComputePassDescriptor compute_descriptor_;
};

}  // namespace ostrel::engine

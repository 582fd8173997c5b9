#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/render/graph.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/thread.hpp>
#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace ostrel::engine {

namespace {

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A one-shot channel of the mapping's outcome, closed when its sender goes unused.
struct MapChannel {
  enum Value : int { Nothing, Mapped, Failed, Closed };
  std::atomic<int> value{Nothing};
};

class MapSender {
 public:
  explicit MapSender(std::shared_ptr<MapChannel> channel) : channel_(std::move(channel)) {}
  MapSender(const MapSender&) = delete;
  MapSender(MapSender&& other) noexcept = default;
  ~MapSender() {
    if (channel_) {
      channel_->value.store(MapChannel::Closed);
    }
  }
  void send(bool mapped) {
    channel_->value.store(mapped ? MapChannel::Mapped : MapChannel::Failed);
    channel_.reset();
  }

 private:
  std::shared_ptr<MapChannel> channel_;
};

}  // namespace

std::expected<void, GraphError> GraphDecl::validate() const {
  std::vector<std::string_view> available(imports.begin(), imports.end());
  std::vector<std::string_view> names;
  for (const PassDecl& pass : passes) {
    if (contains(names, pass.name)) {
      return std::unexpected(GraphError::duplicate_pass(std::string(pass.name)));
    }
    names.push_back(pass.name);
    for (const std::string_view read : pass.reads) {
      if (!contains(available, read)) {
        return std::unexpected(GraphError::unmet_read(std::string(pass.name), std::string(read)));
      }
    }
    available.insert(available.end(), pass.writes.begin(), pass.writes.end());
  }
  for (std::size_t i = 0; i < passes.size(); ++i) {
    for (const std::string_view write : passes[i].writes) {
      const bool read_later =
          std::any_of(passes.begin() + static_cast<std::ptrdiff_t>(i) + 1, passes.end(),
                      [&](const PassDecl& later) { return contains(later.reads, write); });
      if (!read_later && !contains(exports, write)) {
        return std::unexpected(GraphError::unused_write(std::string(write)));
      }
    }
  }
  return {};
}

std::uint32_t timestamp_queries(std::size_t passes) {
  if (passes > std::numeric_limits<std::uint32_t>::max() / 2) {
    return 0;
  }
  return static_cast<std::uint32_t>(passes * 2);
}

struct FrameGraph::Timer {
  struct Idle {};
  struct Submitted {
    std::shared_ptr<std::atomic<bool>> done;
  };
  struct Mapping {
    std::shared_ptr<MapChannel> channel;
  };

  gpu::QuerySet queries;
  gpu::Buffer resolve;
  gpu::Buffer readback;
  std::uint32_t count = 0;
  double period = 0.0;
  std::variant<Idle, Submitted, Mapping> state;
  // The recorders hold the graph by reference, so the frame's skips are kept behind a lock.
  std::mutex skipped_mutex;
  std::vector<std::uint32_t> skipped;
  bool stamping = false;

  std::uint64_t bytes() const { return std::uint64_t{count} * 8; }
};

std::expected<FrameGraph, EngineError> FrameGraph::create(const Gpu& gpu, GraphDecl decl) {
  if (auto valid = decl.validate(); !valid) {
    return std::unexpected(EngineError::graph(std::move(valid).error()));
  }
  const std::uint32_t count = timestamp_queries(decl.passes.size());
  if (!gpu.has(gpu::Feature::TimestampQuery) || count == 0) {
    return FrameGraph(std::move(decl), nullptr);
  }
  auto timer = std::make_unique<Timer>();
  timer->count = count;
  timer->queries = OSTREL_TRY(device_result(
      "pass timestamps",
      gpu.device.create_query_set({"pass timestamps", gpu::QueryType::Timestamp, count})));
  timer->resolve = OSTREL_TRY(device_result(
      "timestamp resolve",
      gpu.device.create_buffer({"timestamp resolve", timer->bytes(),
                                gpu::BufferUsage::QueryResolve | gpu::BufferUsage::CopySrc,
                                false})));
  timer->readback = OSTREL_TRY(device_result(
      "timestamp readback",
      gpu.device.create_buffer({"timestamp readback", timer->bytes(),
                                gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst, false})));
  timer->period = static_cast<double>(gpu.queue.timestamp_period());
  // Room for every pass, so that a skip never allocates.
  timer->skipped.reserve(decl.passes.size());
  return FrameGraph(std::move(decl), std::move(timer));
}

FrameGraph::FrameGraph(GraphDecl decl, std::unique_ptr<Timer> timer)
    : decl_(std::move(decl)), timer_(std::move(timer)) {
  pass_times_.reserve(decl_.passes.size());
}

FrameGraph::FrameGraph(FrameGraph&&) noexcept = default;
FrameGraph& FrameGraph::operator=(FrameGraph&&) noexcept = default;
FrameGraph::~FrameGraph() = default;

bool FrameGraph::in_flight() const {
  return timer_ && !std::holds_alternative<Timer::Idle>(timer_->state);
}

std::vector<std::string_view> FrameGraph::skipped() const {
  std::vector<std::string_view> names;
  if (!timer_) {
    return names;
  }
  std::lock_guard lock(timer_->skipped_mutex);
  for (const std::uint32_t index : timer_->skipped) {
    names.push_back(decl_.passes[index].name);
  }
  return names;
}

FrameRecorder FrameGraph::begin(gpu::CommandEncoder encoder) {
  if (timer_) {
    timer_->stamping = std::holds_alternative<Timer::Idle>(timer_->state);
    if (timer_->stamping) {
      std::lock_guard lock(timer_->skipped_mutex);
      timer_->skipped.clear();
    }
  }
  return FrameRecorder(*this, std::move(encoder), timer_ && timer_->stamping);
}

void FrameGraph::submitted(const gpu::Queue& queue) {
  if (!timer_ || !timer_->stamping) {
    return;
  }
  timer_->stamping = false;
  auto done = std::make_shared<std::atomic<bool>>(false);
  // A copy of the queue handle: the callback only sets the flag.
  gpu::Queue target = queue;
  target.on_submitted_work_done([done] { done->store(true); });
  timer_->state = Timer::Submitted{std::move(done)};
}

void FrameGraph::collect(const gpu::Device& device, CollectWait wait) {
  if (!timer_) {
    return;
  }
  Timer& timer = *timer_;
  const bool waiting = wait == CollectWait::Yes;
  for (;;) {
    if (!device.poll(waiting ? gpu::PollType::Wait : gpu::PollType::Poll)) {
      // A device that cannot be polled any more (lost) gives no measurement; keep the last.
      timer.state = Timer::Idle{};
      return;
    }
    if (std::holds_alternative<Timer::Idle>(timer.state)) {
      return;
    }
    if (auto* submitted = std::get_if<Timer::Submitted>(&timer.state)) {
      if (!submitted->done->load()) {
        if (waiting) {
          continue;
        }
        return;
      }
      gpu::CommandEncoder encoder = device.create_command_encoder("timestamp resolve");
      encoder.resolve_query_set(timer.queries, 0, timer.count, timer.resolve, 0);
      encoder.copy_buffer_to_buffer(timer.resolve, 0, timer.readback, 0, timer.bytes());
      auto commands = encoder.finish();
      if (!commands || !device.queue().submit(*commands)) {
        timer.state = Timer::Idle{};
        return;
      }
      auto channel = std::make_shared<MapChannel>();
      timer.readback.map_async(
          gpu::MapMode::Read, 0, timer.bytes(),
          [sender = std::make_shared<MapSender>(channel)](std::expected<void, gpu::GpuError> done) {
            sender->send(done.has_value());
          });
      timer.state = Timer::Mapping{std::move(channel)};
      continue;
    }
    const auto& mapping = std::get<Timer::Mapping>(timer.state);
    const int value = mapping.channel->value.load();
    if (value == MapChannel::Nothing) {
      if (waiting) {
        continue;
      }
      return;
    }
    timer.state = Timer::Idle{};
    if (value != MapChannel::Mapped) {
      return;
    }
    break;
  }

  std::vector<std::uint64_t> stamps;
  if (auto range = timer.readback.mapped_range(0, timer.bytes())) {
    stamps.resize(timer.count);
    for (std::uint32_t i = 0; i < timer.count; ++i) {
      stamps[i] = primitives::le::u64(reinterpret_cast<const std::uint8_t*>(range->data()) + 8 * i);
    }
  }
  timer.readback.unmap();
  finish_measurement(stamps);
}

void FrameGraph::finish_measurement(std::span<const std::uint64_t> stamps) {
  std::vector<std::uint32_t> skipped;
  {
    std::lock_guard lock(timer_->skipped_mutex);
    skipped = timer_->skipped;
  }
  const double period = timer_->period;
  const std::size_t pairs = stamps.size() / 2;
  const auto pair = [&](std::size_t i) -> std::pair<std::uint64_t, std::uint64_t> {
    if (std::find(skipped.begin(), skipped.end(), i) != skipped.end()) {
      return {0, 0};
    }
    return {stamps[2 * i], stamps[2 * i + 1]};
  };
  const auto ms = [&](std::uint64_t from, std::uint64_t to) {
    return to > from ? period * static_cast<double>(to - from) / 1'000'000.0 : 0.0;
  };
  std::optional<std::uint64_t> first;
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    const auto [begin, end] = pair(i);
    if (begin != 0) {
      first = std::min(first.value_or(begin), begin);
    }
    last = std::max(last, end);
  }
  frame_ms_ = first ? ms(*first, last) : 0.0;
  measured_frames_ += 1;
  pass_times_.clear();
  for (std::size_t i = 0; i < std::min(pairs, decl_.passes.size()); ++i) {
    const auto [begin, end] = pair(i);
    pass_times_.push_back({decl_.passes[i].name, ms(begin, end)});
  }
}

FrameRecorder::FrameRecorder(FrameGraph& graph, gpu::CommandEncoder encoder, bool stamping)
    : graph_(&graph), encoder_(std::move(encoder)), stamping_(stamping) {}

std::size_t FrameRecorder::advance(std::string_view name, PassKind kind) {
  const std::vector<PassDecl>& passes = graph_->decl_.passes;
  const std::size_t i = next_;
  if (i >= passes.size() || passes[i].name != name || passes[i].kind != kind) {
    const std::string expected =
        i < passes.size() ? fmt::format("\"{}\"", passes[i].name) : std::string("none");
    primitives::thread::invariant_failed(
        fmt::format("frame graph: {} recorded out of order (expected {})", name, expected));
  }
  next_ = i + 1;
  return i;
}

std::optional<gpu::PassTimestampWrites> FrameRecorder::timestamps(std::size_t index) const {
  if (!stamping_) {
    return std::nullopt;
  }
  const auto query = static_cast<std::uint32_t>(index * 2);
  return gpu::PassTimestampWrites{graph_->timer_->queries, query, query + 1};
}

gpu::RenderPassEncoder FrameRecorder::render(
    std::string_view name, std::span<const std::optional<gpu::RenderPassColorAttachment>> colours,
    const std::optional<gpu::RenderPassDepthStencilAttachment>& depth) {
  const std::size_t index = advance(name, PassKind::Render);
  gpu::RenderPassDescriptor& descriptor = graph_->render_descriptor_;
  descriptor.label.assign(name);
  descriptor.color_attachments.assign(colours.begin(), colours.end());
  descriptor.depth_stencil_attachment = depth;
  descriptor.timestamp_writes = timestamps(index);
  gpu::RenderPassEncoder pass = encoder_.begin_render_pass(descriptor);
  // The descriptor keeps its room, not the frame's textures.
  descriptor.color_attachments.clear();
  descriptor.depth_stencil_attachment.reset();
  descriptor.timestamp_writes.reset();
  return pass;
}

gpu::ComputePassEncoder FrameRecorder::compute(std::string_view name) {
  const std::size_t index = advance(name, PassKind::Compute);
  gpu::ComputePassDescriptor& descriptor = graph_->compute_descriptor_;
  descriptor.label.assign(name);
  descriptor.timestamp_writes = timestamps(index);
  gpu::ComputePassEncoder pass = encoder_.begin_compute_pass(descriptor);
  descriptor.timestamp_writes.reset();
  return pass;
}

void FrameRecorder::skip(std::string_view name, PassKind kind) {
  const std::size_t index = advance(name, kind);
  if (stamping_) {
    std::lock_guard lock(graph_->timer_->skipped_mutex);
    graph_->timer_->skipped.push_back(static_cast<std::uint32_t>(index));
  }
}

gpu::CommandEncoder FrameRecorder::swap_encoder(gpu::CommandEncoder fresh) {
  return std::exchange(encoder_, std::move(fresh));
}

gpu::CommandEncoder FrameRecorder::finish() && {
  if (next_ != graph_->decl_.passes.size()) {
    primitives::thread::invariant_failed("frame graph: passes left unrecorded");
  }
  return std::move(encoder_);
}

}  // namespace ostrel::engine

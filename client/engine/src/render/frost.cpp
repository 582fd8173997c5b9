#include <ostrel/engine/render/frost.hpp>
#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/render/graph.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace ostrel::engine {

namespace frost {

const std::array<RoundPasses, kRounds> kRoundPasses{{
    {"ui blur down", "ui blur across", "ui blur up and down"},
    {"ui blur 2 stack", "ui blur 2 across", "ui blur 2 up and down"},
    {"ui blur 3 stack", "ui blur 3 across", "ui blur 3 up and down"},
    {"ui blur 4 stack", "ui blur 4 across", "ui blur 4 up and down"},
    {"ui blur 5 stack", "ui blur 5 across", "ui blur 5 up and down"},
    {"ui blur 6 stack", "ui blur 6 across", "ui blur 6 up and down"},
}};

namespace {

constexpr std::uint32_t kLargestSpan = 16;
// Output rows per step of the span.
constexpr std::uint32_t kRowsPerStep = 270;

float area(const PixelRect& rect) {
  return (rect.right - rect.left) * (rect.bottom - rect.top);
}

bool overlaps(const PixelRect& a, const PixelRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void put_word(std::span<std::byte> out, std::size_t offset, std::uint32_t word) {
  std::uint8_t bytes[4];
  primitives::le::put_u32(bytes, word);
  for (std::size_t k = 0; k < 4; ++k) {
    out[offset + k] = static_cast<std::byte>(bytes[k]);
  }
}

void put_float(std::span<std::byte> out, std::size_t offset, float value) {
  put_word(out, offset, std::bit_cast<std::uint32_t>(value));
}

// A float texel bound as a whole number in [0, limit]; what is not a number is 0.
std::uint32_t texel_bound(float value, std::uint32_t limit) {
  if (!(value > 0.0f)) {
    return 0;
  }
  return value >= static_cast<float>(limit) ? limit : static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t span(std::uint32_t height) {
  const std::uint32_t q = height / kRowsPerStep + (height % kRowsPerStep != 0 ? 1 : 0);
  if (q <= 1) {
    return 2;
  }
  if (q >= kLargestSpan) {
    return kLargestSpan;
  }
  return q & ~1u;
}

TargetSize target_size(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t s = span(height);
  const auto up = [s](std::uint32_t n) { return std::max(n / s + (n % s != 0 ? 1u : 0u), 1u); };
  return {up(width), up(height)};
}

std::vector<Backdrop> kept(std::span<const Backdrop> grounds) {
  std::vector<Backdrop> out;
  for (const Backdrop& ground : grounds) {
    if (ground.strength > 0.0f && ground.rect.right > ground.rect.left &&
        ground.rect.bottom > ground.rect.top) {
      out.push_back(ground);
    }
  }
  if (out.size() > kMaxGrounds) {
    std::stable_sort(out.begin(), out.end(), [](const Backdrop& a, const Backdrop& b) {
      return area(a.rect) > area(b.rect);
    });
    out.resize(kMaxGrounds);
  }
  return out;
}

std::vector<std::uint32_t> rounds(std::span<const PixelRect> world, std::span<const Drawn> drawn) {
  struct Entry {
    std::uint32_t group;
    PixelRect rect;
  };
  std::vector<Entry> seen;
  seen.reserve(world.size() + drawn.size());
  for (const PixelRect& rect : world) {
    seen.push_back({kMarksGroup, rect});
  }
  std::uint32_t round = 0;
  std::vector<std::uint32_t> out;
  for (const Drawn& d : drawn) {
    if (d.ground) {
      const bool over_other = std::any_of(seen.begin(), seen.end(), [&](const Entry& e) {
        return e.group != d.group && overlaps(e.rect, d.rect);
      });
      if (over_other && round < kLastRound) {
        round += 1;
        seen.clear();
      }
      out.push_back(round);
    }
    seen.push_back({d.group, d.rect});
  }
  return out;
}

std::vector<std::byte> words(std::span<const float> values) {
  std::vector<std::byte> out(values.size() * 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    put_float(out, 4 * i, values[i]);
  }
  return out;
}

std::array<std::byte, kGroundsBytes> uniform(std::span<const Backdrop> grounds) {
  const std::vector<Backdrop> taking = kept(grounds);
  std::array<std::byte, kGroundsBytes> out{};
  std::uint32_t round_count = 0;
  for (const Backdrop& ground : taking) {
    round_count = std::max(round_count, ground.round + 1);
  }
  put_word(out, 0, static_cast<std::uint32_t>(taking.size()));
  put_word(out, 4, round_count);
  for (std::size_t i = 0; i < taking.size(); ++i) {
    const PixelRect& rect = taking[i].rect;
    const std::size_t at = kRectsOffset + 16 * i;
    put_float(out, at, rect.left);
    put_float(out, at + 4, rect.top);
    put_float(out, at + 8, rect.right);
    put_float(out, at + 12, rect.bottom);
    put_float(out, kStrengthsOffset + 4 * i, std::min(taking[i].strength, 1.0f));
    put_word(out, kRoundsOffset + 4 * i, taking[i].round);
  }
  return out;
}

std::array<std::byte, kUniformBytes> round_uniform(std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t round, bool srgb) {
  const std::uint32_t s = span(height);
  const TargetSize target = target_size(width, height);
  const std::array<float, 12> values{
      1.0f / static_cast<float>(std::max(width, 1u)),
      1.0f / static_cast<float>(std::max(height, 1u)),
      1.0f / static_cast<float>(target.width),
      1.0f / static_cast<float>(target.height),
      kSigma,
      kTaps,
      static_cast<float>(s),
      0.0f,
      static_cast<float>(round),
      srgb ? 1.0f : 0.0f,
      0.0f,
      0.0f,
  };
  std::array<std::byte, kUniformBytes> out{};
  const std::vector<std::byte> bytes = words(values);
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

std::vector<Scissor> scissors(std::span<const Backdrop> grounds, std::uint32_t span,
                              TargetSize target) {
  const auto s = static_cast<float>(span);
  const auto margin = static_cast<float>(kScissorMargin);
  std::vector<Scissor> out;
  for (const Backdrop& ground : grounds) {
    const std::uint32_t x0 = texel_bound(ground.rect.left / s - margin, target.width);
    const std::uint32_t y0 = texel_bound(ground.rect.top / s - margin, target.height);
    const std::uint32_t x1 = texel_bound(std::ceil(ground.rect.right / s + margin), target.width);
    const std::uint32_t y1 = texel_bound(std::ceil(ground.rect.bottom / s + margin), target.height);
    if (x1 <= x0 || y1 <= y0) {
      continue;
    }
    out.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  return out;
}

std::vector<Scissor> round_scissors(std::span<const Backdrop> kept, std::uint32_t round,
                                    std::uint32_t span, TargetSize target) {
  std::vector<Backdrop> of_round;
  for (const Backdrop& ground : kept) {
    if (ground.round == round) {
      of_round.push_back(ground);
    }
  }
  return scissors(of_round, span, target);
}

std::expected<Layered, EngineError> layered(const Gpu& gpu, std::string_view label,
                                            std::uint32_t width, std::uint32_t height,
                                            std::uint32_t layers) {
  gpu::TextureDescriptor descriptor;
  descriptor.label = std::string(label);
  descriptor.size = {width, height, layers};
  descriptor.format = gpu::TextureFormat::Rgba16Float;
  // Copy source besides, so that a capture or a test can read the blurs back.
  descriptor.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment |
                     gpu::TextureUsage::CopySrc;
  Layered out;
  out.size = {width, height};
  out.texture = OSTREL_TRY(device_result(gpu.device.create_texture(descriptor)));
  gpu::TextureViewDescriptor all;
  all.label = std::string(label);
  all.dimension = gpu::TextureViewDimension::D2Array;
  out.array = OSTREL_TRY(device_result(out.texture.create_view(all)));
  for (std::uint32_t layer = 0; layer < layers; ++layer) {
    gpu::TextureViewDescriptor one;
    one.label = std::string(label);
    one.dimension = gpu::TextureViewDimension::D2;
    one.base_array_layer = layer;
    one.array_layer_count = 1;
    out.layers.push_back(OSTREL_TRY(device_result(out.texture.create_view(one))));
  }
  return out;
}

std::expected<gpu::RenderPipeline, EngineError> blur_pipeline(const Gpu& gpu,
                                                              const gpu::ShaderModule& shader,
                                                              const gpu::BindGroupLayout& layout,
                                                              std::string_view entry) {
  const gpu::PipelineLayout pipeline_layout =
      OSTREL_TRY(device_result(gpu.device.create_pipeline_layout({"ui blur", {layout}})));
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "ui blur";
  descriptor.layout = pipeline_layout;
  descriptor.vertex.module = shader;
  descriptor.vertex.entry_point = "vs";
  descriptor.primitive.topology = gpu::PrimitiveTopology::TriangleList;
  descriptor.primitive.cull_mode = gpu::CullMode::None;
  gpu::FragmentState fragment;
  fragment.module = shader;
  fragment.entry_point = std::string(entry);
  fragment.targets.push_back(
      gpu::ColorTargetState{gpu::TextureFormat::Rgba16Float, std::nullopt, gpu::ColorWrite::All});
  descriptor.fragment = std::move(fragment);
  return gpu.render_pipeline(std::move(descriptor));
}

namespace {

gpu::BindGroupLayoutEntry fragment_entry(std::uint32_t binding, gpu::BindingType type) {
  return {binding, gpu::ShaderStage::Fragment, std::move(type), std::nullopt};
}

std::vector<gpu::BindGroupLayoutEntry> blur_entries() {
  return {
      fragment_entry(0, gpu::TextureBindingLayout{gpu::TextureSampleType::Float,
                                                  gpu::TextureViewDimension::D2, false}),
      fragment_entry(1, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}),
      fragment_entry(2, gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform, kUniformBytes}),
  };
}

}  // namespace

std::expected<gpu::BindGroupLayout, EngineError> blur_layout(const Gpu& gpu) {
  return device_result(gpu.device.create_bind_group_layout({"ui blur", blur_entries()}));
}

std::expected<gpu::Sampler, EngineError> blur_sampler(const Gpu& gpu) {
  gpu::SamplerDescriptor descriptor;
  descriptor.label = "ui blur";
  descriptor.mag_filter = gpu::FilterMode::Linear;
  descriptor.min_filter = gpu::FilterMode::Linear;
  descriptor.mipmap_filter = gpu::FilterMode::Nearest;
  descriptor.lod_min_clamp = 0.0f;
  descriptor.lod_max_clamp = 32.0f;
  return device_result(gpu.device.create_sampler(descriptor));
}

std::string shader_text() {
  std::string text(renderer::pieces::srgb);
  text += '\n';
  text += renderer::pieces::ui_blur;
  return text;
}

}  // namespace frost

namespace {

std::expected<gpu::Buffer, EngineError> uniform_buffer(const Gpu& gpu, std::uint64_t size) {
  return device_result(gpu.device.create_buffer(
      {"ui blur", size, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false}));
}

std::expected<gpu::BindGroup, EngineError> blur_group(const Gpu& gpu, std::string_view label,
                                                      const gpu::BindGroupLayout& layout,
                                                      const gpu::TextureView& source,
                                                      const gpu::Sampler& sampler,
                                                      const gpu::Buffer& block) {
  const std::array<gpu::BindGroupEntry, 3> entries{{
      {0, source},
      {1, sampler},
      {2, gpu::BufferBinding{block, 0, std::nullopt}},
  }};
  return device_result(gpu.device.create_bind_group({std::string(label), layout, entries}));
}

// One pass over a loaded and stored attachment, one full-screen triangle per scissor.
void draw_scissored(gpu::RenderPassEncoder& pass, const gpu::RenderPipeline& pipeline,
                    const gpu::BindGroup& group, std::span<const frost::Scissor> scissors) {
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  for (const frost::Scissor& scissor : scissors) {
    pass.set_scissor_rect(scissor.x, scissor.y, scissor.width, scissor.height);
    pass.draw(3);
  }
  pass.end();
}

std::array<std::optional<gpu::RenderPassColorAttachment>, 1> loaded(const gpu::TextureView& view) {
  return {gpu::RenderPassColorAttachment{view, gpu::LoadOp::Load, gpu::StoreOp::Store, {}}};
}

}  // namespace

std::expected<Frost, EngineError> Frost::create(const Gpu& gpu) {
  Frost made;
  made.layout_ = OSTREL_TRY(frost::blur_layout(gpu));
  std::vector<gpu::BindGroupLayoutEntry> stack_entries = frost::blur_entries();
  const gpu::TextureBindingLayout array_texture{gpu::TextureSampleType::Float,
                                                gpu::TextureViewDimension::D2Array, false};
  stack_entries.push_back(frost::fragment_entry(3, array_texture));
  stack_entries.push_back(frost::fragment_entry(4, array_texture));
  stack_entries.push_back(frost::fragment_entry(
      5, gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform, frost::kGroundsBytes}));
  made.stack_layout_ = OSTREL_TRY(device_result(
      gpu.device.create_bind_group_layout({"ui blur stack", std::move(stack_entries)})));
  const gpu::ShaderModule shader = OSTREL_TRY(gpu.shader("ui blur", frost::shader_text()));
  made.down_ = OSTREL_TRY(frost::blur_pipeline(gpu, shader, made.layout_, "fs_down"));
  made.stack_ = OSTREL_TRY(frost::blur_pipeline(gpu, shader, made.stack_layout_, "fs_stack"));
  made.across_ = OSTREL_TRY(frost::blur_pipeline(gpu, shader, made.layout_, "fs_across"));
  made.down_blur_ = OSTREL_TRY(frost::blur_pipeline(gpu, shader, made.layout_, "fs_down_blur"));
  for (gpu::Buffer& buffer : made.round_buffers_) {
    buffer = OSTREL_TRY(uniform_buffer(gpu, frost::kUniformBytes));
  }
  made.grounds_ = OSTREL_TRY(uniform_buffer(gpu, frost::kGroundsBytes));
  made.sampler_ = OSTREL_TRY(frost::blur_sampler(gpu));
  return made;
}

std::optional<frost::TargetSize> Frost::target_size() const {
  if (!targets_) {
    return std::nullopt;
  }
  return targets_->rounds.size;
}

std::expected<std::optional<gpu::TextureView>, EngineError> Frost::record(
    const Gpu& gpu, FrameRecorder& recorder, const gpu::TextureView& world, std::uint32_t width,
    std::uint32_t height, std::span<const Backdrop> grounds,
    const std::optional<gpu::TextureView>& below, bool srgb) {
  const std::uint32_t span = frost::span(height);
  const frost::TargetSize size = frost::target_size(width, height);
  const std::vector<Backdrop> kept = frost::kept(grounds);
  std::array<std::vector<frost::Scissor>, frost::kRounds> round_scissors;
  bool any = false;
  for (std::uint32_t r = 0; r < frost::kRounds; ++r) {
    round_scissors[r] = frost::round_scissors(kept, r, span, size);
    any = any || !round_scissors[r].empty();
  }
  const auto skip_round = [&](std::uint32_t r) {
    recorder.skip(frost::kRoundPasses[r].first, PassKind::Render);
    recorder.skip(frost::kRoundPasses[r].across, PassKind::Render);
    recorder.skip(frost::kRoundPasses[r].up_and_down, PassKind::Render);
  };
  if (!any) {
    for (std::uint32_t r = 0; r < frost::kRounds; ++r) {
      skip_round(r);
    }
    return std::nullopt;
  }

  // Everything that can fail is made before the first pass opens, so that a failure leaves the
  // recorder where it was.
  if (!targets_ || targets_->rounds.size != size) {
    targets_ = Targets{
        OSTREL_TRY(frost::layered(gpu, "ui blur rounds", size.width, size.height, frost::kRounds)),
        OSTREL_TRY(frost::layered(gpu, "ui blur a", size.width, size.height, 1)),
        OSTREL_TRY(frost::layered(gpu, "ui blur b", size.width, size.height, 1)),
    };
  }
  const auto grounds_block = frost::uniform(grounds);
  OSTREL_TRY_VOID(
      device_result("ui blur", gpu::Queue(gpu.queue).write_buffer(grounds_, 0, grounds_block)));

  struct RoundGroups {
    gpu::BindGroup first;
    gpu::BindGroup across;
    gpu::BindGroup up_and_down;
  };
  std::array<std::optional<RoundGroups>, frost::kRounds> groups;
  for (std::uint32_t r = 0; r < frost::kRounds; ++r) {
    if (round_scissors[r].empty() || (r >= 1 && !below)) {
      continue;
    }
    const gpu::Buffer& block = round_buffers_[r];
    OSTREL_TRY_VOID(
        device_result("ui blur", gpu::Queue(gpu.queue).write_buffer(
                                     block, 0, frost::round_uniform(width, height, r, srgb))));
    RoundGroups made;
    if (r == 0) {
      made.first = OSTREL_TRY(blur_group(gpu, "ui blur", layout_, world, sampler_, block));
    } else {
      const std::array<gpu::BindGroupEntry, 6> entries{{
          {0, world},
          {1, sampler_},
          {2, gpu::BufferBinding{block, 0, std::nullopt}},
          {3, targets_->rounds.array},
          {4, *below},
          {5, gpu::BufferBinding{grounds_, 0, std::nullopt}},
      }};
      made.first = OSTREL_TRY(
          device_result(gpu.device.create_bind_group({"ui blur", stack_layout_, entries})));
    }
    made.across =
        OSTREL_TRY(blur_group(gpu, "ui blur", layout_, targets_->a.layers[0], sampler_, block));
    made.up_and_down =
        OSTREL_TRY(blur_group(gpu, "ui blur", layout_, targets_->b.layers[0], sampler_, block));
    groups[r] = std::move(made);
  }

  for (std::uint32_t r = 0; r < frost::kRounds; ++r) {
    if (!groups[r]) {
      skip_round(r);
      continue;
    }
    const frost::RoundPasses& names = frost::kRoundPasses[r];
    const std::span<const frost::Scissor> scissors = round_scissors[r];
    {
      const auto colour = loaded(targets_->a.layers[0]);
      gpu::RenderPassEncoder pass = recorder.render(names.first, colour);
      draw_scissored(pass, r == 0 ? down_ : stack_, groups[r]->first, scissors);
    }
    {
      const auto colour = loaded(targets_->b.layers[0]);
      gpu::RenderPassEncoder pass = recorder.render(names.across, colour);
      draw_scissored(pass, across_, groups[r]->across, scissors);
    }
    {
      const auto colour = loaded(targets_->rounds.layers[r]);
      gpu::RenderPassEncoder pass = recorder.render(names.up_and_down, colour);
      draw_scissored(pass, down_blur_, groups[r]->up_and_down, scissors);
    }
  }
  return targets_->rounds.array;
}

std::expected<Below, EngineError> Below::create(const Gpu& gpu) {
  Below made;
  made.layout_ = OSTREL_TRY(frost::blur_layout(gpu));
  const gpu::ShaderModule shader = OSTREL_TRY(gpu.shader("ui blur", frost::shader_text()));
  made.down_ui_ = OSTREL_TRY(frost::blur_pipeline(gpu, shader, made.layout_, "fs_down_ui"));
  for (gpu::Buffer& buffer : made.buffers_) {
    buffer = OSTREL_TRY(uniform_buffer(gpu, frost::kUniformBytes));
  }
  made.sampler_ = OSTREL_TRY(frost::blur_sampler(gpu));
  return made;
}

std::optional<gpu::TextureView> Below::view() const {
  if (!targets_) {
    return std::nullopt;
  }
  return targets_->array;
}

std::expected<void, EngineError> Below::record(const Gpu& gpu, gpu::CommandEncoder& encoder,
                                               const gpu::TextureView& picture, std::uint32_t width,
                                               std::uint32_t height, std::uint32_t round,
                                               std::span<const Backdrop> grounds) {
  if (round < 1 || round > frost::kLastRound) {
    return {};
  }
  const std::uint32_t span = frost::span(height);
  const frost::TargetSize size = frost::target_size(width, height);
  if (!targets_ || targets_->size != size) {
    targets_ =
        OSTREL_TRY(frost::layered(gpu, "ui below", size.width, size.height, frost::kRounds - 1));
  }
  const gpu::Buffer& block = buffers_[round - 1];
  OSTREL_TRY_VOID(
      device_result("ui below", gpu::Queue(gpu.queue).write_buffer(
                                    block, 0, frost::round_uniform(width, height, round, false))));
  const gpu::BindGroup group =
      OSTREL_TRY(blur_group(gpu, "ui below", layout_, picture, sampler_, block));
  const std::vector<frost::Scissor> scissors = frost::scissors(grounds, span, size);
  gpu::RenderPassDescriptor descriptor;
  descriptor.label = "ui below";
  const auto colour = loaded(targets_->layers[round - 1]);
  descriptor.color_attachments.assign(colour.begin(), colour.end());
  gpu::RenderPassEncoder pass = encoder.begin_render_pass(descriptor);
  draw_scissored(pass, down_ui_, group, scissors);
  return {};
}

}  // namespace ostrel::engine

#include <ostrel/engine/log_targets.hpp>
#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/render/overlay.hpp>

#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/thread.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace ostrel::engine {

namespace log = primitives::log;

namespace overlay {

namespace {

constexpr std::uint64_t kSmallestVertexBuffer = 65'536;
constexpr float kMerge = 1.25f;
constexpr std::size_t kTriangleBytes = 3 * sizeof(GpuVertex);

float area(const ClipRect& rect) {
  return std::max(rect.max_x - rect.min_x, 0.0f) * std::max(rect.max_y - rect.min_y, 0.0f);
}

ClipRect united(const ClipRect& a, const ClipRect& b) {
  return {std::min(a.min_x, b.min_x), std::max(a.max_y, b.max_y), std::max(a.max_x, b.max_x),
          std::min(a.min_y, b.min_y)};
}

std::uint32_t fitting(std::size_t value) {
  return value > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(value);
}

// Room for `more` elements, growing by at least half again so that a frame of many pushes
// moves its elements few times.
template <class T>
void reserve_more(std::vector<T>& list, std::size_t more) {
  const std::size_t wanted = list.size() + more;
  if (wanted > list.capacity()) {
    list.reserve(std::max(wanted, list.capacity() + list.capacity() / 2));
  }
}

// The bounds of a triangle's corners (of fewer for a last, partial one).
ClipRect bounds_of(std::span<const Vertex> corners) {
  ClipRect bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Vertex& corner : corners.subspan(1)) {
    bounds.min_x = std::min(bounds.min_x, corner.x);
    bounds.max_x = std::max(bounds.max_x, corner.x);
    bounds.min_y = std::min(bounds.min_y, corner.y);
    bounds.max_y = std::max(bounds.max_y, corner.y);
  }
  return bounds;
}

GpuVertex gpu_vertex(const Vertex& v) {
  return {v.x, v.y, v.z, v.colour, v.u, v.v};
}

// Adds triangles' bounds to a coverage list one by one: each joins the list's last rectangle
// of the same group when their union is not much larger than the two apart, and starts a
// rectangle of its own otherwise. The rectangle being grown is kept here and written to the
// list when another starts and at the end.
class Cover {
 public:
  Cover(std::vector<Drawn>& coverage, std::uint32_t group)
      : coverage_(coverage),
        group_(group),
        open_(!coverage.empty() && coverage.back().kind == Drawn::Kind::Covered &&
              coverage.back().group == group),
        current_(open_ ? coverage.back().rect : ClipRect{}),
        current_area_(area(current_)) {}

  void add(const ClipRect& bounds) {
    const float bounds_area = area(bounds);
    if (open_) {
      const ClipRect joined = united(current_, bounds);
      const float joined_area = area(joined);
      if (joined_area <= kMerge * (current_area_ + bounds_area)) {
        current_ = joined;
        current_area_ = joined_area;
        return;
      }
      coverage_.back().rect = current_;
    }
    coverage_.push_back({Drawn::Kind::Covered, group_, bounds, 0});
    current_ = bounds;
    current_area_ = bounds_area;
    open_ = true;
  }

  void finish() {
    if (open_) {
      coverage_.back().rect = current_;
    }
  }

 private:
  std::vector<Drawn>& coverage_;
  std::uint32_t group_;
  bool open_;
  ClipRect current_;
  float current_area_;
};

// Puts the vertices in the GPU's form at the end of the list and their triangles into the
// coverage, in one pass over them.
void cover_and_convert(std::vector<Drawn>& coverage, std::uint32_t group,
                       std::span<const Vertex> vertices, std::vector<GpuVertex>& list) {
  Cover cover(coverage, group);
  reserve_more(list, vertices.size());
  const std::size_t whole = vertices.size() / 3 * 3;
  for (std::size_t at = 0; at < whole; at += 3) {
    const Vertex& a = vertices[at];
    const Vertex& b = vertices[at + 1];
    const Vertex& c = vertices[at + 2];
    list.push_back(gpu_vertex(a));
    list.push_back(gpu_vertex(b));
    list.push_back(gpu_vertex(c));
    cover.add(bounds_of(vertices.subspan(at, 3)));
  }
  if (whole < vertices.size()) {
    for (const Vertex& v : vertices.subspan(whole)) {
      list.push_back(gpu_vertex(v));
    }
    cover.add(bounds_of(vertices.subspan(whole)));
  }
  cover.finish();
}

}  // namespace

std::string_view fragment_entry(Blend blend, Anchor anchor) {
  const bool world = anchor == Anchor::World;
  switch (blend) {
    case Blend::Image:
      return world ? "fs_world_image" : "fs_image";
    case Blend::Text:
      return world ? "fs_world_text" : "fs_text";
    case Blend::Invert:
      return world ? "fs_world_invert" : "fs_invert";
    case Blend::Premultiplied:
      return world ? "fs_world_premultiplied" : "fs_premultiplied";
  }
  primitives::thread::invariant_failed("no entry found for key");
}

std::uint32_t sampler_index(Sampling sampling) {
  return (sampling.nearest ? 1u : 0u) + (sampling.repeat_u ? 2u : 0u) +
         (sampling.repeat_v ? 4u : 0u);
}

PixelRect to_pixels(const ClipRect& rect, std::uint32_t width, std::uint32_t height) {
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  return {(rect.min_x + 1.0f) / 2.0f * w, (1.0f - rect.max_y) / 2.0f * h,
          (rect.max_x + 1.0f) / 2.0f * w, (1.0f - rect.min_y) / 2.0f * h};
}

std::uint64_t vertex_buffer_size(std::uint64_t bytes) {
  return std::max(std::bit_ceil(bytes), kSmallestVertexBuffer);
}

frost::Scissor clamped_scissor(const std::optional<frost::Scissor>& scissor, std::uint32_t width,
                               std::uint32_t height) {
  if (!scissor) {
    return {0, 0, width, height};
  }
  const std::uint32_t x = std::min(scissor->x, width);
  const std::uint32_t y = std::min(scissor->y, height);
  return {x, y, std::min(scissor->width, width - x), std::min(scissor->height, height - y)};
}

std::array<std::byte, kWorldDepthBytes> world_depth_block(float x_ratio, float y_ratio, float near,
                                                          std::span<const PixelRect> masks) {
  std::vector<float> values(kWorldDepthBytes / 4, 0.0f);
  const std::size_t used = std::min(masks.size(), frost::kMaxGrounds);
  values[0] = x_ratio;
  values[1] = y_ratio;
  values[2] = near;
  values[3] = static_cast<float>(used);
  for (std::size_t i = 0; i < used; ++i) {
    values[4 + 4 * i] = masks[i].left;
    values[5 + 4 * i] = masks[i].top;
    values[6 + 4 * i] = masks[i].right;
    values[7 + 4 * i] = masks[i].bottom;
  }
  const std::vector<std::byte> bytes = frost::words(values);
  std::array<std::byte, kWorldDepthBytes> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

}  // namespace overlay

namespace {

using overlay::Blend;

gpu::BindGroupLayoutEntry fragment_entry(std::uint32_t binding, gpu::BindingType type) {
  return {binding, gpu::ShaderStage::Fragment, std::move(type), std::nullopt};
}

gpu::BlendState blend_of(gpu::BlendFactor source, gpu::BlendFactor destination) {
  const gpu::BlendComponent component{gpu::BlendOperation::Add, source, destination};
  return {component, component};
}

gpu::VertexBufferLayout vertex_layout() {
  return {overlay::kVertexBytes,
          gpu::VertexStepMode::Vertex,
          {{gpu::VertexFormat::Float32x3, 0, 0},
           {gpu::VertexFormat::Uint32, 12, 1},
           {gpu::VertexFormat::Float32x2, 16, 2}}};
}

std::string overlay_text() {
  return std::string(renderer::pieces::overlay);
}

std::string whole_text() {
  std::string text(renderer::pieces::srgb);
  text += '\n';
  text += renderer::pieces::whole_picture;
  return text;
}

struct PipelineShape {
  std::string label;
  gpu::PipelineLayout layout;
  gpu::ShaderModule shader;
  std::string vertex_entry;
  std::vector<gpu::VertexBufferLayout> buffers;
  std::string fragment_entry;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::optional<gpu::BlendState> blend;
};

std::expected<gpu::RenderPipeline, EngineError> make_pipeline(const Gpu& gpu, PipelineShape shape) {
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = std::move(shape.label);
  descriptor.layout = std::move(shape.layout);
  descriptor.vertex.module = shape.shader;
  descriptor.vertex.entry_point = std::move(shape.vertex_entry);
  descriptor.vertex.buffers = std::move(shape.buffers);
  descriptor.primitive = {gpu::PrimitiveTopology::TriangleList, gpu::FrontFace::Ccw,
                          gpu::CullMode::None, false};
  gpu::FragmentState fragment;
  fragment.module = shape.shader;
  fragment.entry_point = std::move(shape.fragment_entry);
  fragment.targets.push_back(
      gpu::ColorTargetState{shape.format, shape.blend, gpu::ColorWrite::All});
  descriptor.fragment = std::move(fragment);
  return gpu.render_pipeline(std::move(descriptor));
}

std::span<const std::byte> bytes_of(std::span<const overlay::GpuVertex> vertices) {
  return std::as_bytes(vertices);
}

// The pipeline of a blend; every blend has one of each kind.
const gpu::RenderPipeline& pipeline_of(std::span<const gpu::RenderPipeline> pipelines,
                                       Blend blend) {
  const auto index = static_cast<std::size_t>(blend);
  if (index >= pipelines.size() || !pipelines[index]) {
    primitives::thread::invariant_failed("no entry found for key");
  }
  return pipelines[index];
}

}  // namespace

std::expected<Overlay, EngineError> Overlay::create(const Gpu& gpu) {
  Overlay made;
  made.picture_layout_ = OSTREL_TRY(device_result(gpu.device.create_bind_group_layout(
      {"overlay",
       {fragment_entry(0, gpu::TextureBindingLayout{gpu::TextureSampleType::Float,
                                                    gpu::TextureViewDimension::D2, false}),
        fragment_entry(1, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering})}})));
  const gpu::ShaderModule shader = OSTREL_TRY(gpu.shader("overlay", overlay_text()));
  const gpu::PipelineLayout plain_layout = OSTREL_TRY(
      device_result(gpu.device.create_pipeline_layout({"overlay", {made.picture_layout_}})));
  made.world_depth_layout_ = OSTREL_TRY(device_result(gpu.device.create_bind_group_layout(
      {"overlay world depth",
       {fragment_entry(0, gpu::TextureBindingLayout{gpu::TextureSampleType::Depth,
                                                    gpu::TextureViewDimension::D2, false}),
        fragment_entry(1, gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform,
                                                   overlay::kWorldDepthBytes})}})));
  const gpu::PipelineLayout world_layout =
      OSTREL_TRY(device_result(gpu.device.create_pipeline_layout(
          {"overlay world", {made.picture_layout_, made.world_depth_layout_}})));
  using F = gpu::BlendFactor;
  for (std::size_t b = 0; b < overlay::kBlends; ++b) {
    const auto blend = static_cast<Blend>(b);
    // Over what is there, premultiplied.
    made.plain_pipelines_[b] = OSTREL_TRY(
        make_pipeline(gpu, {"overlay",
                            plain_layout,
                            shader,
                            "vs",
                            {vertex_layout()},
                            std::string(overlay::fragment_entry(blend, overlay::Anchor::Plain)),
                            gpu::TextureFormat::Rgba8Unorm,
                            blend_of(F::One, F::OneMinusSrcAlpha)}));
    // Under what is there: the marks go beneath the interface drawn before them.
    made.world_pipelines_[b] = OSTREL_TRY(
        make_pipeline(gpu, {"overlay",
                            world_layout,
                            shader,
                            "vs_world",
                            {vertex_layout()},
                            std::string(overlay::fragment_entry(blend, overlay::Anchor::World)),
                            gpu::TextureFormat::Rgba8Unorm,
                            blend_of(F::OneMinusDstAlpha, F::One)}));
  }
  for (std::uint32_t i = 0; i < overlay::kSamplers; ++i) {
    gpu::SamplerDescriptor descriptor;
    descriptor.label = "overlay";
    const gpu::FilterMode filter =
        (i & 1u) != 0 ? gpu::FilterMode::Nearest : gpu::FilterMode::Linear;
    descriptor.mag_filter = filter;
    descriptor.min_filter = filter;
    descriptor.address_mode_u =
        (i & 2u) != 0 ? gpu::AddressMode::Repeat : gpu::AddressMode::ClampToEdge;
    descriptor.address_mode_v =
        (i & 4u) != 0 ? gpu::AddressMode::Repeat : gpu::AddressMode::ClampToEdge;
    descriptor.address_mode_w = gpu::AddressMode::ClampToEdge;
    descriptor.mipmap_filter = gpu::FilterMode::Linear;
    descriptor.lod_min_clamp = 0.0f;
    descriptor.lod_max_clamp = 32.0f;
    descriptor.max_anisotropy = 1;
    made.samplers_[i] = OSTREL_TRY(device_result(gpu.device.create_sampler(descriptor)));
  }
  made.whole_layout_ = OSTREL_TRY(device_result(gpu.device.create_bind_group_layout(
      {"whole picture",
       {fragment_entry(0, gpu::TextureBindingLayout{gpu::TextureSampleType::UnfilterableFloat,
                                                    gpu::TextureViewDimension::D2, false})}})));
  made.whole_shader_ = OSTREL_TRY(gpu.shader("whole picture", whole_text()));
  const gpu::PipelineLayout empty_layout =
      OSTREL_TRY(device_result(gpu.device.create_pipeline_layout({"overlay erase", {}})));
  made.erase_ = OSTREL_TRY(make_pipeline(gpu, {"overlay erase",
                                               empty_layout,
                                               made.whole_shader_,
                                               "vs_whole",
                                               {},
                                               "fs_erase",
                                               gpu::TextureFormat::Rgba8Unorm,
                                               blend_of(F::Zero, F::OneMinusConstant)}));
  made.below_ = OSTREL_TRY(Below::create(gpu));
  return made;
}

void Overlay::begin() {
  plain_vertices_.clear();
  world_vertices_.clear();
  batches_.clear();
  backdrops_.clear();
  backdrop_marks_.clear();
  plain_coverage_.clear();
  world_coverage_.clear();
  group_ = 0;
  fresh_ground_ = false;
}

void Overlay::push(std::uint64_t picture, Blend blend, overlay::Sampling sampling,
                   std::span<const overlay::Vertex> vertices,
                   const std::optional<frost::Scissor>& scissor) {
  push_as(overlay::Anchor::Plain, picture, blend, sampling, vertices, scissor);
}

void Overlay::push_world(std::uint64_t picture, Blend blend, overlay::Sampling sampling,
                         std::span<const overlay::Vertex> vertices,
                         const std::optional<frost::Scissor>& scissor) {
  push_as(overlay::Anchor::World, picture, blend, sampling, vertices, scissor);
}

void Overlay::push_as(overlay::Anchor anchor, std::uint64_t picture, Blend blend,
                      overlay::Sampling sampling, std::span<const overlay::Vertex> vertices,
                      const std::optional<frost::Scissor>& scissor) {
  if (vertices.empty()) {
    return;
  }
  const bool world = anchor == overlay::Anchor::World;
  const bool fresh = std::exchange(fresh_ground_, false);
  std::vector<overlay::GpuVertex>& list = world ? world_vertices_ : plain_vertices_;
  const std::uint32_t first = overlay::fitting(list.size());
  const std::uint32_t count = overlay::fitting(vertices.size());
  overlay::cover_and_convert(world ? world_coverage_ : plain_coverage_, group_, vertices, list);

  if (!batches_.empty() && !fresh) {
    overlay::Batch& last = batches_.back();
    if (last.picture == picture && last.blend == blend && last.sampling == sampling &&
        last.scissor == scissor && last.world == world && last.first + last.count == first) {
      last.count += count;
      return;
    }
  }
  batches_.push_back({picture, scissor, first, count, sampling, world, blend});
}

void Overlay::push_backdrop(const frost::Scissor& rect, std::uint32_t group, float strength) {
  plain_coverage_.push_back(
      {overlay::Drawn::Kind::BackdropRef, group, {}, overlay::fitting(backdrops_.size())});
  const auto x = static_cast<float>(rect.x);
  const auto y = static_cast<float>(rect.y);
  backdrops_.push_back(
      {{x, y, x + static_cast<float>(rect.width), y + static_cast<float>(rect.height)},
       strength,
       0});
  backdrop_marks_.push_back(batches_.size());
  group_ = group;
  fresh_ground_ = true;
}

void Overlay::insert_view(std::uint64_t key, const gpu::TextureView& view) {
  pictures_.insert_or_assign(key, Picture{view, {}});
}

std::expected<bool, EngineError> Overlay::upload(const Gpu& gpu, std::uint64_t key,
                                                 std::uint32_t width, std::uint32_t height,
                                                 std::span<const std::vector<std::byte>> levels) {
  const std::uint32_t w = std::max(width, 1u);
  const std::uint32_t h = std::max(height, 1u);
  const std::uint32_t largest = gpu.limits.max_texture_dimension_2d;
  if (w > largest || h > largest) {
    // Interface pictures include plugins' pictures: one the device cannot hold is drawn as a
    // missing picture rather than handed to the device.
    pictures_.erase(key);
    if (refused_.insert(key).second) {
      log::warn(log_targets::kRender, "the picture {} is {}×{}, larger than the {} this GPU draws",
                key, width, height, largest);
    }
    return false;
  }
  const std::uint32_t level_count =
      levels.empty() || levels.size() > std::numeric_limits<std::uint32_t>::max()
          ? 1u
          : static_cast<std::uint32_t>(levels.size());
  gpu::TextureDescriptor descriptor;
  descriptor.label = "overlay picture";
  descriptor.size = {w, h, 1};
  descriptor.mip_level_count = level_count;
  descriptor.format = gpu::TextureFormat::Rgba8Unorm;
  descriptor.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
  const gpu::Texture texture = OSTREL_TRY(device_result(gpu.device.create_texture(descriptor)));
  for (std::uint32_t i = 0; i < level_count && i < levels.size(); ++i) {
    const std::uint32_t wi = std::max(width >> i, 1u);
    const std::uint32_t hi = std::max(height >> i, 1u);
    if (levels[i].size() < std::uint64_t{wi} * hi * 4) {
      break;
    }
    OSTREL_TRY_VOID(device_result(
        "overlay picture", gpu::Queue(gpu.queue).write_texture({texture, i, {}}, levels[i],
                                                               {0, 4 * wi, hi}, {wi, hi, 1})));
  }
  const gpu::TextureView view = OSTREL_TRY(device_result(texture.create_view()));
  pictures_.insert_or_assign(key, Picture{view, {}});
  return true;
}

bool Overlay::contains(std::uint64_t key) const {
  return pictures_.contains(key);
}

std::optional<gpu::TextureView> Overlay::picture_view(std::uint64_t key) const {
  const auto found = pictures_.find(key);
  if (found == pictures_.end()) {
    return std::nullopt;
  }
  return found->second.view;
}

bool Overlay::release(std::uint64_t key) {
  return pictures_.erase(key) > 0;
}

const gpu::BindGroup* Overlay::group_of(const overlay::Batch& batch) const {
  const auto found = pictures_.find(batch.picture);
  if (found == pictures_.end()) {
    return nullptr;
  }
  const auto& group = found->second.groups[overlay::sampler_index(batch.sampling)];
  return group ? &*group : nullptr;
}

std::expected<void, EngineError> Overlay::make_groups(const Gpu& gpu) {
  for (const overlay::Batch& batch : batches_) {
    const auto found = pictures_.find(batch.picture);
    if (found == pictures_.end()) {
      continue;
    }
    const std::uint32_t index = overlay::sampler_index(batch.sampling);
    Picture& picture = found->second;
    if (picture.groups[index]) {
      continue;
    }
    const std::array<gpu::BindGroupEntry, 2> entries{{{0, picture.view}, {1, samplers_[index]}}};
    picture.groups[index] = OSTREL_TRY(
        device_result(gpu.device.create_bind_group({"overlay picture", picture_layout_, entries})));
  }
  return {};
}

void Overlay::draw_batches(gpu::RenderPassEncoder& pass, std::size_t first, std::size_t end,
                           std::uint32_t width, std::uint32_t height) const {
  // What the pass was last given, so that runs of batches set only what changes.
  std::optional<frost::Scissor> scissor_set;
  std::optional<Blend> blend_set;
  const gpu::BindGroup* group_set = nullptr;
  for (std::size_t i = first; i < end; ++i) {
    const overlay::Batch& batch = batches_[i];
    if (batch.world) {
      continue;
    }
    const gpu::BindGroup* group = group_of(batch);
    if (group == nullptr) {
      continue;
    }
    const frost::Scissor scissor = overlay::clamped_scissor(batch.scissor, width, height);
    if (scissor.width == 0 || scissor.height == 0) {
      continue;
    }
    if (scissor_set != scissor) {
      pass.set_scissor_rect(scissor.x, scissor.y, scissor.width, scissor.height);
      scissor_set = scissor;
    }
    if (blend_set != batch.blend) {
      pass.set_pipeline(pipeline_of(plain_pipelines_, batch.blend));
      blend_set = batch.blend;
      group_set = nullptr;
    }
    if (group_set != group) {
      pass.set_bind_group(0, *group);
      group_set = group;
    }
    pass.draw(batch.count, 1, batch.first);
  }
}

std::expected<Overlay::Recorded, EngineError> Overlay::record_layered(const Gpu& gpu,
                                                                      std::uint32_t width,
                                                                      std::uint32_t height,
                                                                      Layering layering) {
  // 1. The picture.
  const std::uint32_t w = std::max(width, 1u);
  const std::uint32_t h = std::max(height, 1u);
  if (!ui_texture_ || ui_texture_.size() != gpu::Extent3d{w, h, 1}) {
    gpu::TextureDescriptor descriptor;
    descriptor.label = "ui";
    descriptor.size = {w, h, 1};
    descriptor.format = gpu::TextureFormat::Rgba8Unorm;
    descriptor.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding |
                       gpu::TextureUsage::RenderAttachment;
    ui_texture_ = OSTREL_TRY(device_result(gpu.device.create_texture(descriptor)));
    ui_view_ = OSTREL_TRY(device_result(ui_texture_.create_view()));
  }
  if (!ui_view_) {
    primitives::thread::invariant_failed("made above");
  }

  // 2. The vertices: the plain ones first, then the world's whole triangles last to first, so
  // that drawing the world batches last to first draws every mark in reverse push order.
  const std::uint64_t plain_bytes = plain_vertices_.size() * overlay::kVertexBytes;
  const std::uint64_t world_bytes = world_vertices_.size() * overlay::kVertexBytes;
  const std::uint64_t total = plain_bytes + world_bytes;
  if (total > 0) {
    if (!vertex_buffer_ || vertex_buffer_.size() < total) {
      vertex_buffer_ = OSTREL_TRY(device_result(
          gpu.device.create_buffer({"overlay vertices", overlay::vertex_buffer_size(total),
                                    gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst, false})));
    }
    if (plain_bytes > 0) {
      OSTREL_TRY_VOID(device_result(
          "overlay vertices",
          gpu::Queue(gpu.queue).write_buffer(vertex_buffer_, 0, bytes_of(plain_vertices_))));
    }
    const std::size_t triangles = world_vertices_.size() / 3;
    if (triangles > 0) {
      std::vector<overlay::GpuVertex> reversed(triangles * 3);
      for (std::size_t t = 0; t < triangles; ++t) {
        std::copy_n(world_vertices_.begin() + static_cast<std::ptrdiff_t>(3 * t), 3,
                    reversed.begin() + static_cast<std::ptrdiff_t>(3 * (triangles - 1 - t)));
      }
      static_assert(overlay::kTriangleBytes == 72);
      OSTREL_TRY_VOID(device_result(
          "overlay vertices",
          gpu::Queue(gpu.queue).write_buffer(vertex_buffer_, plain_bytes, bytes_of(reversed))));
    }
  }

  // 3. The pictures' bind groups.
  OSTREL_TRY_VOID(make_groups(gpu));

  // 4. The rounds.
  if (layering == Layering::Layered) {
    std::vector<PixelRect> world;
    for (const overlay::Drawn& d : world_coverage_) {
      if (d.kind == overlay::Drawn::Kind::Covered) {
        world.push_back(overlay::to_pixels(d.rect, w, h));
      }
    }
    std::vector<frost::Drawn> drawn;
    drawn.reserve(plain_coverage_.size());
    std::vector<std::uint32_t> ground_of;
    for (const overlay::Drawn& d : plain_coverage_) {
      if (d.kind == overlay::Drawn::Kind::Covered) {
        drawn.push_back({false, d.group, overlay::to_pixels(d.rect, w, h)});
      } else if (d.index < backdrops_.size()) {
        drawn.push_back({true, d.group, backdrops_[d.index].rect});
        ground_of.push_back(d.index);
      }
    }
    const std::vector<std::uint32_t> rounds = frost::rounds(world, drawn);
    for (std::size_t i = 0; i < rounds.size() && i < ground_of.size(); ++i) {
      backdrops_[ground_of[i]].round = rounds[i];
    }
  } else {
    for (Backdrop& ground : backdrops_) {
      ground.round = 0;
    }
  }

  // 5. – 7. The kept grounds, where the later rounds start, and the masks.
  const std::vector<Backdrop> kept = frost::kept(backdrops_);
  struct Start {
    std::uint32_t round;
    std::size_t mark;
  };
  std::vector<Start> starts;
  for (std::size_t i = 0; i < backdrops_.size(); ++i) {
    const std::uint32_t r = backdrops_[i].round;
    if (r > 0 && (starts.empty() || starts.back().round < r)) {
      starts.push_back({r, backdrop_marks_[i]});
    }
  }
  masks_.clear();
  for (const Backdrop& ground : kept) {
    if (ground.round != 0) {
      masks_.push_back(ground.rect);
    }
  }

  // 8. One pass per layer.
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("overlay");
  for (std::size_t layer = 0; layer <= starts.size(); ++layer) {
    const std::size_t first = layer == 0 ? 0 : starts[layer - 1].mark;
    const std::size_t end = layer < starts.size() ? starts[layer].mark : batches_.size();
    std::vector<Backdrop> grounds;
    if (layer > 0) {
      const std::uint32_t r = starts[layer - 1].round;
      for (const Backdrop& ground : kept) {
        if (ground.round == r) {
          grounds.push_back(ground);
        }
      }
      OSTREL_TRY_VOID(below_->record(gpu, encoder, ui_view_, w, h, r, grounds));
    }
    gpu::RenderPassDescriptor descriptor;
    descriptor.label = "overlay";
    descriptor.color_attachments.push_back(
        gpu::RenderPassColorAttachment{ui_view_,
                                       layer == 0 ? gpu::LoadOp::Clear : gpu::LoadOp::Load,
                                       gpu::StoreOp::Store,
                                       {0.0, 0.0, 0.0, 0.0}});
    gpu::RenderPassEncoder pass = encoder.begin_render_pass(descriptor);
    if (!grounds.empty()) {
      // What was drawn before this round fades under its grounds by their strength, to
      // reappear there blurred.
      bool erasing = false;
      for (const Backdrop& ground : grounds) {
        const auto x0 = static_cast<std::uint32_t>(std::max(ground.rect.left, 0.0f));
        const auto y0 = static_cast<std::uint32_t>(std::max(ground.rect.top, 0.0f));
        const auto x1 = static_cast<std::uint32_t>(
            std::min(std::max(ground.rect.right, 0.0f), static_cast<float>(w)));
        const auto y1 = static_cast<std::uint32_t>(
            std::min(std::max(ground.rect.bottom, 0.0f), static_cast<float>(h)));
        if (x1 <= x0 || y1 <= y0) {
          continue;
        }
        if (!erasing) {
          pass.set_pipeline(erase_);
          erasing = true;
        }
        const double s = std::clamp(static_cast<double>(ground.strength), 0.0, 1.0);
        pass.set_scissor_rect(x0, y0, x1 - x0, y1 - y0);
        pass.set_blend_constant({s, s, s, s});
        pass.draw(3);
      }
    }
    if (vertex_buffer_) {
      pass.set_vertex_buffer(0, vertex_buffer_);
      draw_batches(pass, first, end, w, h);
    }
    pass.end();
  }

  // 9. – 10.
  gpu::CommandBuffer commands = OSTREL_TRY(device_result("overlay", encoder.finish()));
  Ui ui;
  ui.backdrops = backdrops_;
  ui.picture = ui_view_;
  if (!starts.empty()) {
    ui.below = below_->view();
  }
  ui.srgb = true;
  return Recorded{std::move(ui), std::move(commands)};
}

std::expected<Ui, EngineError> Overlay::finish_layered(const Gpu& gpu, std::uint32_t width,
                                                       std::uint32_t height, Layering layering) {
  Recorded recorded = OSTREL_TRY(record_layered(gpu, width, height, layering));
  OSTREL_TRY(device_result("overlay", gpu::Queue(gpu.queue).submit(recorded.commands)));
  return std::move(recorded.ui);
}

std::expected<void, EngineError> Overlay::draw_world(const Gpu& gpu, gpu::RenderPassEncoder& pass,
                                                     const gpu::TextureView& world_depth,
                                                     float x_ratio, float y_ratio, float near) {
  if (!vertex_buffer_ || !ui_texture_) {
    return {};
  }
  const gpu::Buffer block = OSTREL_TRY(device_result(
      gpu.device.create_buffer({"overlay world depth", overlay::kWorldDepthBytes,
                                gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false})));
  OSTREL_TRY_VOID(
      device_result("overlay world depth",
                    gpu::Queue(gpu.queue).write_buffer(
                        block, 0, overlay::world_depth_block(x_ratio, y_ratio, near, masks_))));
  const std::array<gpu::BindGroupEntry, 2> entries{
      {{0, world_depth}, {1, gpu::BufferBinding{block, 0, std::nullopt}}}};
  const gpu::BindGroup depth_group = OSTREL_TRY(device_result(
      gpu.device.create_bind_group({"overlay world depth", world_depth_layout_, entries})));
  pass.set_vertex_buffer(0, vertex_buffer_);
  const std::uint32_t w = ui_texture_.size().width;
  const std::uint32_t h = ui_texture_.size().height;
  const auto total = static_cast<std::uint32_t>(plain_vertices_.size() + world_vertices_.size());
  for (std::size_t i = batches_.size(); i-- > 0;) {
    const overlay::Batch& batch = batches_[i];
    if (!batch.world) {
      continue;
    }
    const gpu::BindGroup* group = group_of(batch);
    if (group == nullptr) {
      continue;
    }
    const frost::Scissor scissor = overlay::clamped_scissor(batch.scissor, w, h);
    if (scissor.width == 0 || scissor.height == 0) {
      continue;
    }
    pass.set_scissor_rect(scissor.x, scissor.y, scissor.width, scissor.height);
    pass.set_pipeline(pipeline_of(world_pipelines_, batch.blend));
    // The GPU layer takes bind groups only under a pipeline.
    pass.set_bind_group(0, *group);
    pass.set_bind_group(1, depth_group);
    pass.draw(batch.count, 1, total - batch.first - batch.count);
  }
  return {};
}

std::expected<void, EngineError> Overlay::draw_whole(
    const Gpu& gpu, const gpu::TextureView& target, gpu::TextureFormat format,
    std::string_view entry, const std::optional<gpu::TextureView>& source) {
  gpu::RenderPipeline pipeline;
  gpu::BindGroup group;
  if (source) {
    auto key = std::make_pair(format, std::string(entry));
    auto found = whole_pipelines_.find(key);
    if (found == whole_pipelines_.end()) {
      const gpu::PipelineLayout layout = OSTREL_TRY(
          device_result(gpu.device.create_pipeline_layout({"whole picture", {whole_layout_}})));
      gpu::RenderPipeline made = OSTREL_TRY(make_pipeline(gpu, {"whole picture",
                                                                layout,
                                                                whole_shader_,
                                                                "vs_whole",
                                                                {},
                                                                std::string(entry),
                                                                format,
                                                                std::nullopt}));
      found = whole_pipelines_.emplace(std::move(key), std::move(made)).first;
    }
    pipeline = found->second;
    const std::array<gpu::BindGroupEntry, 1> entries{{{0, *source}}};
    group = OSTREL_TRY(
        device_result(gpu.device.create_bind_group({"whole picture", whole_layout_, entries})));
  }
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("whole picture");
  gpu::RenderPassDescriptor descriptor;
  descriptor.label = "whole picture";
  descriptor.color_attachments.push_back(gpu::RenderPassColorAttachment{
      target, gpu::LoadOp::Clear, gpu::StoreOp::Store, {0, 0, 0, 1}});
  {
    gpu::RenderPassEncoder pass = encoder.begin_render_pass(descriptor);
    if (pipeline && group) {
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, group);
      pass.draw(3);
    }
    pass.end();
  }
  const gpu::CommandBuffer commands = OSTREL_TRY(device_result("whole picture", encoder.finish()));
  OSTREL_TRY(device_result("whole picture", gpu::Queue(gpu.queue).submit(commands)));
  return {};
}

std::expected<void, EngineError> Overlay::blit(const Gpu& gpu, const gpu::Texture& texture,
                                               const gpu::TextureView& target,
                                               gpu::TextureFormat format) {
  const gpu::TextureView source = OSTREL_TRY(device_result(texture.create_view()));
  return draw_whole(gpu, target, format, "fs_copy", source);
}

std::expected<void, EngineError> Overlay::lay_over(const Gpu& gpu, const gpu::TextureView& target,
                                                   gpu::TextureFormat format,
                                                   const std::optional<Ui>& ui) {
  std::optional<gpu::TextureView> source;
  if (ui) {
    source = ui->picture;
  }
  return draw_whole(gpu, target, format, "fs_ui_alone", source);
}

}  // namespace ostrel::engine

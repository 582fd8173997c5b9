#pragma once

// The interface's picture on the GPU. Each frame the interface kit's triangles are pushed in
// draw order, batched by picture and state, with the see-through grounds between them; the
// finish draws them into one picture ("ui", 8-bit RGBA) whose values are the pictures' own
// sRGB numbers premultiplied by alpha, blended as fixed-function devices blended an interface.
// Triangles anchored in the world (marks over heads, rings on the ground) are kept apart and
// drawn into that picture later by `draw_world`, under what is already there and hidden where
// the world stands in front of them.
//
// Grounds that stack (a window over another window) split the frame into layers: before each
// later layer the interface drawn so far is captured small (`Below`) and faded under the
// layer's grounds by their strength, so that it reappears blurred under them.
//
// Calling order per frame: `begin`, pushes and picture changes, `finish_layered`, then the
// world marks (`draw_world`) inside the frame, or `lay_over`; then `blit` to the window.
//
// Threads: `create` may run on a worker thread; everything else on the thread that owns the
// renderer. Nothing is locked.

#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/frost.hpp>

#include <ostrel/gpu/device.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::engine {

struct Gpu;

namespace renderer::pieces {
extern const std::string_view overlay;
extern const std::string_view whole_picture;
}  // namespace renderer::pieces

namespace overlay {

// A vertex as the interface gives it: texture coordinates, the position (x and y in clip
// space, y up; z the distance from the eye in metres for world marks, else 0), the colour as
// 0xAARRGGBB.
struct Vertex {
  float u = 0.0f;
  float v = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::uint32_t colour = 0;
};
static_assert(sizeof(Vertex) == 24);

// The vertex as the GPU reads it: position (location 0), colour (1), texture coordinates (2).
struct GpuVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::uint32_t colour = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(GpuVertex) == 24);
inline constexpr std::uint64_t kVertexBytes = sizeof(GpuVertex);

// How a batch's fragments are made from its picture and colour.
enum class Blend : std::uint8_t { Image, Text, Invert, Premultiplied };
inline constexpr std::size_t kBlends = 4;

// The fragment entry of a blend, plain or for world marks.
enum class Anchor : std::uint8_t { Plain, World };
std::string_view fragment_entry(Blend blend, Anchor anchor);

struct Sampling {
  bool nearest = false;
  bool repeat_u = false;
  bool repeat_v = false;
  friend bool operator==(const Sampling&, const Sampling&) = default;
};
inline constexpr std::size_t kSamplers = 8;
// nearest + 2·repeat_u + 4·repeat_v.
std::uint32_t sampler_index(Sampling sampling);

// One run of triangles drawn with one picture and one state.
struct Batch {
  std::uint64_t picture = 0;
  std::optional<frost::Scissor> scissor;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  Sampling sampling;
  bool world = false;
  Blend blend = Blend::Image;
  friend bool operator==(const Batch&, const Batch&) = default;
};

// A rectangle in clip space: the top left corner (minimum x, maximum y), then the bottom
// right (maximum x, minimum y).
struct ClipRect {
  float min_x = 0.0f;
  float max_y = 0.0f;
  float max_x = 0.0f;
  float min_y = 0.0f;
  friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

// One entry of a coverage list: what was drawn, or a reference to a ground.
struct Drawn {
  enum class Kind : std::uint8_t { Covered, BackdropRef };
  Kind kind = Kind::Covered;
  std::uint32_t group = 0;
  ClipRect rect;            // Covered
  std::uint32_t index = 0;  // BackdropRef: the ground's place in the frame's grounds
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

// A clip-space rectangle in pixels of a picture of width × height.
PixelRect to_pixels(const ClipRect& rect, std::uint32_t width, std::uint32_t height);

// The vertex buffer's size for `bytes` of vertices: the next power of two, at least 64 KiB.
std::uint64_t vertex_buffer_size(std::uint64_t bytes);

// The batch's scissor clamped to a picture of width × height, or the whole picture.
frost::Scissor clamped_scissor(const std::optional<frost::Scissor>& scissor, std::uint32_t width,
                               std::uint32_t height);

// The 272 bytes of the world marks' block: the depth texture's size over the picture's, the
// near plane, the masks used (at most 16), then 16 mask rectangles in pixels.
inline constexpr std::uint64_t kWorldDepthBytes = 272;
std::array<std::byte, kWorldDepthBytes> world_depth_block(float x_ratio, float y_ratio, float near,
                                                          std::span<const PixelRect> masks);

}  // namespace overlay

// A picture the interface draws with: its view and, per sampler, its bind group once made.
struct Picture {
  gpu::TextureView view;
  std::array<std::optional<gpu::BindGroup>, overlay::kSamplers> groups;
};

// The finished frame's interface.
struct Ui {
  // All the frame's grounds, each with its round.
  std::vector<Backdrop> backdrops;
  gpu::TextureView picture;
  // The interface drawn before each later round, made small; only when there is a later round.
  std::optional<gpu::TextureView> below;
  // The picture holds sRGB-encoded values and is laid over in that encoding.
  bool srgb = true;
};

// Whether grounds stack into rounds; flat puts every ground in round 0.
enum class Layering : std::uint8_t { Flat, Layered };

class Overlay {
 public:
  static std::expected<Overlay, EngineError> create(const Gpu& gpu);

  // Empties the frame's vertices, batches, grounds and coverage. Pictures, masks, targets and
  // buffers stay.
  void begin();
  // Whole triangles; a push of no vertices changes nothing.
  void push(std::uint64_t picture, overlay::Blend blend, overlay::Sampling sampling,
            std::span<const overlay::Vertex> vertices,
            const std::optional<frost::Scissor>& scissor = std::nullopt);
  void push_world(std::uint64_t picture, overlay::Blend blend, overlay::Sampling sampling,
                  std::span<const overlay::Vertex> vertices,
                  const std::optional<frost::Scissor>& scissor = std::nullopt);
  void push_as(overlay::Anchor anchor, std::uint64_t picture, overlay::Blend blend,
               overlay::Sampling sampling, std::span<const overlay::Vertex> vertices,
               const std::optional<frost::Scissor>& scissor);
  // A see-through ground at x, y, width, height in pixels; the group becomes current and the
  // next push starts a new batch.
  void push_backdrop(const frost::Scissor& rect, std::uint32_t group, float strength);

  // A picture showing a view of a texture the caller owns, replacing any under the key.
  void insert_view(std::uint64_t key, const gpu::TextureView& view);
  // A picture from RGBA8 pixels, one byte string per mip level, replacing any under the key.
  // A level shorter than its size needs is left zero with every level after it. A picture
  // larger than the GPU draws is refused: nothing is stored under the key, the answer is
  // false, and the refusal is logged once per key.
  std::expected<bool, EngineError> upload(const Gpu& gpu, std::uint64_t key, std::uint32_t width,
                                          std::uint32_t height,
                                          std::span<const std::vector<std::byte>> levels);
  bool contains(std::uint64_t key) const;
  // The view of the picture under the key, none when there is none.
  std::optional<gpu::TextureView> picture_view(std::uint64_t key) const;
  bool release(std::uint64_t key);

  // Records the frame's picture at width × height into a command buffer, without submitting
  // it; `finish_layered` is this and the submission.
  struct Recorded {
    Ui ui;
    gpu::CommandBuffer commands;
  };
  std::expected<Recorded, EngineError> record_layered(const Gpu& gpu, std::uint32_t width,
                                                      std::uint32_t height, Layering layering);
  std::expected<Ui, EngineError> finish_layered(const Gpu& gpu, std::uint32_t width,
                                                std::uint32_t height, Layering layering);

  // Draws the world marks into an open pass on the frame's picture, against the world's depth
  // (reversed, no far plane), its size over the picture's and the near plane in metres.
  std::expected<void, EngineError> draw_world(const Gpu& gpu, gpu::RenderPassEncoder& pass,
                                              const gpu::TextureView& world_depth, float x_ratio,
                                              float y_ratio, float near);

  // Copies a finished picture to the target texel for texel, alpha 1.
  std::expected<void, EngineError> blit(const Gpu& gpu, const gpu::Texture& texture,
                                        const gpu::TextureView& target, gpu::TextureFormat format);
  // The interface's picture alone over black; without one only opaque black.
  std::expected<void, EngineError> lay_over(const Gpu& gpu, const gpu::TextureView& target,
                                            gpu::TextureFormat format, const std::optional<Ui>& ui);
  std::expected<void, EngineError> draw_whole(const Gpu& gpu, const gpu::TextureView& target,
                                              gpu::TextureFormat format, std::string_view entry,
                                              const std::optional<gpu::TextureView>& source);

  // What the frame holds so far.
  std::span<const overlay::Batch> batches() const { return batches_; }
  std::span<const Backdrop> backdrops() const { return backdrops_; }
  std::span<const overlay::Drawn> plain_coverage() const { return plain_coverage_; }
  std::span<const overlay::Drawn> world_coverage() const { return world_coverage_; }
  std::span<const PixelRect> masks() const { return masks_; }
  std::uint64_t vertex_buffer_size() const { return vertex_buffer_ ? vertex_buffer_.size() : 0; }
  // The UI picture, none before the first finish.
  const gpu::Texture& picture() const { return ui_texture_; }

 private:
  Overlay() = default;
  const gpu::BindGroup* group_of(const overlay::Batch& batch) const;
  std::expected<void, EngineError> make_groups(const Gpu& gpu);
  void draw_batches(gpu::RenderPassEncoder& pass, std::size_t first, std::size_t end,
                    std::uint32_t width, std::uint32_t height) const;

  std::array<gpu::Sampler, overlay::kSamplers> samplers_;
  std::vector<overlay::GpuVertex> plain_vertices_;
  std::vector<overlay::GpuVertex> world_vertices_;
  std::vector<overlay::Batch> batches_;
  std::vector<Backdrop> backdrops_;
  std::vector<std::size_t> backdrop_marks_;
  std::vector<overlay::Drawn> plain_coverage_;
  std::vector<overlay::Drawn> world_coverage_;
  std::vector<PixelRect> masks_;
  std::optional<Below> below_;
  gpu::Texture ui_texture_;
  gpu::TextureView ui_view_;
  gpu::BindGroupLayout picture_layout_;
  gpu::BindGroupLayout world_depth_layout_;
  gpu::BindGroupLayout whole_layout_;
  std::array<gpu::RenderPipeline, overlay::kBlends> plain_pipelines_;
  std::array<gpu::RenderPipeline, overlay::kBlends> world_pipelines_;
  std::unordered_map<std::uint64_t, Picture> pictures_;
  gpu::RenderPipeline erase_;
  gpu::ShaderModule whole_shader_;
  std::map<std::pair<gpu::TextureFormat, std::string>, gpu::RenderPipeline> whole_pipelines_;
  gpu::Buffer vertex_buffer_;
  std::uint32_t group_ = 0;
  bool fresh_ground_ = false;
  // Keys of pictures refused as too large, each logged once.
  std::set<std::uint64_t> refused_;
};

}  // namespace ostrel::engine

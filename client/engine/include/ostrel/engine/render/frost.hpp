#pragma once

// The interface's see-through grounds: which grounds take part, the stacking round of each,
// the uniform block that describes them to the shaders, and the blur of what lies behind them.
//
// The blur works at a reduced size, one target texel spanning an even number of output pixels
// (the span, from the output height). Round 0 blurs the world picture; a later round blurs the
// world as the composite would show it with only the interface drawn before that round laid
// over it (the earlier rounds' blurs under their grounds, then that interface, made small by
// `Below`). Each round records three passes (shrink or stack, across, up and down), each drawn
// only inside its grounds' scissors; a frame without grounds records none of the eighteen.
//
// Threads: everything runs on the thread that owns the renderer, inside one frame's recording.

#include <ostrel/engine/render/error.hpp>

#include <ostrel/gpu/device.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {

struct Gpu;
class FrameRecorder;

// A rectangle in output pixels, y down.
struct PixelRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// One see-through ground.
struct Backdrop {
  PixelRect rect;
  // How strongly what lies behind is blurred, 0 to 1.
  float strength = 0.0f;
  // The stacking round, 0 to 5.
  std::uint32_t round = 0;
  friend bool operator==(const Backdrop&, const Backdrop&) = default;
};

namespace frost {

inline constexpr std::uint32_t kRounds = 6;
inline constexpr std::uint32_t kLastRound = kRounds - 1;
inline constexpr std::size_t kMaxGrounds = 16;
// The world marks' coverage takes part in the rounds as a group no ground has.
inline constexpr std::uint32_t kMarksGroup = 0xFFFFFFFF;
// Target texels around a ground's scissor: the two blur passes reach 6 texels each way.
inline constexpr std::uint32_t kScissorMargin = 14;
inline constexpr float kSigma = 2.0f;
inline constexpr float kTaps = 6.0f;
inline constexpr std::uint64_t kUniformBytes = 48;
inline constexpr std::uint64_t kGroundsBytes = 400;
// Where the parts of the grounds block lie.
inline constexpr std::size_t kRectsOffset = 16;
inline constexpr std::size_t kStrengthsOffset = 272;
inline constexpr std::size_t kRoundsOffset = 336;

// What the interface drew, in draw order, as the rounds see it.
struct Drawn {
  bool ground = false;
  std::uint32_t group = 0;
  PixelRect rect;
};

// The output pixels one target texel spans across and down: 2, 4, 6, … 16.
std::uint32_t span(std::uint32_t height);

struct TargetSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const TargetSize&, const TargetSize&) = default;
};
// max(ceil(W / span), 1) × max(ceil(H / span), 1).
TargetSize target_size(std::uint32_t width, std::uint32_t height);

// The grounds that take part: strength above 0 and a non-empty rectangle, in their order; of
// more than 16, the 16 largest by area (equal areas in their order), largest first.
std::vector<Backdrop> kept(std::span<const Backdrop> grounds);

// One round per ground of the drawn list, in order: a ground over something of another group
// drawn since the last round began starts the next round, up to round 5.
std::vector<std::uint32_t> rounds(std::span<const PixelRect> world, std::span<const Drawn> drawn);

// The floats as little-endian 32-bit words.
std::vector<std::byte> words(std::span<const float> values);

// The 400 bytes of the grounds block for the kept grounds of the list: the count and the
// number of rounds, 16 rectangles, 16 strengths (at most 1) and 16 rounds.
std::array<std::byte, kGroundsBytes> uniform(std::span<const Backdrop> grounds);

// The 48 bytes of one round's blur block: the output's and the target's texel sizes, the blur
// (sigma, taps, span, 0) and the stack (round, 1 when laid over in sRGB, 0, 0).
std::array<std::byte, kUniformBytes> round_uniform(std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t round, bool srgb);

struct Scissor {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Scissor&, const Scissor&) = default;
};

// The scissors of the grounds in target texels, with the margin, clamped to the target; a
// ground that covers no texel gives none.
std::vector<Scissor> scissors(std::span<const Backdrop> grounds, std::uint32_t span,
                              TargetSize target);
// The scissors of the kept grounds of one round.
std::vector<Scissor> round_scissors(std::span<const Backdrop> kept, std::uint32_t round,
                                    std::uint32_t span, TargetSize target);

// One texture of several layers (16-bit float RGBA, sampled and drawn into), with a view of
// all layers as an array and one view per layer.
struct Layered {
  gpu::Texture texture;
  gpu::TextureView array;
  std::vector<gpu::TextureView> layers;
  TargetSize size;
};
std::expected<Layered, EngineError> layered(const Gpu& gpu, std::string_view label,
                                            std::uint32_t width, std::uint32_t height,
                                            std::uint32_t layers);

// A blur pass's pipeline: one full-screen triangle into 16-bit float RGBA, no blending.
std::expected<gpu::RenderPipeline, EngineError> blur_pipeline(const Gpu& gpu,
                                                              const gpu::ShaderModule& shader,
                                                              const gpu::BindGroupLayout& layout,
                                                              std::string_view entry);

// The bind group layout "ui blur": a texture, a filtering sampler and the round's block.
std::expected<gpu::BindGroupLayout, EngineError> blur_layout(const Gpu& gpu);
// The sampler "ui blur": clamped, linear.
std::expected<gpu::Sampler, EngineError> blur_sampler(const Gpu& gpu);

// The names of the three passes of each round, in recording order.
struct RoundPasses {
  std::string_view first;
  std::string_view across;
  std::string_view up_and_down;
};
extern const std::array<RoundPasses, kRounds> kRoundPasses;

}  // namespace frost

namespace renderer::pieces {
// The piecewise sRGB transfer, which the blur and the overlay's texts begin with.
extern const std::string_view srgb;
extern const std::string_view ui_blur;
}  // namespace renderer::pieces

namespace frost {
// The whole text of the shader "ui blur": the sRGB transfer, then the blur.
std::string shader_text();
}  // namespace frost

class Frost {
 public:
  static std::expected<Frost, EngineError> create(const Gpu& gpu);

  // Records or skips the eighteen blur passes through the recorder, round by round; gives the
  // array of the rounds' blurs, or nothing when no ground lies on the output. `below` holds the
  // interface drawn before each later round; without it the later rounds are skipped.
  std::expected<std::optional<gpu::TextureView>, EngineError> record(
      const Gpu& gpu, FrameRecorder& recorder, const gpu::TextureView& world, std::uint32_t width,
      std::uint32_t height, std::span<const Backdrop> grounds,
      const std::optional<gpu::TextureView>& below, bool srgb);

  // The targets' size, none before the first frame with grounds.
  std::optional<frost::TargetSize> target_size() const;

 private:
  struct Targets {
    frost::Layered rounds;
    frost::Layered a;
    frost::Layered b;
  };
  Frost() = default;

  std::array<gpu::Buffer, frost::kRounds> round_buffers_;
  std::optional<Targets> targets_;
  gpu::BindGroupLayout layout_;
  gpu::BindGroupLayout stack_layout_;
  gpu::RenderPipeline down_;
  gpu::RenderPipeline stack_;
  gpu::RenderPipeline across_;
  gpu::RenderPipeline down_blur_;
  gpu::Buffer grounds_;
  gpu::Sampler sampler_;
};

// What the interface drew before each later round, made small: one layer per round 1 to 5.
class Below {
 public:
  static std::expected<Below, EngineError> create(const Gpu& gpu);

  // Records, into the encoder, the capture of the interface picture before `round` under the
  // given grounds (the kept grounds of that round); nothing for a round outside 1 to 5.
  std::expected<void, EngineError> record(const Gpu& gpu, gpu::CommandEncoder& encoder,
                                          const gpu::TextureView& picture, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t round,
                                          std::span<const Backdrop> grounds);

  // The array of the captures, none before the first capture.
  std::optional<gpu::TextureView> view() const;

 private:
  Below() = default;

  std::array<gpu::Buffer, frost::kRounds - 1> buffers_;
  std::optional<frost::Layered> targets_;
  gpu::BindGroupLayout layout_;
  gpu::RenderPipeline down_ui_;
  gpu::Sampler sampler_;
};

}  // namespace ostrel::engine

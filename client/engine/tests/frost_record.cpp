// The blur on the device, recorded through the declared frame's recorder: which of the
// eighteen passes a frame records and which it skips, the targets kept between frames, and
// the blurred pictures against the test's own mean, separable blur and sRGB transfer.

#include "ui_picture.hpp"

#include <ostrel/engine/render/graph.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using testing::Rgba;

constexpr std::string_view kFirstBlurPass = "ui blur down";

// Records the declared frame with every pass skipped but the blur's, which `blur` records or
// skips; gives the blur passes the recorder skipped, in order.
std::vector<std::string> record_frame(const Gpu& gpu,
                                      const std::function<void(FrameRecorder&)>& blur) {
  auto made = FrameGraph::create(gpu, graph_decl());
  EXPECT_TRUE(made.has_value());
  FrameGraph& graph = *made;
  EXPECT_TRUE(graph.timed());
  FrameRecorder recorder = graph.begin(gpu.device.create_command_encoder("frame"));
  const auto& passes = graph.decl().passes;
  while (passes[recorder.next()].name != kFirstBlurPass) {
    recorder.skip(passes[recorder.next()].name, passes[recorder.next()].kind);
  }
  const std::size_t before = recorder.next();
  blur(recorder);
  EXPECT_EQ(recorder.next(), before + 18);
  while (recorder.next() < passes.size()) {
    recorder.skip(passes[recorder.next()].name, passes[recorder.next()].kind);
  }
  auto commands = std::move(recorder).finish().finish();
  EXPECT_TRUE(commands.has_value());
  EXPECT_TRUE(gpu::Queue(gpu.queue).submit(*commands).has_value());
  graph.submitted(gpu.queue);
  std::vector<std::string> skipped;
  for (const std::string_view name : graph.skipped()) {
    if (name.starts_with("ui blur")) {
      skipped.emplace_back(name);
    }
  }
  graph.collect(gpu.device, CollectWait::Yes);
  return skipped;
}

std::vector<std::string> round_names(std::initializer_list<std::uint32_t> rounds) {
  std::vector<std::string> names;
  for (const std::uint32_t r : rounds) {
    names.emplace_back(frost::kRoundPasses[r].first);
    names.emplace_back(frost::kRoundPasses[r].across);
    names.emplace_back(frost::kRoundPasses[r].up_and_down);
  }
  return names;
}

class FrostRecord : public testing::EngineTest {
 protected:
  void SetUp() override {
    testing::EngineTest::SetUp();
    auto made = Frost::create(gpu());
    ASSERT_TRUE(made.has_value()) << made.error().display();
    frost_.emplace(*std::move(made));
  }

  // A world picture of the test's bytes.
  gpu::TextureView world(std::uint32_t width, std::uint32_t height,
                         const std::vector<std::byte>& bytes) {
    world_texture_ = testing::filled_texture(gpu(), gpu::TextureFormat::Rgba8Unorm, width, height,
                                             bytes, "test world");
    return testing::view_of(world_texture_);
  }

  // Records the blur of one frame; gives the skipped blur passes and the rounds' array.
  std::vector<std::string> blur(const gpu::TextureView& world, std::uint32_t width,
                                std::uint32_t height, const std::vector<Backdrop>& grounds,
                                const std::optional<gpu::TextureView>& below, bool srgb = true) {
    return record_frame(gpu(), [&](FrameRecorder& recorder) {
      auto recorded = frost_->record(gpu(), recorder, world, width, height, grounds, below, srgb);
      ASSERT_TRUE(recorded.has_value()) << recorded.error().display();
      rounds_ = *recorded;
    });
  }

  std::optional<Frost> frost_;
  gpu::Texture world_texture_;
  std::optional<gpu::TextureView> rounds_;
};

std::vector<std::byte> flat_bytes(std::uint32_t width, std::uint32_t height,
                                  std::array<std::uint8_t, 4> texel) {
  return testing::flat_levels(width, height, texel)[0];
}

TEST_F(FrostRecord, AFrameWithoutGroundsSkipsAllEighteenInOrder) {
  const gpu::TextureView picture = world(96, 720, flat_bytes(96, 720, {10, 20, 30, 255}));
  EXPECT_EQ(blur(picture, 96, 720, {}, std::nullopt), round_names({0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(rounds_.has_value());
  EXPECT_FALSE(frost_->target_size().has_value());

  // Grounds that do not take part, or lie off the output, are no grounds.
  const std::vector<Backdrop> none = {{{0, 0, 50, 50}, 0.0f, 0}, {{500, 0, 600, 10}, 1.0f, 0}};
  EXPECT_EQ(blur(picture, 96, 720, none, std::nullopt), round_names({0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(rounds_.has_value());
}

TEST_F(FrostRecord, RecordsTheRoundsWithGroundsAndLaterOnesOnlyWithABelowView) {
  const gpu::TextureView picture = world(96, 720, flat_bytes(96, 720, {10, 20, 30, 255}));
  const std::vector<Backdrop> grounds = {{{0, 0, 40, 40}, 0.5f, 0}, {{20, 20, 90, 90}, 1.0f, 2}};
  auto below = frost::layered(gpu(), "test below", 48, 360, 5);
  ASSERT_TRUE(below.has_value());

  EXPECT_EQ(blur(picture, 96, 720, grounds, below->array), round_names({1, 3, 4, 5}));
  ASSERT_TRUE(rounds_.has_value());
  EXPECT_EQ(rounds_->texture().size(), (gpu::Extent3d{48, 360, 6}));
  EXPECT_EQ(rounds_->dimension(), gpu::TextureViewDimension::D2Array);
  const gpu::Texture first = rounds_->texture();

  EXPECT_EQ(blur(picture, 96, 720, grounds, std::nullopt), round_names({1, 2, 3, 4, 5}));
  // The same size keeps the targets.
  EXPECT_TRUE(rounds_->texture() == first);

  // A new target size makes them anew; the span follows the height.
  const gpu::TextureView taller = world(96, 1080, flat_bytes(96, 1080, {10, 20, 30, 255}));
  EXPECT_EQ(blur(taller, 96, 1080, grounds, std::nullopt), round_names({1, 2, 3, 4, 5}));
  EXPECT_FALSE(rounds_->texture() == first);
  EXPECT_EQ(frost_->target_size(), (frost::TargetSize{24, 270}));
}

// The test's own blur: the mean of the span × span output pixels through bilinear taps, then
// 13 Gaussian taps across and 13 up and down, each step stored as halves.
struct Reference {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Rgba> texels;
  Rgba at(std::uint32_t x, std::uint32_t y) const { return texels[std::size_t{y} * width + x]; }
};

Rgba bilinear(const std::vector<std::byte>& bytes, std::uint32_t width, std::uint32_t height,
              float u, float v) {
  const float x = u * static_cast<float>(width) - 0.5f;
  const float y = v * static_cast<float>(height) - 0.5f;
  const float x0 = std::floor(x);
  const float y0 = std::floor(y);
  const float fx = x - x0;
  const float fy = y - y0;
  const auto clamp_to = [](float i, std::uint32_t n) {
    return static_cast<std::uint32_t>(std::clamp(i, 0.0f, static_cast<float>(n - 1)));
  };
  Rgba out{};
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const std::uint32_t px = clamp_to(x0 + static_cast<float>(dx), width);
      const std::uint32_t py = clamp_to(y0 + static_cast<float>(dy), height);
      const float w = (dx == 0 ? 1.0f - fx : fx) * (dy == 0 ? 1.0f - fy : fy);
      for (std::size_t c = 0; c < 4; ++c) {
        const auto byte =
            std::to_integer<std::uint8_t>(bytes[(std::size_t{py} * width + px) * 4 + c]);
        out[c] += w * static_cast<float>(byte) / 255.0f;
      }
    }
  }
  return out;
}

Rgba to_halves(Rgba c) {
  for (float& v : c) {
    v = gpu::testing::round_to_half(v);
  }
  return c;
}

Reference blurred(const std::vector<std::byte>& world, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t span = frost::span(height);
  const frost::TargetSize size = frost::target_size(width, height);
  const std::uint32_t n = std::max(span / 2, 1u);
  Reference a{size.width, size.height, {}};
  for (std::uint32_t ty = 0; ty < size.height; ++ty) {
    for (std::uint32_t tx = 0; tx < size.width; ++tx) {
      const float u = (static_cast<float>(tx) + 0.5f) / static_cast<float>(size.width);
      const float v = (static_cast<float>(ty) + 0.5f) / static_cast<float>(size.height);
      Rgba sum{};
      for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
          const float du = (2.0f * static_cast<float>(i) - static_cast<float>(n) + 1.0f) /
                           static_cast<float>(width);
          const float dv = (2.0f * static_cast<float>(j) - static_cast<float>(n) + 1.0f) /
                           static_cast<float>(height);
          const Rgba tap = bilinear(world, width, height, u + du, v + dv);
          for (std::size_t c = 0; c < 4; ++c) {
            sum[c] += tap[c];
          }
        }
      }
      Rgba mean{};
      for (std::size_t c = 0; c < 3; ++c) {
        mean[c] = sum[c] / static_cast<float>(n * n);
      }
      mean[3] = 1.0f;
      a.texels.push_back(to_halves(mean));
    }
  }
  const auto pass = [](const Reference& from, int dx, int dy) {
    Reference to{from.width, from.height, {}};
    const float k = -0.5f / (2.0f * 2.0f);
    for (std::uint32_t y = 0; y < from.height; ++y) {
      for (std::uint32_t x = 0; x < from.width; ++x) {
        Rgba sum{};
        float weights = 0.0f;
        for (int i = -6; i <= 6; ++i) {
          const float w = std::exp(static_cast<float>(i * i) * k);
          const auto sx = static_cast<std::uint32_t>(
              std::clamp(static_cast<int>(x) + dx * i, 0, static_cast<int>(from.width) - 1));
          const auto sy = static_cast<std::uint32_t>(
              std::clamp(static_cast<int>(y) + dy * i, 0, static_cast<int>(from.height) - 1));
          const Rgba t = from.at(sx, sy);
          for (std::size_t c = 0; c < 3; ++c) {
            sum[c] += w * t[c];
          }
          weights += w;
        }
        Rgba out{sum[0] / weights, sum[1] / weights, sum[2] / weights, 1.0f};
        to.texels.push_back(to_halves(out));
      }
    }
    return to;
  };
  return pass(pass(a, 1, 0), 0, 1);
}

// Noise the blur must smooth: every byte from a small generator, alpha opaque.
std::vector<std::byte> noise(std::uint32_t width, std::uint32_t height) {
  std::vector<std::byte> bytes(std::size_t{width} * height * 4);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::byte>(i % 4 == 3 ? 255 : state >> 24);
  }
  return bytes;
}

TEST_F(FrostRecord, AGroundOverTheWorldShowsItBlurredAsTheReferenceDoes) {
  struct Case {
    std::uint32_t height;
    std::uint32_t span;
    std::string pin;
  };
  const std::vector<Case> cases = {{720, 2, "frost_span2.png"}, {1080, 4, "frost_span4.png"}};
  constexpr std::uint32_t kWidth = 96;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pin);
    ASSERT_EQ(frost::span(c.height), c.span);
    const std::vector<std::byte> bytes = noise(kWidth, c.height);
    const gpu::TextureView picture = world(kWidth, c.height, bytes);

    // The ground comes through the overlay, as a frame's would.
    auto made = Overlay::create(gpu());
    ASSERT_TRUE(made.has_value());
    Overlay& overlay = *made;
    overlay.begin();
    overlay.push_backdrop({0, 0, kWidth, c.height}, 1, 1.0f);
    auto ui = overlay.finish_layered(gpu(), kWidth, c.height, Layering::Layered);
    ASSERT_TRUE(ui.has_value()) << ui.error().display();
    ASSERT_EQ(ui->backdrops.size(), 1u);
    EXPECT_EQ(ui->backdrops[0].round, 0u);
    EXPECT_FALSE(ui->below.has_value());

    EXPECT_EQ(blur(picture, kWidth, c.height, ui->backdrops, ui->below, ui->srgb),
              round_names({1, 2, 3, 4, 5}));
    ASSERT_TRUE(rounds_.has_value());
    const gpu::testing::Image image =
        gpu::testing::read_texture(gpu().device, rounds_->texture(), 0, 0);
    const Reference reference = blurred(bytes, kWidth, c.height);
    ASSERT_EQ(image.width, reference.width);
    ASSERT_EQ(image.height, reference.height);
    float spread = 0.0f;
    for (std::uint32_t y = 0; y < image.height; ++y) {
      for (std::uint32_t x = 0; x < image.width; ++x) {
        const Rgba got = testing::texel(image, x, y);
        const Rgba want = reference.at(x, y);
        const Rgba got_encoded{testing::srgb_encode(got[0]), testing::srgb_encode(got[1]),
                               testing::srgb_encode(got[2]), got[3]};
        const Rgba want_encoded{testing::srgb_encode(want[0]), testing::srgb_encode(want[1]),
                                testing::srgb_encode(want[2]), want[3]};
        ASSERT_TRUE(testing::near_rgba(got_encoded, want_encoded, 2.0f))
            << "texel (" << x << ", " << y << ")";
        spread = std::max(spread, std::fabs(want[0] - reference.at(0, 0)[0]));
      }
    }
    // The noise is smoothed, not gone: the reference itself is not flat.
    EXPECT_GT(spread, 0.01f);
    testing::check_pin(image, c.pin);
  }
}

TEST_F(FrostRecord, AFlatWorldStaysFlat) {
  const std::array<std::uint8_t, 4> colour{90, 160, 30, 255};
  const gpu::TextureView picture = world(96, 1080, flat_bytes(96, 1080, colour));
  const std::vector<Backdrop> grounds = {{{0, 0, 96, 1080}, 0.8f, 0}};
  blur(picture, 96, 1080, grounds, std::nullopt);
  ASSERT_TRUE(rounds_.has_value());
  const gpu::testing::Image image = gpu::testing::read_texture(gpu().device, rounds_->texture());
  const Rgba want{90.0f / 255.0f, 160.0f / 255.0f, 30.0f / 255.0f, 1.0f};
  const Rgba first = testing::texel(image, 0, 0);
  ASSERT_TRUE(testing::near_rgba(first, want, 0.25f));
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      ASSERT_EQ(testing::texel(image, x, y), first) << "texel (" << x << ", " << y << ")";
    }
  }
}

TEST_F(FrostRecord, AWindowOverAnotherShowsItBlurredAndFadedUnderItsGround) {
  constexpr std::uint32_t kWidth = 96;
  constexpr std::uint32_t kHeight = 720;
  const std::array<std::uint8_t, 4> world_colour{30, 120, 200, 255};
  const gpu::TextureView picture =
      world(kWidth, kHeight, flat_bytes(kWidth, kHeight, world_colour));

  auto made = Overlay::create(gpu());
  ASSERT_TRUE(made.has_value());
  Overlay& overlay = *made;
  auto uploaded = overlay.upload(gpu(), 1, 2, 2, testing::flat_levels(2, 2, {255, 255, 255, 255}));
  ASSERT_TRUE(uploaded.has_value() && *uploaded);

  // The first window, half see-through, over its own ground; the second window's ground over
  // the lower part of it, with the second window's own drawing further down.
  const std::uint32_t first_colour = testing::packed(200, 40, 60, 128);
  const float strength = 0.6f;
  overlay.begin();
  overlay.push_backdrop({0, 0, kWidth, 400}, 1, 0.5f);
  overlay.push(1, overlay::Blend::Image, {},
               testing::pixel_quad(0, 0, kWidth, 400, kWidth, kHeight, first_colour));
  overlay.push_backdrop({0, 200, kWidth, 520}, 2, strength);
  overlay.push(
      1, overlay::Blend::Image, {},
      testing::pixel_quad(0, 600, kWidth, 720, kWidth, kHeight, testing::packed(20, 20, 220, 255)));
  auto ui = overlay.finish_layered(gpu(), kWidth, kHeight, Layering::Layered);
  ASSERT_TRUE(ui.has_value()) << ui.error().display();
  ASSERT_EQ(ui->backdrops.size(), 2u);
  EXPECT_EQ(ui->backdrops[0].round, 0u);
  EXPECT_EQ(ui->backdrops[1].round, 1u);
  ASSERT_TRUE(ui->below.has_value());
  EXPECT_EQ(overlay.masks().size(), 1u);

  // The first window as the picture holds it: premultiplied, stored in bytes.
  const testing::Rgba c = testing::unpacked(first_colour);
  const testing::Rgba first{testing::stored(c[0] * c[3]), testing::stored(c[1] * c[3]),
                            testing::stored(c[2] * c[3]), testing::stored(c[3])};

  // Inside both rectangles the first window is faded by the second ground's strength.
  const gpu::testing::Image ui_image = gpu::testing::read_texture(gpu().device, overlay.picture());
  const float kept_share = 1.0f - strength;
  const testing::Rgba faded{first[0] * kept_share, first[1] * kept_share, first[2] * kept_share,
                            first[3] * kept_share};
  EXPECT_TRUE(testing::near_rgba(testing::texel(ui_image, 48, 300), faded, 1.0f));
  // Above the second ground it is whole.
  EXPECT_TRUE(testing::near_rgba(testing::texel(ui_image, 48, 100), first, 0.0f));

  // The capture before round 1 holds the first window made small.
  const gpu::testing::Image below =
      gpu::testing::read_texture(gpu().device, ui->below->texture(), 0, 0);
  EXPECT_TRUE(testing::near_rgba(testing::texel(below, 24, 150), first, 0.5f));

  // Round 1 blurs the world as the composite would show it with the first window over it: the
  // world (and round 0's blur of it, the same here) under the window, in sRGB encoding.
  EXPECT_EQ(blur(picture, kWidth, kHeight, ui->backdrops, ui->below, ui->srgb),
            round_names({2, 3, 4, 5}));
  ASSERT_TRUE(rounds_.has_value());
  const gpu::testing::Image round1 =
      gpu::testing::read_texture(gpu().device, rounds_->texture(), 0, 1);
  testing::Rgba expected{};
  for (std::size_t k = 0; k < 3; ++k) {
    const float world_linear = static_cast<float>(world_colour[k]) / 255.0f;
    expected[k] =
        testing::srgb_decode(first[k] + testing::srgb_encode(world_linear) * (1.0f - first[3]));
  }
  expected[3] = 1.0f;
  const testing::Rgba got = testing::texel(round1, 24, 150);
  const testing::Rgba got_encoded{testing::srgb_encode(got[0]), testing::srgb_encode(got[1]),
                                  testing::srgb_encode(got[2]), got[3]};
  const testing::Rgba want_encoded{testing::srgb_encode(expected[0]),
                                   testing::srgb_encode(expected[1]),
                                   testing::srgb_encode(expected[2]), 1.0f};
  EXPECT_TRUE(testing::near_rgba(got_encoded, want_encoded, 2.0f));
  testing::check_pin(ui_image, "frost_stacked_ui.png");
}

}  // namespace
}  // namespace ostrel::engine

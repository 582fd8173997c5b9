// The overlay's pictures on the device: each blend of flat quads over transparent black against
// the blend equations worked here, the world marks over a depth the test writes, the picture
// laid over black, a finished picture blitted, and uploads (levels, empty and oversized
// pictures).

#include "ui_picture.hpp"

#include <ostrel/engine/log_targets.hpp>

#include <ostrel/primitives/log.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::engine {
namespace {

using overlay::Blend;
using testing::Rgba;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;

// One flat quad of the scripted frame.
struct Quad {
  float x0, y0, x1, y1;
  std::uint64_t picture;
  std::array<std::uint8_t, 4> texel;  // the picture's one colour
  std::uint32_t colour;
  Blend blend;
  std::optional<frost::Scissor> scissor;
  float distance = 0.0f;

  bool covers(std::uint32_t x, std::uint32_t y) const {
    const float px = static_cast<float>(x) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    if (scissor && (x < scissor->x || x >= scissor->x + scissor->width || y < scissor->y ||
                    y >= scissor->y + scissor->height)) {
      return false;
    }
    return px >= x0 && px < x1 && py >= y0 && py < y1;
  }
};

// What a blend's fragment function gives, worked on the processor.
Rgba fragment(const Quad& q) {
  const Rgba p{static_cast<float>(q.texel[0]) / 255.0f, static_cast<float>(q.texel[1]) / 255.0f,
               static_cast<float>(q.texel[2]) / 255.0f, static_cast<float>(q.texel[3]) / 255.0f};
  const Rgba c = testing::unpacked(q.colour);
  switch (q.blend) {
    case Blend::Image: {
      const Rgba t{p[0] * c[0], p[1] * c[1], p[2] * c[2], p[3] * c[3]};
      return {t[0] * t[3], t[1] * t[3], t[2] * t[3], t[3]};
    }
    case Blend::Text: {
      const float a = p[3] * c[3];
      return {c[0] * a, c[1] * a, c[2] * a, a};
    }
    case Blend::Invert: {
      const float a = p[3] * c[3] * 0.45f;
      return {a, a, a, a};
    }
    case Blend::Premultiplied:
      return {p[0] * c[3], p[1] * c[3], p[2] * c[3], p[3] * c[3]};
  }
  return {};
}

// The fixed-function blend, source × its factor + destination × its factor, stored in bytes.
Rgba blend(const Rgba& src, float src_factor, const Rgba& dst, float dst_factor) {
  Rgba out{};
  for (std::size_t k = 0; k < 4; ++k) {
    out[k] = testing::stored(src[k] * src_factor + dst[k] * dst_factor);
  }
  return out;
}
// The interface's: over what is there. The world marks': under it.
Rgba over(const Rgba& src, const Rgba& dst) {
  return blend(src, 1.0f, dst, 1.0f - src[3]);
}
Rgba under(const Rgba& src, const Rgba& dst) {
  return blend(src, 1.0f - dst[3], dst, 1.0f);
}

class OverlayPictures : public testing::OverlayTest {
 protected:
  // Uploads each quad's picture (once per key) and pushes the quads in order.
  void push(const std::vector<Quad>& quads, overlay::Anchor anchor = overlay::Anchor::Plain) {
    for (const Quad& q : quads) {
      if (!o().contains(q.picture)) {
        auto uploaded = o().upload(gpu(), q.picture, 2, 2, testing::flat_levels(2, 2, q.texel));
        ASSERT_TRUE(uploaded.has_value() && *uploaded);
      }
      o().push_as(
          anchor, q.picture, q.blend, {q.picture % 2 == 0, false, false},
          testing::pixel_quad(q.x0, q.y0, q.x1, q.y1, kWidth, kHeight, q.colour, q.distance),
          q.scissor);
    }
  }

  gpu::testing::Image picture() { return gpu::testing::read_texture(gpu().device, o().picture()); }
};

// Every blend over transparent black and over one another; the last under a scissor.
const std::vector<Quad> kBlends = {
    {10, 10, 110, 90, 2, {180, 90, 40, 200}, testing::packed(255, 128, 64, 230), Blend::Image, {}},
    {60, 50, 160, 130, 3, {10, 20, 30, 150}, testing::packed(40, 200, 120, 220), Blend::Text, {}},
    {140, 20, 220, 100, 3, {10, 20, 30, 150}, testing::packed(0, 0, 0, 200), Blend::Invert, {}},
    {200,
     80,
     300,
     170,
     4,
     {180, 90, 40, 200},
     testing::packed(9, 9, 9, 180),
     Blend::Premultiplied,
     {}},
    {230,
     10,
     319,
     120,
     5,
     {255, 255, 255, 255},
     testing::packed(0, 0, 255, 100),
     Blend::Image,
     frost::Scissor{250, 0, 60, 60}},
};

Rgba blended(const std::vector<Quad>& quads, std::uint32_t x, std::uint32_t y) {
  Rgba dst{};
  for (const Quad& q : quads) {
    if (q.covers(x, y)) {
      dst = over(fragment(q), dst);
    }
  }
  return dst;
}

TEST_F(OverlayPictures, EachBlendIsItsEquationOverTransparentBlack) {
  o().begin();
  push(kBlends);
  auto ui = o().finish_layered(gpu(), kWidth, kHeight, Layering::Layered);
  ASSERT_TRUE(ui.has_value()) << ui.error().display();
  EXPECT_TRUE(ui->backdrops.empty());
  EXPECT_FALSE(ui->below.has_value());
  EXPECT_TRUE(ui->srgb);
  const gpu::testing::Image image = picture();
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      ASSERT_TRUE(testing::near_rgba(testing::texel(image, x, y), blended(kBlends, x, y), 1.0f))
          << "pixel (" << x << ", " << y << ")";
    }
  }
  testing::check_pin(image, "overlay_blends.png");
}

TEST_F(OverlayPictures, AnEmptySizeMakesAOneByOnePicture) {
  o().begin();
  auto ui = o().finish_layered(gpu(), 0, 0, Layering::Flat);
  ASSERT_TRUE(ui.has_value());
  EXPECT_EQ(o().picture().size(), (gpu::Extent3d{1, 1, 1}));
  EXPECT_EQ(ui->picture.texture().size(), (gpu::Extent3d{1, 1, 1}));
}

TEST_F(OverlayPictures, WorldMarksGoUnderTheInterfaceAndHideBehindTheWorld) {
  const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
  constexpr float kDistance = 8.0f;
  // Where a mark at 8 m is just kept: the world exactly at 0.98 d − 0.15.
  const float threshold = kDistance * 0.98f - 0.15f;
  const float near = threshold * 0.5f;  // the world at depth 0.5 lies at the threshold

  o().begin();
  // Layer 0: a window; then a ground over it (round 1, a mask), then more interface.
  push({{200, 100, 300, 170, 1, white, testing::packed(60, 60, 60, 255), Blend::Image, {}}});
  o().push_backdrop({220, 120, 60, 40}, 7, 1.0f);
  const std::vector<Quad> interface = {
      {70, 140, 110, 160, 1, white, testing::packed(255, 255, 255, 64), Blend::Image, {}},
      {0, 0, 320, 70, 1, white, testing::packed(250, 250, 250, 100), Blend::Image, {}},
  };
  push(interface);
  const std::vector<Quad> marks = {
      // At 8 m over four kinds of world: at the threshold, nearer, further, none.
      {20, 60, 180, 100, 1, white, testing::packed(255, 0, 0, 255), Blend::Image, {}, kDistance},
      // Never hidden by the world, only by the mask.
      {200, 130, 310, 175, 1, white, testing::packed(0, 255, 0, 255), Blend::Image, {}, 0.0f},
      // A, then B over it.
      {10, 110, 90, 170, 1, white, testing::packed(0, 0, 255, 160), Blend::Image, {}, 0.0f},
      {50, 130, 130, 175, 1, white, testing::packed(255, 255, 0, 128), Blend::Image, {}, 0.0f},
  };
  push(marks, overlay::Anchor::World);
  auto ui = o().finish_layered(gpu(), kWidth, kHeight, Layering::Layered);
  ASSERT_TRUE(ui.has_value()) << ui.error().display();
  ASSERT_EQ(ui->backdrops.size(), 1u);
  EXPECT_EQ(ui->backdrops[0].round, 1u);
  ASSERT_EQ(o().masks().size(), 1u);
  EXPECT_EQ(o().masks()[0], (PixelRect{220, 120, 280, 160}));
  const gpu::testing::Image before = picture();

  // The world's depth: by columns under the first mark, very near under the second.
  std::vector<float> depth(std::size_t{kWidth} * kHeight, 0.0f);
  const auto depth_at = [&](std::uint32_t x, std::uint32_t y) {
    if (x >= 190 && y >= 120) {
      return 1.0f;
    }
    if (x < 60) {
      return 0.5f;
    }
    if (x < 100) {
      return 0.6f;
    }
    if (x < 140) {
      return 0.4f;
    }
    return 0.0f;
  };
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      depth[std::size_t{y} * kWidth + x] = depth_at(x, y);
    }
  }
  gpu::TextureDescriptor descriptor;
  descriptor.label = "test world depth";
  descriptor.size = {kWidth, kHeight, 1};
  descriptor.format = gpu::TextureFormat::Depth32Float;
  descriptor.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
  auto depth_texture = gpu().device.create_texture(descriptor);
  ASSERT_TRUE(depth_texture.has_value());
  ASSERT_TRUE(gpu::Queue(gpu().queue)
                  .write_texture({*depth_texture, 0, {}}, std::as_bytes(std::span(depth)),
                                 {0, kWidth * 4, kHeight}, {kWidth, kHeight, 1})
                  .has_value());
  const gpu::TextureView depth_view = testing::view_of(*depth_texture);

  gpu::CommandEncoder encoder = gpu().device.create_command_encoder("world marks");
  {
    gpu::RenderPassDescriptor pass_descriptor;
    pass_descriptor.label = "world marks";
    pass_descriptor.color_attachments.push_back(
        gpu::RenderPassColorAttachment{ui->picture, gpu::LoadOp::Load, gpu::StoreOp::Store, {}});
    gpu::RenderPassEncoder pass = encoder.begin_render_pass(pass_descriptor);
    auto drawn = o().draw_world(gpu(), pass, depth_view, 1.0f, 1.0f, near);
    ASSERT_TRUE(drawn.has_value()) << drawn.error().display();
    pass.end();
  }
  gpu::testing::submit_and_wait(gpu().device, encoder);
  const gpu::testing::Image after = picture();

  const auto hidden = [&](const Quad& q, std::uint32_t x, std::uint32_t y) {
    const float px = static_cast<float>(x) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    if (px >= 220 && px < 280 && py >= 120 && py < 160) {
      return true;
    }
    if (q.distance <= 0.0f) {
      return false;
    }
    const float d = depth_at(x, y);
    return d > 0.0f && near / d < q.distance * 0.98f - 0.15f;
  };
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      Rgba want = testing::texel(before, x, y);
      // Drawn last to first, each under what is there.
      for (auto q = marks.rbegin(); q != marks.rend(); ++q) {
        if (q->covers(x, y) && !hidden(*q, x, y)) {
          want = under(fragment(*q), want);
        }
      }
      ASSERT_TRUE(testing::near_rgba(testing::texel(after, x, y), want, 1.0f))
          << "pixel (" << x << ", " << y << ")";
    }
  }
  // The cases the table above stands for, by hand: the mark at the threshold is there, nearer
  // world hides it, and B lies over A.
  EXPECT_EQ(testing::texel(after, 40, 80), (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(testing::texel(after, 80, 80), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(testing::texel(after, 250, 140), testing::texel(before, 250, 140));
  EXPECT_EQ(testing::texel(after, 300, 172), (Rgba{0, 1, 0, 1}));
  const Rgba a = fragment(marks[2]);
  const Rgba b = fragment(marks[3]);
  EXPECT_TRUE(testing::near_rgba(testing::texel(after, 60, 135), over(b, over(a, {})), 1.0f));
  testing::check_pin(after, "overlay_world_marks.png");
}

gpu::Texture output_texture(const Gpu& gpu, gpu::TextureFormat format) {
  gpu::TextureDescriptor descriptor;
  descriptor.label = "test output";
  descriptor.size = {kWidth, kHeight, 1};
  descriptor.format = format;
  descriptor.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::RenderAttachment;
  auto texture = gpu.device.create_texture(descriptor);
  EXPECT_TRUE(texture.has_value());
  return *texture;
}

TEST_F(OverlayPictures, LayOverShowsThePictureOverBlackOrOnlyBlack) {
  const gpu::Texture target = output_texture(gpu(), gpu::TextureFormat::Rgba8UnormSrgb);
  const gpu::TextureView target_view = testing::view_of(target);

  ASSERT_TRUE(o().lay_over(gpu(), target_view, gpu::TextureFormat::Rgba8UnormSrgb, std::nullopt)
                  .has_value());
  const gpu::testing::Image black = gpu::testing::read_texture(gpu().device, target);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      ASSERT_EQ(testing::texel(black, x, y), (Rgba{0, 0, 0, 1})) << x << ", " << y;
    }
  }

  o().begin();
  push(kBlends);
  auto ui = o().finish_layered(gpu(), kWidth, kHeight, Layering::Flat);
  ASSERT_TRUE(ui.has_value());
  ASSERT_TRUE(
      o().lay_over(gpu(), target_view, gpu::TextureFormat::Rgba8UnormSrgb, *ui).has_value());
  const gpu::testing::Image laid = gpu::testing::read_texture(gpu().device, target);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // Premultiplied over black is the colour itself; the target is opaque.
      const Rgba p = blended(kBlends, x, y);
      ASSERT_TRUE(testing::near_rgba(testing::texel(laid, x, y), {p[0], p[1], p[2], 1.0f}, 1.0f))
          << "pixel (" << x << ", " << y << ")";
    }
  }
}

TEST_F(OverlayPictures, BlitCopiesTheSourceByteForByte) {
  std::vector<std::byte> bytes(std::size_t{kWidth} * kHeight * 4);
  std::uint32_t state = 99;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::byte>(i % 4 == 3 ? 255 : state >> 24);
  }
  const gpu::Texture source =
      testing::filled_texture(gpu(), gpu::TextureFormat::Rgba8Unorm, kWidth, kHeight, bytes);
  const gpu::Texture target = output_texture(gpu(), gpu::TextureFormat::Rgba8Unorm);
  ASSERT_TRUE(o().blit(gpu(), source, testing::view_of(target), gpu::TextureFormat::Rgba8Unorm)
                  .has_value());
  // Twice, through the pipeline made the first time.
  ASSERT_TRUE(o().blit(gpu(), source, testing::view_of(target), gpu::TextureFormat::Rgba8Unorm)
                  .has_value());
  const gpu::testing::Image copied = gpu::testing::read_texture(gpu().device, target);
  EXPECT_TRUE(copied.bytes == bytes);
}

// Every texel of every level of a picture, as floats, read by a kernel of the test's own.
std::vector<Rgba> read_levels(const Gpu& gpu, const gpu::TextureView& view, std::size_t texels) {
  constexpr std::string_view kKernel = R"(
@group(0) @binding(0) var picture: texture_2d<f32>;
@group(0) @binding(1) var<storage, read_write> texels: array<vec4<f32>>;

@compute @workgroup_size(1)
fn read_levels() {
  var at: u32 = 0u;
  for (var level: u32 = 0u; level < textureNumLevels(picture); level++) {
    let size = textureDimensions(picture, level);
    for (var y: u32 = 0u; y < size.y; y++) {
      for (var x: u32 = 0u; x < size.x; x++) {
        texels[at] = textureLoad(picture, vec2<i32>(i32(x), i32(y)), i32(level));
        at++;
      }
    }
  }
}
)";
  auto shader = gpu.shader("read levels", kKernel);
  EXPECT_TRUE(shader.has_value());
  gpu::ComputePipelineDescriptor descriptor;
  descriptor.label = "read levels";
  auto layout = gpu.device.create_bind_group_layout(
      {"read levels",
       {{0, gpu::ShaderStage::Compute,
         gpu::TextureBindingLayout{gpu::TextureSampleType::Float, gpu::TextureViewDimension::D2,
                                   false},
         std::nullopt},
        {1, gpu::ShaderStage::Compute, gpu::BufferBindingLayout{gpu::BufferBindingType::Storage, 0},
         std::nullopt}}});
  EXPECT_TRUE(layout.has_value());
  descriptor.layout = *gpu.device.create_pipeline_layout({"read levels", {*layout}});
  descriptor.module = *shader;
  descriptor.entry_point = "read_levels";
  auto pipeline = gpu.compute_pipeline(descriptor);
  EXPECT_TRUE(pipeline.has_value());
  auto buffer = gpu.device.create_buffer(
      {"read levels", texels * 16, gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc, false});
  EXPECT_TRUE(buffer.has_value());
  const std::array<gpu::BindGroupEntry, 2> entries{
      {{0, view}, {1, gpu::BufferBinding{*buffer, 0, std::nullopt}}}};
  auto group = gpu.device.create_bind_group({"read levels", *layout, entries});
  EXPECT_TRUE(group.has_value());
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("read levels");
  {
    gpu::ComputePassEncoder pass = encoder.begin_compute_pass();
    pass.set_pipeline(*pipeline);
    pass.set_bind_group(0, *group);
    pass.dispatch_workgroups(1);
    pass.end();
  }
  gpu::testing::submit_and_wait(gpu.device, encoder);
  const auto values = gpu::testing::read_values<float>(gpu.device, *buffer, texels * 4);
  std::vector<Rgba> out(texels);
  for (std::size_t i = 0; i < texels; ++i) {
    out[i] = {values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
  }
  return out;
}

TEST_F(OverlayPictures, AShortLevelAndEveryLevelAfterItStayZero) {
  // 8 × 4: levels of 8 × 4, 4 × 2, 2 × 1 and 1 × 1; the second is a byte short.
  const std::vector<std::array<std::uint32_t, 2>> sizes = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
  std::vector<std::vector<std::byte>> levels;
  for (std::size_t l = 0; l < sizes.size(); ++l) {
    std::vector<std::byte> level(std::size_t{sizes[l][0]} * sizes[l][1] * 4);
    for (std::size_t i = 0; i < level.size(); ++i) {
      level[i] = static_cast<std::byte>(1 + (7 * i + 31 * l) % 250);
    }
    levels.push_back(std::move(level));
  }
  levels[1].pop_back();
  auto uploaded = o().upload(gpu(), 42, 8, 4, levels);
  ASSERT_TRUE(uploaded.has_value() && *uploaded);
  ASSERT_TRUE(o().contains(42));
  const auto view = o().picture_view(42);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->texture().mip_level_count(), 4u);
  const std::vector<Rgba> texels = read_levels(gpu(), *view, 32 + 8 + 2 + 1);
  std::size_t at = 0;
  for (std::size_t l = 0; l < sizes.size(); ++l) {
    for (std::size_t t = 0; t < std::size_t{sizes[l][0]} * sizes[l][1]; ++t, ++at) {
      for (std::size_t c = 0; c < 4; ++c) {
        const float want =
            l == 0
                ? static_cast<float>(std::to_integer<std::uint8_t>(levels[0][4 * t + c])) / 255.0f
                : 0.0f;
        ASSERT_NEAR(texels[at][c], want, 1e-6f) << "level " << l << " texel " << t;
      }
    }
  }

  // A picture of no size is one texel.
  uploaded = o().upload(gpu(), 43, 0, 0, {});
  ASSERT_TRUE(uploaded.has_value() && *uploaded);
  EXPECT_EQ(o().picture_view(43)->texture().size(), (gpu::Extent3d{1, 1, 1}));
  EXPECT_TRUE(o().release(43));
  EXPECT_FALSE(o().release(43));
  EXPECT_FALSE(o().contains(43));
}

TEST_F(OverlayPictures, APictureBeyondTheDeviceIsRefusedAndItsBatchesPassedOver) {
  const std::uint32_t largest = gpu().limits.max_texture_dimension_2d;
  ASSERT_GT(largest, 0u);
  primitives::log::Capture capture([](primitives::log::Level, std::string_view target) {
    return target == log_targets::kRender.name();
  });
  const std::vector<std::vector<std::byte>> row(
      1, std::vector<std::byte>(std::size_t{largest + 1} * 4));
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto uploaded = o().upload(gpu(), 77, largest + 1, 1, row);
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_FALSE(*uploaded);
    EXPECT_FALSE(o().contains(77));
  }
  // One that fits under another key is uploaded as before; tall ones are refused too.
  auto fits = o().upload(gpu(), 78, largest, 1, row);
  ASSERT_TRUE(fits.has_value());
  EXPECT_TRUE(*fits);
  auto tall = o().upload(gpu(), 79, 1, largest + 1, {});
  ASSERT_TRUE(tall.has_value());
  EXPECT_FALSE(*tall);
  capture.stop();
  EXPECT_EQ(capture.texts(log_targets::kRender),
            (std::vector<std::string>{
                fmt::format("the picture 77 is {}×1, larger than the {} this GPU draws",
                            largest + 1, largest),
                fmt::format("the picture 79 is 1×{}, larger than the {} this GPU draws",
                            largest + 1, largest)}));

  // Its batches draw nothing, as for a missing picture.
  o().begin();
  o().push(77, Blend::Image, {},
           testing::pixel_quad(0, 0, kWidth, kHeight, kWidth, kHeight, 0xFFFFFFFF));
  auto ui = o().finish_layered(gpu(), kWidth, kHeight, Layering::Layered);
  ASSERT_TRUE(ui.has_value());
  const gpu::testing::Image image = picture();
  for (const std::byte b : image.bytes) {
    ASSERT_EQ(b, std::byte{0});
  }
}

}  // namespace
}  // namespace ostrel::engine

// The world renderer on the software driver: what construction makes, a whole frame of every
// declared pass in order, submitted once and timed, and the prologue's rules.

#include "store_test.hpp"

#include <ostrel/engine/render/renderer.hpp>
#include <ostrel/engine/store/materials.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::engine {
namespace {

using testing::placed;
using testing::small_counts;
using testing::triangles;

// Counts what the frame asks of the post-processing's exposure.
class CountingStages : public FrameStages {
 public:
  void restart_exposure() override { ++restarts; }
  void exposure_at_once() override { ++at_once; }
  int restarts = 0;
  int at_once = 0;
};

class RendererTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    scene_.emplace(make());
    auto table = MaterialTable::create(gpu());
    ASSERT_TRUE(table.has_value()) << table.error().display();
    materials_.emplace(*std::move(table));
    // Two solid meshes of different kinds placed in front of the eye.
    const std::vector<std::optional<DrawMaterial>> one{DrawMaterial{0, PipelineKind::OneSided}};
    const std::vector<std::optional<DrawMaterial>> two{DrawMaterial{0, PipelineKind::TwoSided}};
    const MeshId a = add(*scene_, triangles(2), one);
    const MeshId b = add(*scene_, triangles(3), two);
    ASSERT_TRUE(scene_->add_instance(placed(a, {0, 10, 0})).has_value());
    ASSERT_TRUE(scene_->add_instance(placed(b, {2, 10, 0})).has_value());
    upload(*scene_);
    output_ = testing::target(gpu(), 16);
  }

  Renderer make_renderer(std::optional<std::size_t> threads = 1) {
    auto made = Renderer::create(gpu(), *scene_, *materials_, gpu::TextureFormat::Rgba8UnormSrgb,
                                 {threads});
    EXPECT_TRUE(made.has_value()) << made.error().display();
    return *std::move(made);
  }

  RenderInputs inputs() const {
    RenderInputs in;
    in.cell_rects = rects_;
    in.camera.position = {0.0F, 0.0F, 1.0F};
    return in;
  }

  std::expected<void, EngineError> frame(Renderer& renderer, const RenderInputs& in,
                                         std::uint32_t size = 16) {
    return renderer.render(gpu(), *scene_, *materials_, in, output_, size, size);
  }

  void upload_materials() {
    auto done = materials_->upload(gpu());
    ASSERT_TRUE(done.has_value()) << done.error().display();
  }

  std::optional<Scene> scene_;
  std::optional<MaterialTable> materials_;
  gpu::TextureView output_;
  std::vector<glm::vec4> rects_{{-1.0F, -1.0F, 1.0F, 1.0F}};
};

TEST(RendererRules, DaySharesAreComparedRoundTheDay) {
  EXPECT_NEAR(renderer::day_share_change(0.995F, 0.003F), 0.008F, 1e-6F);
  EXPECT_NEAR(renderer::day_share_change(0.30F, 0.32F), 0.02F, 1e-6F);
  EXPECT_LE(renderer::day_share_change(0.995F, 0.003F), renderer::kDayJump);
  EXPECT_GT(renderer::day_share_change(0.30F, 0.32F), renderer::kDayJump);
}

TEST(RendererRules, ScaleIsHeldInATenthToOneAndSidesRounded) {
  struct Case {
    float scale;
    float held;
  };
  for (const Case c : {Case{0.05F, 0.1F}, Case{1.3F, 1.0F}, Case{0.5F, 0.5F},
                       Case{std::numeric_limits<float>::quiet_NaN(), 1.0F}}) {
    EXPECT_EQ(renderer::clamp_scale(c.scale), c.held) << c.scale;
  }
  EXPECT_EQ(renderer::render_side(1001, 0.5F), 501u);  // 500.5 rounds up
  EXPECT_EQ(renderer::render_side(5, 0.1F), 1u);       // 0.5 rounds to 1
  EXPECT_EQ(renderer::render_side(1, 0.1F), 1u);       // at least 1
  EXPECT_EQ(renderer::render_side(0, 1.0F), 1u);
}

TEST(RendererRules, BucketRunsJoinNeighboursOfOneKindAndLeaveOutSeeThroughOnes) {
  const auto bucket = [](MeshId mesh, PipelineKind kind) {
    Bucket b;
    b.mesh = mesh;
    b.draw.kind = kind;
    return b;
  };
  const std::vector<Bucket> buckets{
      bucket(0, PipelineKind::OneSided), bucket(1, PipelineKind::OneSided),
      bucket(2, PipelineKind::TwoSided), bucket(3, PipelineKind::Translucent),
      bucket(4, PipelineKind::TwoSided), bucket(5, PipelineKind::TwoSided),
      bucket(9, PipelineKind::TwoSided),
  };
  // Mesh 5 stands above the slim levels; mesh 9 lies outside the table.
  const std::vector<std::uint32_t> levels{0, 0, 0, 0, 0, 64};
  const std::vector<BucketRun> without = bucket_runs(buckets, levels, false);
  const std::vector<BucketRun> expected_without{{PipelineKind::OneSided, false, 0, 2},
                                                {PipelineKind::TwoSided, false, 2, 1},
                                                {PipelineKind::TwoSided, false, 4, 3}};
  EXPECT_EQ(without, expected_without);
  const std::vector<BucketRun> with = bucket_runs(buckets, levels, true);
  const std::vector<BucketRun> expected_with{{PipelineKind::OneSided, true, 0, 2},
                                             {PipelineKind::TwoSided, true, 2, 1},
                                             {PipelineKind::TwoSided, true, 4, 1},
                                             {PipelineKind::TwoSided, false, 5, 2}};
  EXPECT_EQ(with, expected_with);
  // Every drawn bucket is in exactly one run.
  std::uint32_t drawn = 0;
  for (const BucketRun& run : with) {
    drawn += run.count;
  }
  EXPECT_EQ(drawn, 6u);
}

TEST_F(RendererTest, ConstructionMakesTheTableOfBuffersAndEveryPipeline) {
  struct Expected {
    std::string_view label;
    std::uint64_t size;
  };
  const std::vector<Expected> table{
      {"frame", 1408},         {"no far terrain", 64},     {"particles", 1048576},
      {"cull params", 336},    {"cull stats", 16},         {"shadow cull params", 2560},
      {"frame lamps", 131072}, {"frame flames", 32768},    {"frame falls", 5217408},
      {"frame jets", 32784},   {"cluster counts", 221184}, {"cluster lamps", 10616832},
      {"ao params", 16},       {"probes", 655360},         {"probe grid", 48},
      {"probe lamps", 2048},   {"lamp ray slots", 16},     {"webs stir", 272},
  };
  Renderer serial = make_renderer(1);
  {
    const Renderer* renderer = &serial;
    const auto buffers = renderer->buffers();
    ASSERT_EQ(buffers.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(buffers[i].label(), table[i].label);
      EXPECT_EQ(buffers[i].size(), table[i].size) << table[i].label;
      EXPECT_EQ(buffers[i].usage(), renderer_buffer_specs()[i].usage) << table[i].label;
    }
    EXPECT_EQ(renderer->shadow_atlas().label(), "shadow atlas");
    EXPECT_EQ(renderer->shadow_atlas().size(), (gpu::Extent3d{4096, 4096, 1}));
    EXPECT_EQ(renderer->shadow_atlas().format(), gpu::TextureFormat::Depth32Float);
    EXPECT_EQ(renderer->shadow_compare().label(), "shadow compare");
    EXPECT_EQ(renderer->scene_layout().label(), "scene");
    EXPECT_EQ(renderer->graph().decl().passes.size(), 56u);
    EXPECT_FALSE(renderer->targets().targets.has_value());
  }
  EXPECT_EQ(serial.pipelines().labels.size(), 58u);
  EXPECT_EQ(serial.pipelines().compute.size(), 10u);
  EXPECT_EQ(serial.pipelines().render.size(), 48u);
  // The G-buffer's mesh pipelines first, one per solid kind, as the bucket drawing picks them.
  for (std::size_t kind = 0; kind < 3; ++kind) {
    EXPECT_EQ(serial.pipelines().render[kind].label(), "mesh");
  }
}

TEST_F(RendererTest, AFrameBeforeTheMaterialTableIsUploadedRecordsNothing) {
  Renderer renderer = make_renderer();
  auto failed = frame(renderer, inputs());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().display(), "graphics device: the material table is not uploaded");
  EXPECT_FALSE(renderer.targets().targets.has_value());
  EXPECT_EQ(renderer.frames(), 0u);
  // The next frame tries again.
  upload_materials();
  ASSERT_TRUE(frame(renderer, inputs()).has_value());
  EXPECT_EQ(renderer.frames(), 1u);
  EXPECT_TRUE(renderer.targets().targets.has_value());
}

TEST_F(RendererTest, AFrameRecordsEveryDeclaredPassInOrderAndIsTimed) {
  upload_materials();
  Renderer renderer = make_renderer();
  std::vector<std::string_view> declared;
  for (const PassDecl& pass : renderer.graph().decl().passes) {
    declared.push_back(pass.name);
  }
  // The interface blur's passes: from "ui blur down" up to "composite".
  const auto first_blur = std::find(declared.begin(), declared.end(), "ui blur down");
  const std::vector<std::string_view> blur(first_blur, declared.end() - 1);
  ASSERT_EQ(blur.size(), 18u);
  ASSERT_TRUE(frame(renderer, inputs()).has_value());
  if (renderer.graph().timed()) {
    std::vector<std::string_view> skipped{"faded depth", "faded"};
    skipped.insert(skipped.end(), blur.begin(), blur.end());
    EXPECT_EQ(renderer.graph().skipped(), skipped);
  }
  EXPECT_EQ(renderer.faded_draws(), 0u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(frame(renderer, inputs()).has_value());
  }
  gpu().wait();
  renderer.graph().collect(gpu().device, CollectWait::Yes);
  ASSERT_TRUE(renderer.graph().timed()) << "the software driver has timestamps";
  EXPECT_GE(renderer.graph().measured_frames(), 1u);
  std::vector<std::string_view> timed;
  for (const PassTime& time : renderer.graph().pass_times()) {
    timed.push_back(time.name);
  }
  EXPECT_EQ(timed, declared);
  EXPECT_EQ(renderer.frames(), 4u);
}

TEST_F(RendererTest, FadedPassesOpenWhenAFadedObjectIsDrawn) {
  upload_materials();
  const std::vector<std::optional<DrawMaterial>> one{DrawMaterial{0, PipelineKind::OneSided}};
  const MeshId mesh = add(*scene_, triangles(1), one);
  Instance faded = placed(mesh, {0, 5, 0});
  faded.cell = scene::faded(0, 0.5F);
  ASSERT_TRUE(scene_->add_instance(faded).has_value());
  upload(*scene_);
  Renderer renderer = make_renderer();
  ASSERT_TRUE(frame(renderer, inputs()).has_value());
  EXPECT_GT(renderer.faded_draws(), 0u);
  ASSERT_TRUE(renderer.graph().timed());
  const std::vector<std::string_view> skipped = renderer.graph().skipped();
  EXPECT_EQ(std::count(skipped.begin(), skipped.end(), "faded"), 0);
  EXPECT_EQ(std::count(skipped.begin(), skipped.end(), "faded depth"), 0);
  EXPECT_EQ(skipped.size(), 18u);
}

TEST_F(RendererTest, ThePrologueAsATable) {
  upload_materials();
  Renderer renderer = make_renderer();
  auto stages = std::make_unique<CountingStages>();
  CountingStages& counted = *stages;
  renderer.stages = std::move(stages);
  RenderInputs in = inputs();

  // A day share moving across midnight by 0.008 keeps the histories.
  in.sky.day_share = 0.995F;
  ASSERT_TRUE(frame(renderer, in).has_value());
  in.sky.day_share = 0.003F;
  ASSERT_TRUE(frame(renderer, in).has_value());
  EXPECT_EQ(counted.restarts, 0);
  EXPECT_EQ(counted.at_once, 0);
  // 0.30 → 0.32 restarts them, and the next twelve frames (this one among them) take the
  // exposure at once.
  in.sky.day_share = 0.30F;
  ASSERT_TRUE(frame(renderer, in).has_value());
  EXPECT_EQ(counted.restarts, 1);  // 0.003 → 0.30
  counted.at_once = 0;
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(frame(renderer, in).has_value());
  }
  in.sky.day_share = 0.32F;
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(frame(renderer, in).has_value());
  }
  EXPECT_EQ(counted.restarts, 2);
  EXPECT_EQ(counted.at_once, 11 + 12);  // the rest of the first settle, then twelve
  EXPECT_EQ(renderer.settle_countdown(), 0u);

  // Scales below a tenth and above one.
  renderer.values.fixed_scale = 0.05F;
  ASSERT_TRUE(frame(renderer, in, 40).has_value());
  EXPECT_EQ(renderer.render_scale(), 0.1F);
  EXPECT_EQ(renderer.render_width(), 4u);
  renderer.values.fixed_scale = 1.3F;
  ASSERT_TRUE(frame(renderer, in, 40).has_value());
  EXPECT_EQ(renderer.render_scale(), 1.0F);
  EXPECT_EQ(renderer.render_width(), 40u);
  EXPECT_EQ(renderer.targets().targets->sizes.width, 40u);

  // 1,100 lamps write 1,024, and the frame's clusters count 1,024.
  std::vector<std::byte> lamps(1100 * kLampRecordBytes, std::byte{1});
  in.lamps = lamps;
  in.lamp_count = 1100;
  ASSERT_TRUE(frame(renderer, in).has_value());
  EXPECT_EQ(renderer.lamps_written(), 1024u);
  EXPECT_EQ(renderer.last_frame().cluster[3], 1024u);
  in.lamps = {};
  in.lamp_count = 0;

  // Falls beyond the capacity grow the buffer to exactly their count and remake the targets.
  const std::uint64_t capacity = renderer.falls_capacity();
  EXPECT_EQ(capacity, 5217408u / 112u);
  std::vector<std::byte> falls((capacity + 5) * kFallRecordBytes);
  in.falls = falls;
  const gpu::Texture before = (*renderer.targets().targets)[TargetId::Hdr].texture;
  ASSERT_TRUE(frame(renderer, in).has_value());
  EXPECT_EQ(renderer.falls_capacity(), capacity + 5);
  EXPECT_EQ(renderer.buffers()[static_cast<std::size_t>(RendererBuffer::FrameFalls)].size(),
            (capacity + 5) * 112);
  EXPECT_EQ(renderer.falls_written(), capacity + 5);
  EXPECT_FALSE((*renderer.targets().targets)[TargetId::Hdr].texture == before);
  // At the same count nothing is remade.
  const gpu::Texture kept = (*renderer.targets().targets)[TargetId::Hdr].texture;
  ASSERT_TRUE(frame(renderer, in).has_value());
  EXPECT_TRUE((*renderer.targets().targets)[TargetId::Hdr].texture == kept);
}

}  // namespace
}  // namespace ostrel::engine

#include "engine_test.hpp"

#include "gpu_test.hpp"

#include <ostrel/engine/render/pipeline_cache.hpp>
#include <ostrel/gpu/log_targets.hpp>

#include <fmt/format.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace ostrel::engine::testing {

namespace {

namespace log = primitives::log;

// The loader's own notes (the layers it added from the environment) come through the same
// messenger; they are not findings.
bool finding(const log::Capture::Line& line) {
  return line.level == log::Level::Error || !line.text.starts_with("Loader Message");
}

TempFolder& folder() {
  static TempFolder instance;
  return instance;
}

constexpr std::string_view kSpinKernel = R"(
struct Data {
  rounds: u32,
  result: u32,
}

@group(0) @binding(0) var<storage, read_write> data: Data;

@compute @workgroup_size(1)
fn spin() {
  var x: u32 = 1u;
  for (var i: u32 = 0u; i < data.rounds; i++) {
    x = x * 1664525u + 1013904223u;
  }
  data.result = x;
}
)";
constexpr std::uint32_t kOccupyRounds = 300'000'000;

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-engine-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "no temporary folder for the engine's tests\n");
    std::abort();
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

EnvironmentVariable::EnvironmentVariable(std::string name) : name_(std::move(name)) {
  if (const char* value = std::getenv(name_.c_str())) {
    kept_ = value;
  }
}

EnvironmentVariable::~EnvironmentVariable() {
  set(kept_);
}

void EnvironmentVariable::set(std::optional<std::string_view> value) {
  if (value) {
    setenv(name_.c_str(), std::string(*value).c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "could not write " << path;
}

const std::filesystem::path& cache_folder() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path made = folder().path() / "Cache";
    pipeline_cache::set_dir(made, build_key());
    return made;
  }();
  return path;
}

const std::string& build_key() {
  static const std::string key = "0.4.1 test";
  return key;
}

const std::expected<Gpu, EngineError>& shared_gpu() {
  static const std::expected<Gpu, EngineError> opened = [] {
    cache_folder();
    auto gpu = Gpu::headless();
    gpu::testing::keep_drivers_loaded();
    if (gpu) {
      gpu->device.set_uncaptured_error_callback([](const gpu::GpuError& error) {
        ADD_FAILURE() << "uncaptured GPU error: " << error.message();
      });
    }
    return gpu;
  }();
  return opened;
}

ValidationWatch::ValidationWatch() {
  capture_.emplace([](log::Level, std::string_view target) {
    return target == gpu::log_targets::kVulkan.name();
  });
}

void ValidationWatch::check() {
  capture_->stop();
  for (const log::Capture::Line& line : capture_->lines()) {
    if (finding(line)) {
      ADD_FAILURE() << "Vulkan validation: " << line.text;
    }
  }
}

void EngineTest::SetUp() {
  watch_.emplace();
  const auto& opened = shared_gpu();
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
}

void EngineTest::TearDown() {
  watch_->check();
}

Busy busy(const Gpu& gpu, std::uint32_t rounds) {
  Busy made;
  gpu::BindGroupLayoutDescriptor layout_descriptor{"busy", {}};
  layout_descriptor.entries.push_back({0, gpu::ShaderStage::Compute,
                                       gpu::BufferBindingLayout{gpu::BufferBindingType::Storage},
                                       std::nullopt});
  auto layout = gpu.device.create_bind_group_layout(layout_descriptor);
  auto pipeline_layout = gpu.device.create_pipeline_layout({"busy", {*layout}});
  auto module = gpu.shader("busy", kSpinKernel);
  if (!layout || !pipeline_layout || !module) {
    ADD_FAILURE() << "the busy kernel could not be made";
    return made;
  }
  gpu::ComputePipelineDescriptor descriptor;
  descriptor.label = "busy";
  descriptor.layout = *pipeline_layout;
  descriptor.module = *module;
  descriptor.entry_point = "spin";
  auto pipeline = gpu.compute_pipeline(descriptor);
  const std::uint32_t data[2] = {rounds, 0};
  const gpu::Buffer buffer = gpu::testing::upload_values<std::uint32_t>(
      gpu.device, gpu::BufferUsage::Storage, data, "busy");
  const gpu::BindGroupEntry entries[] = {{0, gpu::BufferBinding{buffer, 0, std::nullopt}}};
  auto group = gpu.device.create_bind_group({"busy", *layout, entries});
  if (!pipeline || !group) {
    ADD_FAILURE() << "the busy kernel could not be bound";
    return made;
  }
  made.pipeline = *pipeline;
  made.group = *group;
  return made;
}

void Busy::dispatch(gpu::ComputePassEncoder& pass) const {
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.dispatch_workgroups(1);
}

void occupy(const Gpu& gpu) {
  const Busy kernel = busy(gpu, kOccupyRounds);
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("occupy");
  {
    gpu::ComputePassEncoder pass = encoder.begin_compute_pass({"occupy", std::nullopt});
    kernel.dispatch(pass);
  }
  auto commands = encoder.finish();
  ASSERT_TRUE(commands.has_value());
  gpu::Queue queue = gpu.queue;
  ASSERT_TRUE(queue.submit(*commands).has_value());
}

gpu::TextureView target(const Gpu& gpu, std::uint32_t size) {
  auto texture = gpu.device.create_texture({"test target",
                                            {size, size, 1},
                                            1,
                                            1,
                                            gpu::TextureDimension::D2,
                                            gpu::TextureFormat::Rgba8Unorm,
                                            gpu::TextureUsage::RenderAttachment});
  EXPECT_TRUE(texture.has_value());
  auto view = texture->create_view();
  EXPECT_TRUE(view.has_value());
  return *view;
}

}  // namespace ostrel::engine::testing

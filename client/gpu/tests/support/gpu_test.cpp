#include "gpu_test.hpp"

#include <fmt/format.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace ostrel::gpu::testing {

namespace {

constexpr std::uint32_t kTextureArray = 16384;

std::atomic<std::size_t> message_count{0};

void on_message(const DebugMessage& message) {
  // The layer's findings fail the test; the loader's notes (the layers it adds from the
  // environment) and the layer's performance hints about the general layout, in which every
  // texture stays by design, do not.
  if (message.type != DebugMessage::Type::Validation &&
      message.severity != DebugMessage::Severity::Error) {
    return;
  }
  message_count.fetch_add(1);
  ADD_FAILURE() << "Vulkan validation: " << message.id << ": " << message.text;
}

Device open_device(const Adapter& chosen, const std::string& label);

struct Shared {
  std::string error;
  Instance instance;
  Adapter adapter;
  Device device;
};

Shared open_shared() {
  Shared shared;
  InstanceDescriptor descriptor;
  descriptor.validation = Validation::WithSynchronisation;
  descriptor.debug_message_hook = on_message;
  auto instance = Instance::create(descriptor);
  if (!instance) {
    shared.error = instance.error().message();
    return shared;
  }
  shared.instance = *instance;
  auto adapter = shared.instance.request_adapter({});
  if (!adapter) {
    shared.error = adapter.error().message();
    return shared;
  }
  shared.adapter = *adapter;
  if (const std::string missing = missing_capabilities(shared.adapter); !missing.empty()) {
    shared.error = fmt::format("The GPU tests need an adapter with {}; {} ({}) lacks it.", missing,
                               shared.adapter.info().name, shared.adapter.info().driver_info);
    return shared;
  }
  shared.device = open_device(shared.adapter, "test device");
  keep_drivers_loaded();
  if (!shared.device) {
    shared.error = "The shared test device could not be opened.";
  }
  return shared;
}

Shared& shared() {
  static Shared instance = open_shared();
  return instance;
}

}  // namespace

Feature test_features(const Adapter& adapter) {
  const Feature wanted = Feature::TextureCompressionBc | Feature::IndirectFirstInstance |
                         Feature::TimestampQuery | Feature::TextureBindingArray |
                         Feature::NonUniformIndexing | Feature::PartiallyBoundBindingArray |
                         Feature::MultiDrawIndirect | Feature::RayQuery | Feature::PipelineCache |
                         Feature::Float32Filterable | Feature::DepthClipControl;
  return wanted & adapter.features();
}

std::string missing_capabilities(const Adapter& adapter) {
  std::vector<std::string> missing;
  if (!adapter.unusable_reason().empty()) {
    missing.push_back(fmt::format("Vulkan 1.2 with dynamic rendering and synchronisation2 ({})",
                                  adapter.unusable_reason()));
  }
  const Feature needed = Feature::TextureBindingArray | Feature::NonUniformIndexing |
                         Feature::PartiallyBoundBindingArray | Feature::RayQuery |
                         Feature::MultiDrawIndirect | Feature::IndirectFirstInstance |
                         Feature::TimestampQuery | Feature::TextureCompressionBc;
  const auto lacking = static_cast<Feature>(static_cast<std::uint32_t>(needed) &
                                            ~static_cast<std::uint32_t>(adapter.features()));
  if (any(lacking, Feature::RayQuery)) {
    missing.push_back("ray queries (VK_KHR_ray_query with acceleration structures)");
  }
  const Feature others = static_cast<Feature>(static_cast<std::uint32_t>(lacking) &
                                              ~static_cast<std::uint32_t>(Feature::RayQuery));
  if (others != Feature::None) {
    missing.push_back(fmt::format("the features {}", features_text(others)));
  }
  const std::uint32_t elements = adapter.limits().max_binding_array_elements_per_shader_stage;
  if (elements < kTextureArray) {
    missing.push_back(fmt::format("{} update-after-bind sampled images per stage (it binds {})",
                                  kTextureArray, elements));
  }
  std::string text;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
  }
  return text;
}

const std::string& setup_error() {
  return shared().error;
}
const Instance& instance() {
  return shared().instance;
}
const Adapter& adapter() {
  return shared().adapter;
}
const Device& device() {
  return shared().device;
}

Device make_device(const std::string& label) {
  return open_device(shared().adapter, label);
}

namespace {
Device open_device(const Adapter& chosen, const std::string& label) {
  DeviceDescriptor descriptor;
  descriptor.label = label;
  descriptor.required_features = test_features(chosen);
  descriptor.experimental_features = ExperimentalFeatures::On;
  auto device = chosen.request_device(descriptor);
  if (!device) {
    ADD_FAILURE() << device.error().message();
    return {};
  }
  device->set_uncaptured_error_callback(
      [](const GpuError& error) { ADD_FAILURE() << "uncaptured GPU error: " << error.message(); });
  return *device;
}
}  // namespace

void keep_drivers_loaded() {
  for (const char* library : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
    dlopen(library, RTLD_NOW | RTLD_NODELETE | RTLD_NOLOAD);
  }
}

std::size_t validation_messages() {
  return message_count.load();
}

void GpuTest::SetUp() {
  ASSERT_EQ(setup_error(), "") << setup_error();
}

void submit_and_wait(const Device& device, CommandEncoder& encoder) {
  auto commands = encoder.finish();
  ASSERT_TRUE(commands.has_value()) << commands.error().message();
  auto submitted = device.queue().submit(*commands);
  ASSERT_TRUE(submitted.has_value()) << submitted.error().message();
  auto polled = device.poll(PollType::Wait);
  ASSERT_TRUE(polled.has_value()) << polled.error().message();
}

Buffer upload(const Device& device, BufferUsage usage, std::span<const std::byte> bytes,
              const std::string& label) {
  const std::uint64_t size = (bytes.size() + 3) / 4 * 4;
  auto buffer = device.create_buffer({label, size, usage | BufferUsage::CopyDst, false});
  if (!buffer) {
    ADD_FAILURE() << buffer.error().message();
    return {};
  }
  std::vector<std::byte> padded(bytes.begin(), bytes.end());
  padded.resize(size);
  auto written = device.queue().write_buffer(*buffer, 0, padded);
  if (!written) {
    ADD_FAILURE() << written.error().message();
  }
  return *buffer;
}

std::vector<std::byte> read_buffer(const Device& device, const Buffer& buffer, std::uint64_t offset,
                                   std::uint64_t size) {
  const std::uint64_t start = offset / 4 * 4;
  const std::uint64_t span = (offset + size + 3) / 4 * 4 - start;
  auto staging = device.create_buffer(
      {"test read-back", span, BufferUsage::MapRead | BufferUsage::CopyDst, false});
  if (!staging) {
    ADD_FAILURE() << staging.error().message();
    return {};
  }
  CommandEncoder encoder = device.create_command_encoder("test read-back");
  encoder.copy_buffer_to_buffer(buffer, start, *staging, 0, span);
  submit_and_wait(device, encoder);
  bool mapped = false;
  staging->map_async(MapMode::Read, 0, span, [&](std::expected<void, GpuError> outcome) {
    EXPECT_TRUE(outcome.has_value());
    mapped = outcome.has_value();
  });
  EXPECT_TRUE(device.poll(PollType::Wait).has_value());
  if (!mapped) {
    ADD_FAILURE() << "the read-back buffer was not mapped";
    return {};
  }
  const auto range = staging->mapped_range(0, span);
  std::vector<std::byte> bytes(range->begin() + static_cast<std::ptrdiff_t>(offset - start),
                               range->begin() + static_cast<std::ptrdiff_t>(offset - start + size));
  staging->unmap();
  return bytes;
}

Image read_texture(const Device& device, const Texture& texture, std::uint32_t mip,
                   std::uint32_t layer) {
  const FormatInfo& info = format_info(texture.format());
  Image image;
  image.format = texture.format();
  image.width = std::max(1u, texture.size().width >> mip);
  image.height = std::max(1u, texture.size().height >> mip);
  const std::uint32_t row = image.width / info.block_width * info.block_bytes;
  const std::uint32_t rows = image.height / info.block_height;
  const std::uint32_t stride = (row + 255) / 256 * 256;
  auto staging = device.create_buffer({"test texture read-back", std::uint64_t{stride} * rows,
                                       BufferUsage::MapRead | BufferUsage::CopyDst, false});
  if (!staging) {
    ADD_FAILURE() << staging.error().message();
    return image;
  }
  CommandEncoder encoder = device.create_command_encoder("test texture read-back");
  encoder.copy_texture_to_buffer({texture, mip, {0, 0, layer}}, {*staging, {0, stride, rows}},
                                 {image.width, image.height, 1});
  submit_and_wait(device, encoder);
  bool mapped = false;
  staging->map_async(MapMode::Read, 0, 0,
                     [&](std::expected<void, GpuError> outcome) { mapped = outcome.has_value(); });
  EXPECT_TRUE(device.poll(PollType::Wait).has_value());
  if (!mapped) {
    ADD_FAILURE() << "the texture read-back buffer was not mapped";
    return image;
  }
  const auto range = *staging->mapped_range();
  image.bytes.resize(std::size_t{row} * rows);
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::memcpy(image.bytes.data() + std::size_t{row} * y, range.data() + std::size_t{stride} * y,
                row);
  }
  staging->unmap();
  return image;
}

}  // namespace ostrel::gpu::testing

// What the Vulkan driver and the validation layer leave allocated at exit is theirs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\nleak:libVkLayer_khronos_validation.so\nleak:libLLVM\nleak:libX11."
         "so\n"
         "leak:libxcb\nleak:libdbus-1.so\n";
}

// The validation layer and the driver synchronise their own threads in code the race
// detector does not see; what it reports inside them is theirs.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libVkLayer_khronos_validation.so\nrace:libvulkan_lvp.so\n";
}

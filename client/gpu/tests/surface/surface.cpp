// One thread acquires and presents on a hidden SDL window's surface while another submits,
// both through the one queue.

#include "gpu_test.hpp"

#include <ostrel/primitives/thread.hpp>

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ostrel::gpu {
namespace {

namespace thread = primitives::thread;

struct Window {
  SDL_Window* window = nullptr;
  ~Window() {
    if (window != nullptr) {
      SDL_DestroyWindow(window);
    }
    SDL_Quit();
  }
};

TEST(Surface, OneThreadPresentsWhileAnotherSubmits) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0)
      << "no SDL video (is there an X server?): " << SDL_GetError();
  Window window;
  window.window =
      SDL_CreateWindow("ostrel gpu test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 160, 90,
                       SDL_WINDOW_VULKAN | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window.window, nullptr) << SDL_GetError();

  std::atomic<int> messages{0};
  InstanceDescriptor descriptor;
  descriptor.validation = Validation::WithSynchronisation;
  descriptor.surfaces = true;
  descriptor.debug_message_hook = [&](const DebugMessage& message) {
    if (message.severity == DebugMessage::Severity::Error ||
        (message.severity == DebugMessage::Severity::Warning &&
         message.type == DebugMessage::Type::Validation)) {
      messages.fetch_add(1);
      ADD_FAILURE() << "Vulkan validation: " << message.id << ": " << message.text;
    }
  };
  auto instance = Instance::create(descriptor);
  ASSERT_TRUE(instance.has_value()) << instance.error().message();
  testing::keep_drivers_loaded();
  auto surface = instance->create_surface(window.window);
  ASSERT_TRUE(surface.has_value()) << surface.error().message();
  RequestAdapterOptions options;
  options.compatible_surface = *surface;
  auto adapter = instance->request_adapter(options);
  ASSERT_TRUE(adapter.has_value()) << adapter.error().message();
  ASSERT_TRUE(adapter->can_present(*surface));
  auto device = adapter->request_device(
      {"surface device", Feature::None, std::nullopt, ExperimentalFeatures::Off});
  ASSERT_TRUE(device.has_value()) << device.error().message();
  device->set_uncaptured_error_callback(
      [](const GpuError& error) { ADD_FAILURE() << error.message(); });
  const SurfaceCapabilities capabilities = surface->capabilities(*adapter);
  ASSERT_FALSE(capabilities.formats.empty());
  const TextureFormat format = capabilities.formats.front();
  ASSERT_TRUE(
      surface
          ->configure(*device, {format, TextureUsage::RenderAttachment, 160, 90, PresentMode::Fifo})
          .has_value());

  constexpr int kFrames = 12;
  std::atomic<int> presented{0};
  std::atomic<int> submitted{0};
  std::thread presenter = thread::start("portal space", [&] {
    for (int frame = 0; frame < kFrames; ++frame) {
      auto acquired = surface->acquire(UINT64_MAX);
      if (!acquired || (acquired->status != SurfaceStatus::Optimal &&
                        acquired->status != SurfaceStatus::Suboptimal)) {
        ADD_FAILURE() << "frame " << frame << " was not acquired";
        return;
      }
      auto view = acquired->texture.create_view();
      CommandEncoder encoder = device->create_command_encoder("frame");
      {
        RenderPassDescriptor pass;
        pass.label = "clear";
        pass.color_attachments.push_back(RenderPassColorAttachment{
            *view, LoadOp::Clear, StoreOp::Store, {0.1 * frame, 0.2, 0.3, 1.0}});
        encoder.begin_render_pass(pass).end();
      }
      auto commands = encoder.finish();
      if (!commands || !device->queue().submit(*commands) || !surface->present()) {
        ADD_FAILURE() << "frame " << frame << " was not drawn and presented";
        return;
      }
      presented.fetch_add(1);
      EXPECT_TRUE(device->poll(PollType::Poll).has_value());
    }
  });
  std::thread submitter = thread::start("frame", [&] {
    auto buffer = device->create_buffer({"scratch", 1024, BufferUsage::CopyDst, false});
    for (int i = 0; i < kFrames * 2 && buffer; ++i) {
      CommandEncoder encoder = device->create_command_encoder("side work");
      encoder.clear_buffer(*buffer);
      auto commands = encoder.finish();
      if (commands && device->queue().submit(*commands)) {
        submitted.fetch_add(1);
      }
    }
  });
  presenter.join();
  submitter.join();
  ASSERT_TRUE(device->poll(PollType::Wait).has_value());
  EXPECT_EQ(presented.load(), kFrames);
  EXPECT_EQ(submitted.load(), kFrames * 2);
  EXPECT_EQ(messages.load(), 0);
}

}  // namespace
}  // namespace ostrel::gpu

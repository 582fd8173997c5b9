// The engine's device opened for a hidden SDL window, and the refusal of a window that offers
// no Vulkan surface.

#include "engine_test.hpp"

#include <ostrel/engine/render/gpu.hpp>

#include <SDL2/SDL.h>

#include <gtest/gtest.h>

namespace ostrel::engine {
namespace {

class ForWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0)
        << "no SDL video (is there an X server?): " << SDL_GetError();
  }
  void TearDown() override {
    if (window_ != nullptr) {
      SDL_DestroyWindow(window_);
    }
    SDL_Quit();
    watch_.check();
  }
  SDL_Window* open(Uint32 flags) {
    window_ = SDL_CreateWindow("ostrel engine test", SDL_WINDOWPOS_UNDEFINED,
                               SDL_WINDOWPOS_UNDEFINED, 160, 90, flags | SDL_WINDOW_HIDDEN);
    EXPECT_NE(window_, nullptr) << SDL_GetError();
    return window_;
  }

 private:
  testing::ValidationWatch watch_;
  SDL_Window* window_ = nullptr;
};

TEST_F(ForWindow, OpensTheDeviceForTheWindowsSurface) {
  SDL_Window* window = open(SDL_WINDOW_VULKAN);
  ASSERT_NE(window, nullptr);
  auto opened = Gpu::for_window(window);
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  EXPECT_TRUE(opened->surface);
  EXPECT_TRUE(opened->gpu.adapter.can_present(opened->surface));
  EXPECT_EQ(opened->gpu.device.label(), "engine");
  EXPECT_TRUE(opened->gpu.has(kRequiredFeatures));
  // The surface can be configured on the device it came with.
  const gpu::SurfaceCapabilities capabilities = opened->surface.capabilities(opened->gpu.adapter);
  ASSERT_FALSE(capabilities.formats.empty());
  EXPECT_TRUE(opened->surface
                  .configure(opened->gpu.device,
                             {capabilities.formats.front(), gpu::TextureUsage::RenderAttachment,
                              160, 90, gpu::PresentMode::Fifo})
                  .has_value());
}

TEST_F(ForWindow, AWindowWithoutAVulkanSurfaceIsRefused) {
  SDL_Window* window = open(0);
  ASSERT_NE(window, nullptr);
  auto opened = Gpu::for_window(window);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().kind(), EngineError::Kind::Device);
  EXPECT_TRUE(opened.error().display().starts_with("graphics device: no surface: "))
      << opened.error().display();
}

}  // namespace
}  // namespace ostrel::engine

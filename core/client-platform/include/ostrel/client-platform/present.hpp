#pragma once

// The renderer as the runtime sees it (`Presentation`) and its two views of the drawn world,
// `Scene` to read and `SceneMut` to change. The renderer adapter of the desktop and the
// headless simulation presentation implement them; `NullPresentation` draws nothing and holds
// no world.
//
// What the presentation does over the runtime's world state (loading, streaming and mirroring
// the world, the render preferences, the object-identity index, the world a scene view reads
// and steps) lives in the components that own those types: it is the presentation's world
// side, which the same implementations provide beside this interface. Here the world the
// presentation draws and the views it answers are the ones its world side built.

#include <ostrel/client-contract/fidelity.hpp>
#include <ostrel/client-contract/ui_request.hpp>
#include <ostrel/client-platform/present_error.hpp>
#include <ostrel/client-platform/window.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/ids.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::client_platform {

using PresentResult = std::expected<void, PresentError>;

// Part of the window the game world is drawn in.
struct ViewportRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ViewportRect&, const ViewportRect&) = default;
};

// What a scene draws: the landscape's resident blocks and what stands on them, then the
// objects.
struct SceneCensus {
  std::uint64_t blocks = 0;
  std::uint64_t terrain_surfaces = 0;
  std::uint64_t scenery = 0;
  std::uint64_t buildings = 0;
  std::uint64_t statics = 0;
  std::uint64_t triangles = 0;
  std::uint64_t animated = 0;
  // Held objects that are drawn.
  std::uint64_t held = 0;
  std::uint64_t setups = 0;
  std::uint64_t object_triangles = 0;
  friend bool operator==(const SceneCensus&, const SceneCensus&) = default;
};

void write_form(std::string& out, const SceneCensus& census);

// How a view projects: the vertical field of view (radians), the aspect, the near and far
// planes and the viewport size.
struct ViewParams {
  float fov_y_rad = 1.2736186F;
  float aspect = 1.3333F;
  float near_plane = 0.1F;
  float far_plane = 4000.0F;
  std::uint32_t width = 800;
  std::uint32_t height = 600;
  friend bool operator==(const ViewParams&, const ViewParams&) = default;
};

// The drawn world as picking and the screen marks read it. All frames are in the scene's one
// common space.
class PickScene {
 public:
  virtual ~PickScene() = default;

  // The eye: its origin is the eye point; its rotation turns +y into the view direction, +x
  // to the right and +z up.
  virtual primitives::Frame viewer() const = 0;
  // The vertical field of view in radians for a drawing surface of that size.
  virtual float fov_y_rad(std::uint32_t width, std::uint32_t height) const = 0;
};

// Reading the drawn world.
class Scene {
 public:
  virtual ~Scene() = default;

  virtual SceneCensus census() const = 0;
  virtual std::uint64_t server_object_count() const = 0;
  // Blocks near the viewer are still loading.
  virtual bool loading_near_viewer() const = 0;
  // The view's parameters for a drawing surface of that size.
  virtual ViewParams view_params(std::uint32_t width, std::uint32_t height) const = 0;
  // The scene as picking reads it.
  virtual const PickScene& as_pick_scene() const = 0;
};

// Changing how the drawn world looks.
class SceneMut : public Scene {
 public:
  // Each answers whether the setting changed.
  virtual bool set_always_daylight(bool on) = 0;
  virtual void set_weather_enabled(bool on) = 0;
  virtual bool set_world_fog(bool on) = 0;
  // Takes up the flags of the environment override it was handed.
  virtual void sync_environment_override_flags() = 0;
  // Answers whether the player's particle script was replaced.
  virtual bool replace_player_particle_script(primitives::DataId script) = 0;
};

// What the renderer spent on the last frame.
struct FrameCosts {
  float cpu_ms = 0.0F;
  float gpu_ms = 0.0F;
  std::uint32_t draw_calls = 0;
  friend bool operator==(const FrameCosts&, const FrameCosts&) = default;
};

// What the reports name of the renderer.
struct RenderContext {
  std::string gpu;
  std::string driver;
  std::string present_mode;
  bool enhanced_lighting = false;
  friend bool operator==(const RenderContext&, const RenderContext&) = default;
};

// A picture the renderer keeps for drawing overlays from: RGBA, rows from the top.
struct OverlaySheet {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  friend bool operator==(const OverlaySheet&, const OverlaySheet&) = default;
};

// One rectangle of an uploaded sheet drawn over the picture, in window pixels.
struct OverlayItem {
  std::uint64_t sheet = 0;
  float x = 0.0F;
  float y = 0.0F;
  float width = 0.0F;
  float height = 0.0F;
  // The sheet's part, in texels.
  std::array<float, 4> source{};
  std::array<std::uint8_t, 4> colour{255, 255, 255, 255};
  friend bool operator==(const OverlayItem&, const OverlayItem&) = default;
};

class Presentation {
 public:
  virtual ~Presentation() = default;

  virtual PresentResult prepare_graphics_device() = 0;
  virtual PresentResult start_frame() = 0;
  // None: the whole window.
  virtual PresentResult set_game_viewport(std::optional<ViewportRect> viewport) = 0;
  // Draws the world its world side holds, or none.
  virtual PresentResult draw_scene() = 0;
  // Success means the frame was shown.
  virtual PresentResult end_frame() = 0;
  virtual bool window_hidden() const = 0;
  // Waits until the graphics device is idle.
  virtual PresentResult wait_idle() = 0;
  virtual Size size() const = 0;
  virtual PresentResult resize(std::uint32_t width, std::uint32_t height) = 0;
  virtual void set_presentation_sync(bool full_screen, bool sync) = 0;
  virtual PresentResult capture_png(const std::filesystem::path& path) = 0;
  virtual std::optional<client_contract::Adapter> graphics_adapter() const = 0;
  // Percent.
  virtual std::optional<std::uint32_t> render_scale_in_use() const = 0;
  // Applies the device preferences it knows; answers the requests it did not take.
  virtual std::vector<client_contract::UiRequest> apply_device_preference_requests(
      std::vector<client_contract::UiRequest> requests) = 0;
  // The picture shown before the first world frame.
  virtual PresentResult load_first_pixel_scene() = 0;
  // Session events wait on the presentation while a teleport is drawn.
  virtual bool paces_teleport() const = 0;
  // The world at a teleport's destination is still loading.
  virtual bool loading_destination() const = 0;
  virtual PresentResult open_art_pack(const std::filesystem::path& path) = 0;
  virtual PresentResult open_base_pack(const std::filesystem::path& path) = 0;
  // The views of the drawn world; null while it holds none. A view lives until the next call
  // that changes the presentation.
  virtual const Scene* scene() const = 0;
  virtual SceneMut* scene_mut() = 0;

  // The diagnostics' part: what the last frame cost (none when the renderer does not count),
  // what the reports name of the renderer (with or without a world), and the overlay sheets
  // and rectangles of the performance panel. A renderer without overlays refuses them.
  virtual std::optional<FrameCosts> frame_costs() const { return std::nullopt; }
  virtual RenderContext render_context(bool /*with_world*/) const { return {}; }
  virtual PresentResult overlay_upload(std::uint64_t key, std::uint32_t kind,
                                       const OverlaySheet& sheet);
  virtual PresentResult draw_overlay(const std::vector<OverlayItem>& items);
};

// Draws nothing and holds no world; answers the size it was given (or last resized to).
class NullPresentation final : public Presentation {
 public:
  NullPresentation(std::uint32_t width, std::uint32_t height) : size_{width, height} {}

  PresentResult prepare_graphics_device() override { return {}; }
  PresentResult start_frame() override { return {}; }
  PresentResult set_game_viewport(std::optional<ViewportRect>) override { return {}; }
  PresentResult draw_scene() override { return {}; }
  PresentResult end_frame() override { return {}; }
  bool window_hidden() const override { return false; }
  PresentResult wait_idle() override { return {}; }
  Size size() const override { return size_; }
  PresentResult resize(std::uint32_t width, std::uint32_t height) override {
    size_ = {width, height};
    return {};
  }
  void set_presentation_sync(bool, bool) override {}
  // Refused: there is no picture to write.
  PresentResult capture_png(const std::filesystem::path& path) override;
  std::optional<client_contract::Adapter> graphics_adapter() const override { return std::nullopt; }
  std::optional<std::uint32_t> render_scale_in_use() const override { return std::nullopt; }
  std::vector<client_contract::UiRequest> apply_device_preference_requests(
      std::vector<client_contract::UiRequest> requests) override {
    return requests;
  }
  PresentResult load_first_pixel_scene() override { return {}; }
  bool paces_teleport() const override { return false; }
  bool loading_destination() const override { return false; }
  PresentResult open_art_pack(const std::filesystem::path&) override { return {}; }
  PresentResult open_base_pack(const std::filesystem::path&) override { return {}; }
  const Scene* scene() const override { return nullptr; }
  SceneMut* scene_mut() override { return nullptr; }

 private:
  Size size_;
};

}  // namespace ostrel::client_platform

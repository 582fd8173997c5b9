#include <ostrel/app/run.hpp>
#include <ostrel/client-platform/present.hpp>
#include <ostrel/client-platform/shell.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/primitives/log.hpp>

#include <memory>

namespace ostrel::app {

namespace {

constexpr primitives::log::Target kRun{"ostrel::app::run"};

}  // namespace

std::expected<client_runtime::CleanupLog, client_runtime::StartupError> run(
    client_config::Config config) {
  client_runtime::Host host;
  // Nothing is drawn: the presentation answers the window's size and holds no world.
  host.device_presentation = [](client_platform::WindowHost&, std::uint32_t width,
                                std::uint32_t height, const client_config::Config&) {
    return std::expected<std::unique_ptr<client_platform::Presentation>,
                         client_runtime::StartupError>(
        std::make_unique<client_platform::NullPresentation>(width, height));
  };
  auto app = client_runtime::App::bring_up_with_store(std::move(config), nullptr, std::move(host),
                                                      nullptr);
  if (!app) {
    return std::unexpected(std::move(app.error()));
  }
  client_platform::HeadlessShell shell;
  if (auto started = (*app)->start_shell(shell); !started) {
    return std::unexpected(std::move(started.error()));
  }
  // A run that signs in shows the landscape once the server placed the player.
  if ((*app)->session.link || (*app)->config.front_door) {
    (*app)->wait_for_placement((*app)->config.scene_config());
  }
  while ((*app)->frame_with_drawing(shell, true)) {
  }
  const std::uint64_t frames = (*app)->frames_presented();
  client_runtime::CleanupLog cleanup = client_runtime::App::shutdown(std::move(*app), shell);
  primitives::log::info(kRun, "the run ended after {} frame(s)", frames);
  for (const auto& [step, outcome] : cleanup.steps) {
    primitives::log::info(kRun, "cleanup {}: {}", client_runtime::name(step),
                          client_platform::shutdown::name(outcome));
  }
  return cleanup;
}

}  // namespace ostrel::app

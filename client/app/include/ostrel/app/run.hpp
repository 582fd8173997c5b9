#pragma once

// The program's run after the desktop start: bring-up, frames until the run ends, shutdown.
// A headless run brings the client up on the headless platform with a presentation that
// draws nothing; a windowed run needs the desktop's window, which this build does not open
// yet, so it stops at bring-up with the start-up error of a window that was not made.

#include <ostrel/client-config/config.hpp>
#include <ostrel/client-runtime/shutdown.hpp>
#include <ostrel/client-runtime/startup_error.hpp>

#include <expected>

namespace ostrel::app {

// Runs the client to its end and answers the cleanup log, each step of which is logged with
// its outcome; or the start-up error.
std::expected<client_runtime::CleanupLog, client_runtime::StartupError> run(
    client_config::Config config);

}  // namespace ostrel::app

#pragma once

// The desktop's start-up step, which the program's entry calls once, after the crash log is
// installed and its own switches are taken out of the command line: it chooses the
// preferences file and the settings folder, carries the older client's settings over on a
// first run, builds the configuration, checks the configured data folders, creates the
// preferences file's folder and starts log output.

#include <ostrel/client-config/config.hpp>
#include <ostrel/desktop/folders.hpp>
#include <ostrel/desktop/logging.hpp>

#include <expected>
#include <span>
#include <string>

namespace ostrel::desktop {

struct Started {
  client_config::Config config;
  logging::Guard guard;
};

// The configuration and the logging guard, or the text the entry prints after "Game Error: "
// and records: the refusal's sentence, a line feed and what was wrong.
std::expected<Started, std::string> start(
    std::span<const std::string> args,
    const folders::Environment& env = folders::Environment::of_process(),
    const logging::Outputs& outputs = {});

}  // namespace ostrel::desktop

#pragma once

// The command line of the `ostrel-test-world` program: which variant of the login script it
// plays, the password it checks, the data-file set it writes, and the program it starts and
// serves while that runs.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/client-link/testing/login_script.hpp>

namespace ostrel::client_link::testing {

struct WorldOptions {
  ScriptOptions script;
  // The port the world binds (the one above it is taken too); 0 lets the system pick.
  std::uint16_t port = 0;
  std::optional<std::filesystem::path> write_data;
  // Write the data files and exit without serving.
  bool no_serve = false;
  bool help = false;
  // The program to start once the world is bound, then its arguments.
  std::vector<std::string> then;
};

// The arguments after the program's name. The error is one plain sentence.
std::expected<WorldOptions, std::string> parse_world_options(
    std::span<const std::string_view> args);

std::string world_usage();

// The arguments with every "{port}" replaced by the port and every "{dat}" by the folder
// (left as written when no folder was written).
std::vector<std::string> substitute(const std::vector<std::string>& args, std::uint16_t port,
                                    const std::optional<std::filesystem::path>& dat);

}  // namespace ostrel::client_link::testing

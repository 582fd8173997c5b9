#pragma once

// The launch plan: the chosen world, account and data folders turned into the one record a
// session starts from, with the world's settings switches, the login pair the session
// sends, and a printable command line for the log. The password is never part of the plan:
// it joins the account only in the login pair, which is never printed.

#include <ostrel/launch/datset.hpp>
#include <ostrel/launch/vault.hpp>
#include <ostrel/launch/world.hpp>
#include <ostrel/primitives/log.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::launch {

inline constexpr primitives::log::Target kPlanLogTarget{"ostrel::launch::plan"};

struct LaunchRequest {
  std::vector<std::filesystem::path> offered_plugins;
  std::optional<std::filesystem::path> dat_dir;
  std::optional<std::filesystem::path> classic_dat_dir;
  // A plugin policy written for the world on this machine.
  std::optional<std::filesystem::path> policy_file;
  const World& world;
  // As typed.
  std::string_view account;
};

// The world's part of a plan: the settings switches the session applies to the
// configuration, and the kind of data-file set the world needs.
struct WorldLaunch {
  std::optional<std::string> world_base;
  std::optional<std::string> era;
  // Packed: "<table version>:<hex>".
  std::optional<std::string> era_features;
  std::optional<std::string> logon_version;
  std::optional<std::string> world_profile;
  // "1999" for the 1999 link; none for any other protocol form.
  std::optional<std::string> wire;
  SetKind required_kind = SetKind::Modern;

  // The present fields as (switch name, value): "world-base", "era", "era-features",
  // "logon-version", "world-profile", "wire", in that order.
  std::vector<std::pair<std::string, std::string>> switches() const;

  friend bool operator==(const WorldLaunch&, const WorldLaunch&) = default;
};

void write_form(std::string& out, const WorldLaunch& launch);

// The pair the session sends. For a combined login the account carries the password too,
// so both halves are secrets.
struct Login {
  SecretBytes account;
  SecretBytes password;
};

struct LaunchPlan {
  std::string world_slug;
  std::string world_name;
  std::string host;
  // Trimmed of white space.
  std::string account;
  std::filesystem::path dat_dir;
  std::vector<std::filesystem::path> offered_plugins;
  std::optional<std::filesystem::path> classic_dat_dir;
  WorldLaunch world;
  // The world's own policy address, else the local policy file.
  std::optional<std::string> plugin_policy;
  std::optional<std::string> world_status;
  std::uint16_t port = 0;
  // A GDLE world not on the 1999 link takes "account:password" as its account and an
  // empty password.
  bool combined_login = false;

  // The account and the password as the session sends them.
  Login login(SecretBytes password) const;

  // The command-line form of the plan, one argument per text.
  std::vector<std::string> args() const;

  // The line logged at sign-in: "Name (host:port)" and the quoted arguments, the account of
  // a combined login shown as "account:***". The only printable form of a plan.
  std::string redacted() const;

  friend bool operator==(const LaunchPlan&, const LaunchPlan&) = default;
};

// A plan prints as its redacted line.
void write_form(std::string& out, const LaunchPlan& plan);

// Checks, in this order: the world's address (NoAddress), the account (NoAccount), the data
// folder (NoDataFiles).
std::expected<LaunchPlan, LaunchError> plan(const LaunchRequest& request);

WorldLaunch describe(const World& world);

// An argument as the redacted line shows it: unchanged when it is not empty and holds no
// tab, blank or double quote; otherwise in double quotes, each double quote inside written
// with a backslash before it.
std::string quote(std::string_view argument);

}  // namespace ostrel::launch

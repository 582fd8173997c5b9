#include <ostrel/launch/plan.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/launch/choices.hpp>
#include <ostrel/launch/direct.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

namespace ostrel::launch {
namespace {

using client_contract::trim_white;
using primitives::EraFeatureBits;
using primitives::EraFeatureOverrides;
using primitives::EraFeatures;
using primitives::EraId;

constexpr std::string_view kWire1999 = "1999";

std::optional<std::string> present(const std::optional<std::string>& text) {
  if (!text || text->empty()) {
    return std::nullopt;
  }
  return text;
}

// The features of the world's era before its overrides: the era's own for Launch and
// Infiltration, every feature on for End of Retail or when no era reads.
EraFeatures era_defaults(const std::optional<std::string>& era_text) {
  const std::optional<EraId> era = era_text ? EraId::parse(*era_text) : std::nullopt;
  if (era && (*era == EraId::Launch || *era == EraId::Infiltration)) {
    return EraFeatures::preset(*era);
  }
  EraFeatures all;
  for (std::size_t i = 0; i < primitives::kEraFeatureCount; ++i) {
    all.set_at(i, true);
  }
  return all;
}

std::optional<std::string> packed_features(const World& world) {
  if (!world.era_features || trim_white(*world.era_features).empty()) {
    return std::nullopt;
  }
  auto parsed = EraFeatureOverrides::parse(*world.era_features);
  if (!parsed) {
    primitives::log::debug(kPlanLogTarget, "the era features of {} do not read: {}", world.slug,
                           parsed.error().message());
    return std::nullopt;
  }
  return EraFeatureBits::of(parsed->overrides.apply(era_defaults(world.era))).text();
}

void push_pair(std::vector<std::string>& args, std::string_view name, std::string value) {
  args.emplace_back(name);
  args.push_back(std::move(value));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> WorldLaunch::switches() const {
  std::vector<std::pair<std::string, std::string>> out;
  const auto add = [&](std::string_view name, const std::optional<std::string>& value) {
    if (value) {
      out.emplace_back(std::string(name), *value);
    }
  };
  add("world-base", world_base);
  add("era", era);
  add("era-features", era_features);
  add("logon-version", logon_version);
  add("world-profile", world_profile);
  add("wire", wire);
  return out;
}

void write_form(std::string& out, const WorldLaunch& launch) {
  primitives::RecordForm(out, "WorldLaunch")
      .field("world_base", launch.world_base)
      .field("era", launch.era)
      .field("era_features", launch.era_features)
      .field("logon_version", launch.logon_version)
      .field("world_profile", launch.world_profile)
      .field("wire", launch.wire)
      .raw_field("required_kind", set_kind_name(launch.required_kind))
      .end();
}

Login LaunchPlan::login(SecretBytes password) const {
  if (!combined_login) {
    return Login{secret_of(account), std::move(password)};
  }
  const std::string_view secret = secret_text(password);
  SecretBytes joined(account.size() + 1 + secret.size());
  const auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  // The capacity was reserved for exactly these bytes.
  static_cast<void>(joined.append(bytes(account)));
  static_cast<void>(joined.append(bytes(":")));
  static_cast<void>(joined.append(bytes(secret)));
  return Login{std::move(joined), SecretBytes()};
}

std::vector<std::string> LaunchPlan::args() const {
  std::vector<std::string> out;
  push_pair(out, "-a", account);
  push_pair(out, "-h", host);
  push_pair(out, "-p", std::to_string(port));
  push_pair(out, "--dat-dir", dat_dir.string());
  if (classic_dat_dir) {
    push_pair(out, "--classic-dat-dir", classic_dat_dir->string());
  }
  for (const auto& [name, value] : world.switches()) {
    push_pair(out, fmt::format("--{}", name), value);
  }
  if (plugin_policy) {
    push_pair(out, "--plugin-policy", *plugin_policy);
  }
  for (const std::filesystem::path& folder : offered_plugins) {
    push_pair(out, "--offer-plugins", folder.string());
  }
  if (world_status) {
    push_pair(out, "--world-status", *world_status);
  }
  return out;
}

std::string LaunchPlan::redacted() const {
  std::string line = fmt::format("{} ({}:{})", world_name, host, port);
  std::vector<std::string> arguments = args();
  if (combined_login) {
    arguments[1] += ":***";
  }
  for (const std::string& argument : arguments) {
    line += ' ';
    line += quote(argument);
  }
  return line;
}

void write_form(std::string& out, const LaunchPlan& plan) {
  out += plan.redacted();
}

std::expected<LaunchPlan, LaunchError> plan(const LaunchRequest& request) {
  const World& world = request.world;
  if (!world.endpoint) {
    return std::unexpected(LaunchError::of(LaunchError::Kind::NoAddress));
  }
  const std::string_view account = trim_white(request.account);
  if (account.empty()) {
    return std::unexpected(LaunchError::of(LaunchError::Kind::NoAccount));
  }
  if (!request.dat_dir) {
    return std::unexpected(LaunchError::of(LaunchError::Kind::NoDataFiles));
  }
  LaunchPlan out;
  out.world_slug = world.slug;
  out.world_name = world.name;
  out.host = world.endpoint->host;
  out.port = world.endpoint->port;
  out.account = std::string(account);
  out.dat_dir = *request.dat_dir;
  out.offered_plugins = request.offered_plugins;
  out.classic_dat_dir = request.classic_dat_dir;
  out.world = describe(world);
  if (const auto policy = world.plugin_policy_url()) {
    out.plugin_policy = std::string(*policy);
  } else if (request.policy_file) {
    out.plugin_policy = request.policy_file->string();
  }
  if (world.status_url && direct::is_status_url(*world.status_url)) {
    out.world_status = world.status_url;
  }
  out.combined_login =
      world.emulator == Emulator::Gdle && !(world.wire && *world.wire == kWire1999);
  return out;
}

WorldLaunch describe(const World& world) {
  WorldLaunch out;
  out.required_kind = choices::required_set_for(world);
  out.world_base = present(world.world_base);
  out.era = present(world.era);
  out.logon_version = present(world.logon_version);
  out.world_profile = present(world.world_profile);
  out.era_features = packed_features(world);
  if (world.wire && *world.wire == kWire1999) {
    out.wire = std::string(kWire1999);
  }
  return out;
}

std::string quote(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of("\t \"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string out = "\"";
  for (const char c : argument) {
    if (c == '"') {
      out += '\\';
    }
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace ostrel::launch

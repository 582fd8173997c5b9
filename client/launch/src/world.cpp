#include <ostrel/launch/world.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/record_form.hpp>

#include "white.hpp"

namespace ostrel::launch {
namespace {

using client_contract::ascii_lower;
using client_contract::trim_white;
using detail::holds_white;

struct EmulatorRow {
  Emulator emulator;
  std::string_view name;
  std::string_view label;
};

constexpr std::array<EmulatorRow, 6> kEmulators{{
    {Emulator::Empyrean, "empyrean", "Empyrean"},
    {Emulator::Kce, "kce", "KCE"},
    {Emulator::ClassicKce, "classic_kce", "ClassicKCE"},
    {Emulator::Gdle, "gdle", "GDLE"},
    {Emulator::Merovy, "merovy", "Merovy"},
    {Emulator::Unknown, "unknown", "Unknown"},
}};

struct EmulatorSpelling {
  std::string_view text;
  Emulator emulator;
};

constexpr std::array<EmulatorSpelling, 9> kSpellings{{
    {"empyrean", Emulator::Empyrean},
    {"kce", Emulator::Kce},
    {"classickce", Emulator::ClassicKce},
    {"classic kce", Emulator::ClassicKce},
    {"classic-kce", Emulator::ClassicKce},
    {"classic_kce", Emulator::ClassicKce},
    {"gdle", Emulator::Gdle},
    {"gdl", Emulator::Gdle},
    {"merovy", Emulator::Merovy},
}};

const EmulatorRow& row_of(Emulator emulator) {
  for (const EmulatorRow& row : kEmulators) {
    if (row.emulator == emulator) {
      return row;
    }
  }
  return kEmulators.back();
}

}  // namespace

std::string_view emulator_name(Emulator emulator) {
  return row_of(emulator).name;
}

std::string_view emulator_label(Emulator emulator) {
  return row_of(emulator).label;
}

Emulator parse_emulator(std::string_view text) {
  const std::string lower = ascii_lower(text);
  for (const EmulatorSpelling& spelling : kSpellings) {
    if (lower == spelling.text) {
      return spelling.emulator;
    }
  }
  return Emulator::Unknown;
}

std::optional<Emulator> read_emulator_name(std::string_view text) {
  if (text == "other") {
    return Emulator::Unknown;
  }
  for (const EmulatorRow& row : kEmulators) {
    if (row.name == text) {
      return row.emulator;
    }
  }
  return std::nullopt;
}

void write_form(std::string& out, Emulator emulator) {
  out += emulator_label(emulator);
}

void write_form(std::string& out, const Endpoint& endpoint) {
  primitives::RecordForm(out, "Endpoint")
      .field("host", endpoint.host)
      .field("port", endpoint.port)
      .end();
}

void write_form(std::string& out, const WorldDats& dats) {
  primitives::RecordForm(out, "WorldDats")
      .field("page", dats.page)
      .field("notes", dats.notes)
      .field("expected", dats.expected)
      .end();
}

World World::make(std::string slug, std::string name) {
  World world;
  world.slug = std::move(slug);
  world.name = std::move(name);
  return world;
}

bool World::may_answer_status_ping() const {
  switch (emulator) {
    case Emulator::Kce:
    case Emulator::ClassicKce:
    case Emulator::Gdle:
    case Emulator::Merovy:
      return false;
    case Emulator::Empyrean:
    case Emulator::Unknown:
      break;
  }
  return !(wire && *wire == "1999");
}

void World::take_status_ping(std::string_view era_text, const primitives::EraFeatureBits& bits,
                             std::string_view policy_text) {
  const std::string_view policy = trim_white(policy_text);
  if (policy.empty()) {
    pinged_policy_url.reset();
  } else {
    pinged_policy_url = std::string(policy);
  }
  const std::string_view named_era = trim_white(era_text);
  if (!era && !named_era.empty()) {
    era = std::string(named_era);
  }
  if (!era_features) {
    const primitives::EraFeatureOverrides overrides = bits.overrides();
    if (!overrides.is_empty()) {
      era_features = overrides.text();
    }
  }
}

std::optional<std::string_view> World::plugin_policy_url() const {
  const std::optional<std::string>& chosen =
      pinged_policy_url ? pinged_policy_url : listed_policy_url;
  if (!chosen) {
    return std::nullopt;
  }
  const std::string_view url = trim_white(*chosen);
  if (url.size() < 8 || !url.starts_with("https://") || holds_white(url)) {
    return std::nullopt;
  }
  return url;
}

void write_form(std::string& out, const World& world) {
  primitives::RecordForm(out, "World")
      .field("slug", world.slug)
      .field("name", world.name)
      .field("description", world.description)
      .field("ruleset", world.ruleset)
      .field("era", world.era)
      .field("era_features", world.era_features)
      .field("external_id", world.external_id)
      .field("maturity", world.maturity)
      .field("endpoint", world.endpoint)
      .field("status_url", world.status_url)
      .field("logon_version", world.logon_version)
      .field("world_profile", world.world_profile)
      .field("world_base", world.world_base)
      .field("listed_policy_url", world.listed_policy_url)
      .field("pinged_policy_url", world.pinged_policy_url)
      .field("wire", world.wire)
      .field("dats", world.dats)
      .field("expected_iterations", world.expected_iterations)
      .field("other_game", world.other_game)
      .field("emulator", world.emulator)
      .end();
}

}  // namespace ostrel::launch

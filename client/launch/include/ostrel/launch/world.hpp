#pragma once

// The launcher's world: one world the player can join, with its address, server family,
// era and rules, status and plugin-policy addresses and the data files it plays with. It
// lives in memory only and is unrelated to the game model's world of the running client.

#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/log.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::launch {

inline constexpr primitives::log::Target kWorldLogTarget{"ostrel::launch::world"};

// The server-software family a world runs.
enum class Emulator : std::uint8_t { Empyrean, Kce, ClassicKce, Gdle, Merovy, Unknown };

// "empyrean", "kce", "classic_kce", "gdle", "merovy", "unknown": the names files use.
std::string_view emulator_name(Emulator emulator);

// The text shown to the player: "Empyrean", "KCE", "ClassicKCE", "GDLE", "Merovy",
// "Unknown".
std::string_view emulator_label(Emulator emulator);

// The family a player or a list names, ASCII case ignored; the caller trims. A text that
// names no family (the empty text included) is Unknown.
Emulator parse_emulator(std::string_view text);

// The family as a file stores it: one of the six names, or "other" for Unknown; any other
// text is no family and leaves the record unreadable.
std::optional<Emulator> read_emulator_name(std::string_view text);

void write_form(std::string& out, Emulator emulator);

struct Endpoint {
  std::string host;
  std::uint16_t port = 0;

  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

void write_form(std::string& out, const Endpoint& endpoint);

// Iteration numbers of a world's own portal, cell, local-language and high-resolution
// files, in that order.
using ExpectedIterations = std::array<std::optional<std::uint32_t>, 4>;

struct WorldDats {
  std::string page;
  std::optional<std::string> notes;
  ExpectedIterations expected{};

  friend bool operator==(const WorldDats&, const WorldDats&) = default;
};

void write_form(std::string& out, const WorldDats& dats);

struct World {
  std::string slug;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> ruleset;
  std::optional<std::string> era;
  std::optional<std::string> era_features;
  std::optional<std::string> external_id;
  std::optional<std::string> maturity;
  std::optional<Endpoint> endpoint;
  std::optional<std::string> status_url;
  std::optional<std::string> logon_version;
  std::optional<std::string> world_profile;
  std::optional<std::string> world_base;
  std::optional<std::string> listed_policy_url;
  std::optional<std::string> pinged_policy_url;
  std::optional<std::string> wire;
  std::optional<WorldDats> dats;
  std::optional<ExpectedIterations> expected_iterations;
  bool other_game = false;
  Emulator emulator = Emulator::Unknown;

  // Slug and name as given; everything else absent, not the other game, family Unknown.
  static World make(std::string slug, std::string name);

  World clone() const { return *this; }

  // Whether the world may be asked with the UDP status ping: never for the families that do
  // not answer it, nor for a world that speaks the 1999 link.
  bool may_answer_status_ping() const;

  // Fills the world in from a status-ping reply: the pinged policy address always replaces
  // the earlier one; era and era features only fill in what is absent.
  void take_status_ping(std::string_view era_text, const primitives::EraFeatureBits& bits,
                        std::string_view policy_text);

  // The address of the world's plugin policy: the pinged one before the listed one, only a
  // secure address without white space. A view into the world.
  std::optional<std::string_view> plugin_policy_url() const;

  friend bool operator==(const World&, const World&) = default;
};

void write_form(std::string& out, const World& world);

}  // namespace ostrel::launch

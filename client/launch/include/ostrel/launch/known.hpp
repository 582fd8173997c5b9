#pragma once

// What the launcher knows of particular worlds beyond what a list says of them: the world
// that speaks the 1999 link, and the hub worlds it recognises by their external id, with
// their protocol form, era, era features, profiles and data files.

#include <ostrel/launch/settings.hpp>
#include <ostrel/launch/world.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/log.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ostrel::launch {

inline constexpr primitives::log::Target kKnownLogTarget{"ostrel::launch::known"};

// The world added to every world list that does not carry it already.
struct BuiltInWorld {
  std::string_view id;
  std::string_view name;
  std::string host;
  std::string_view description;
  std::uint16_t port = 0;

  // The 1999 world, at the host the settings name.
  static BuiltInWorld kc1999(const ProductSettings& settings);

  // A new world with this slug, name, description and address, then `apply`.
  World world(const ProductSettings& settings) const;
};

inline constexpr std::uint16_t kKc1999Port = 9110;

// One row of the known-world table.
struct KnownWorld {
  ExpectedIterations iterations{};
  primitives::EraFeatures era_features;
  std::string_view id;
  std::string_view name;
  std::string_view logon_version;
  std::string_view world_base;
  std::string_view world_profile;
  // Index into ProductSettings::dat_pages.
  std::size_t page_index = 0;
  std::string_view note;
  primitives::EraId era;
  Emulator emulator = Emulator::Unknown;
};

// The four known hub worlds, in table order.
std::span<const KnownWorld> known_worlds();

// The row whose id equals the trimmed text (36 bytes, ASCII case ignored); none otherwise.
const KnownWorld* known(std::string_view id);

// Puts the built-in knowledge into a world: the 1999 world by its address, the 1999
// protocol form's era, and a known hub world's row. Never fails.
void apply(World& world, const ProductSettings& settings);

}  // namespace ostrel::launch

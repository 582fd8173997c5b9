#pragma once

// The record reader of every pass of the index build: a record of one of the kinds the
// comparison reads, decoded with the reading of its container's era. A record that is
// missing, that does not read or that does not decode is absent, never an error.

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/material.hpp>
#include <ostrel/assets/world.hpp>
#include <ostrel/dat/container.hpp>

#include <concepts>
#include <cstdint>
#include <optional>

namespace ostrel::object_identity {

// The one character-creation record.
inline constexpr std::uint32_t kCharGenId = 0x0E000002;

template <class T>
concept IdentityRecord = std::same_as<T, assets::EnvCell> || std::same_as<T, assets::CharGen> ||
                         std::same_as<T, assets::Setup> || std::same_as<T, assets::GfxObj> ||
                         std::same_as<T, assets::PaletteSet> || std::same_as<T, assets::Surface> ||
                         std::same_as<T, assets::SurfaceTexture>;

template <IdentityRecord T>
std::optional<T> get(const dat::DatFile& file, std::uint32_t id) {
  const primitives::DataId data_id{id};
  auto bytes = file.read(data_id);
  if (!bytes) {
    return std::nullopt;
  }
  auto record = T::decode_payload_in(file.era(), data_id, *bytes);
  if (!record) {
    return std::nullopt;
  }
  return std::move(*record);
}

inline std::optional<assets::CharGen> get_char_gen(const dat::DatFile& file) {
  return get<assets::CharGen>(file, kCharGenId);
}

}  // namespace ostrel::object_identity

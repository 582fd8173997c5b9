#pragma once

// The two bookkeeping records of an overlay container: the deletion markers (0xFFFF0002) that
// hide base records, and the manifest (0xFFFF0003) that names the world, identifies the base
// container the overlay was made against and keeps a digest of every record it stores.

#include <ostrel/dat/error.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::dat {

using Digest = std::array<std::uint8_t, 32>;

struct Tombstone {
  std::uint32_t id = 0;
  // 0 hides the id alone; otherwise every id that shares these bits with `id`.
  std::uint32_t mask = 0;
  std::uint32_t iter = 0;

  bool covers(DataId other) const {
    return mask == 0 ? other.value == id : (other.value & mask) == (id & mask);
  }
  friend bool operator==(const Tombstone&, const Tombstone&) = default;
};

void write_form(std::string& out, const Tombstone& tombstone);

DatResult<std::vector<Tombstone>> decode_tombstones(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_tombstones(std::span<const Tombstone> tombstones);

// Longest world key or base name the manifest's u16 lengths can carry.
inline constexpr std::size_t kManifestTextLimit = 65535;

struct ContainerManifest {
  std::string world_key;
  std::string base_name;
  Digest base_fingerprint{};
  std::optional<Digest> base_records;
  std::uint32_t base_iterations = 0;
  bool exact_iterations = false;
  std::map<std::uint32_t, Digest> hashes;

  static DatResult<ContainerManifest> decode(std::span<const std::uint8_t> bytes);
  // A text longer than the u16 length can say is refused rather than cut: a cut world key
  // would later make the overlay look like another world's.
  DatResult<std::vector<std::uint8_t>> encode() const;

  friend bool operator==(const ContainerManifest&, const ContainerManifest&) = default;
};

void write_form(std::string& out, const ContainerManifest& manifest);

}  // namespace ostrel::dat

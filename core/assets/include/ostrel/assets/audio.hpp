#pragma once

// Sounds: a wave's format header with the offset of its samples inside the payload (the
// samples are not copied), and sound tables, trees of numbered nodes listing waves with
// the priority, probability and volume they play at.

#include <ostrel/assets/decode.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::assets {

// The WAVEFORMATEX fields of a wave's header.
struct WaveFormat {
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_sec = 0;
  std::uint32_t avg_bytes_per_sec = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  std::optional<std::uint16_t> cb_size;
  friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

struct Wave : Decode<Wave> {
  DataId id;
  std::uint32_t header_size = 0;
  std::uint32_t data_size = 0;
  std::vector<std::uint8_t> header;
  std::size_t data_offset = 0;
  // Present when the header holds at least the 16 bytes of the basic format.
  std::optional<WaveFormat> format;

  static AssetResult<Wave> decode(dat::Cursor& cursor);
  friend bool operator==(const Wave&, const Wave&) = default;
};

struct SoundEntry {
  DataId sound_id;
  float priority = 0.0F;
  float probability = 0.0F;
  float volume = 0.0F;
  friend bool operator==(const SoundEntry&, const SoundEntry&) = default;
};

struct SoundTableNode {
  std::uint32_t key = 0;
  std::vector<SoundEntry> data;
  // Indexes into `SoundTable::nodes`.
  std::vector<std::uint32_t> children;
  friend bool operator==(const SoundTableNode&, const SoundTableNode&) = default;
};

// The smallest stored node: key, entry count and child count.
inline constexpr std::size_t kSoundTableNodeMinBytes = 12;

struct SoundTable : Decode<SoundTable> {
  DataId id;
  // Pre-order; node 0 is the root.
  std::vector<SoundTableNode> nodes;

  static AssetResult<SoundTable> decode(dat::Cursor& cursor);
  friend bool operator==(const SoundTable&, const SoundTable&) = default;
};

void write_form(std::string& out, const WaveFormat& value);
void write_form(std::string& out, const Wave& value);
void write_form(std::string& out, const SoundEntry& value);
void write_form(std::string& out, const SoundTableNode& value);
void write_form(std::string& out, const SoundTable& value);

}  // namespace ostrel::assets

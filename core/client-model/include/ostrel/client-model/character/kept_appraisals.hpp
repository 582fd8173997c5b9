#pragma once

// The kept appraisals: the player's appraisals of items, remembered across sessions per world
// and character in one binary file, so that an item seen again shows its last appraisal at
// once. AppraisalStore holds the entries in memory, decides what is kept and for how long,
// and turns them into the file's bytes and back. The runtime owns the file: it reads it,
// hands the bytes over, and writes what the store gives back (save_kept_appraisals_file).
//
// File layout, little-endian: "OSAM", u32 version 1, u32 entry count, then per entry
// u32 object id, u64 assessed, u64 seen, u8 place, u32 body length and the body. A body is
// its own archive (text padding counts from the body start): the stamp's name, nine u32,
// five u16, then the appraisal profile.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/appraisal.hpp>
#include <ostrel/protocol/public_description.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;
using KeptBytes = std::vector<std::uint8_t>;

// Where an item last was; the numbers are the file's place bytes.
enum class Place : std::uint8_t { Passing = 0, Kept = 1, Carried = 2 };

// What the player sees of an item, so that another item reusing the object id is not taken
// for the kept one.
struct Stamp {
  std::string name;
  std::uint32_t wcid = 0;
  std::uint32_t obj_type = 0;
  std::uint32_t icon = 0;
  std::uint32_t overlay = 0;
  std::uint32_t underlay = 0;
  std::uint32_t material = 0;
  std::uint32_t value = 0;
  std::uint32_t valid_locations = 0;
  // The raw bits of the description's f32 workmanship.
  std::uint32_t workmanship = 0;
  std::uint16_t burden = 0;
  std::uint16_t stack = 0;
  std::uint16_t structure = 0;
  std::uint16_t max_structure = 0;
  std::uint16_t spell = 0;

  // Absent optional fields give 0.
  static Stamp of(const protocol::PublicWeenieDesc& desc);

  bool operator==(const Stamp&) const = default;
};

struct Kept {
  Stamp stamp;
  std::uint64_t assessed = 0;  // wall seconds of the appraisal
  std::uint64_t seen = 0;      // wall seconds when the item was last seen
  Place place = Place::Passing;
  protocol::AppraisalProfile profile;

  bool operator==(const Kept&) const = default;
};

struct PendingKeptWrite {
  std::filesystem::path path;
  KeptBytes bytes;

  bool operator==(const PendingKeptWrite&) const = default;
};

inline constexpr char kKeptAppraisalsMagic[4] = {'O', 'S', 'A', 'M'};
inline constexpr std::uint32_t kKeptAppraisalsVersion = 1;
// How long an entry is kept after the item was last seen, by place.
inline constexpr std::uint64_t kPassingLifetime = 86400;
inline constexpr std::uint64_t kKeptLifetime = 604800;
inline constexpr std::uint64_t kCarriedLifetime = 2592000;
inline constexpr std::size_t kMaxKeptAppraisals = 2000;

// What the header of a kept-appraisals file says.
enum class KeptFileKind : std::uint8_t {
  Current,         // "OSAM" version 1
  UnknownVersion,  // "OSAM" with another version: written by a newer program
  Damaged,         // too short for a header, or not "OSAM"
};

KeptFileKind kept_file_kind(std::span<const std::uint8_t> bytes);

struct AppraisalStore {
  std::map<ObjectId, Kept> entries;
  std::optional<std::filesystem::path> file;
  std::uint64_t wall = 0;
  std::optional<double> unsaved_since;
  double now = 0.0;
  // The last state of each closed file, waiting for the runtime to write it: one per file,
  // so closing one character's file and then another's loses neither.
  std::map<std::filesystem::path, KeptBytes> pending;

  // Keeps or replaces one entry; declines (changing nothing) when no file is open, the
  // appraisal failed, or the object is a creature.
  void keep(ObjectId id, const Stamp& stamp, Place place,
            const protocol::AppraisalProfile& profile);
  void forget(ObjectId id);
  // Drops expired entries, then the least worth keeping beyond the cap; true when any went.
  bool prune(std::uint64_t wall_seconds);
  KeptBytes to_bytes() const;
  // Never fails: gives what could be read.
  static std::map<ObjectId, Kept> parse(std::span<const std::uint8_t> bytes);

  // Hands the pending writes to the runtime, leaving none.
  std::vector<PendingKeptWrite> take_pending();

  // "assessments-<world>-<character>.bin", every character other than an ASCII letter or
  // digit of the world ("address:port") and the character name becoming one "_".
  static std::string file_name(std::string_view world, std::string_view character);
};

struct KeptFileError {
  enum class Kind : std::uint8_t { Read, Write, Rename };
  Kind kind = Kind::Read;
  std::string path;
  std::string reason;

  std::string message() const;
  bool operator==(const KeptFileError&) const = default;
};

void write_form(std::string& out, const KeptFileError& error);

// The file's bytes, or none when there is no file yet.
std::expected<std::optional<KeptBytes>, KeptFileError> read_kept_appraisals_file(
    const std::filesystem::path& path);
// Writes a temporary file beside the target and renames it over the target, so that a crash
// or a full disk mid-write never leaves a half-written file in place of the old one.
std::expected<void, KeptFileError> save_kept_appraisals_file(const std::filesystem::path& path,
                                                             std::span<const std::uint8_t> bytes);

void write_form(std::string& out, Place place);
void write_form(std::string& out, const Stamp& stamp);
void write_form(std::string& out, const Kept& kept);

}  // namespace ostrel::client_model

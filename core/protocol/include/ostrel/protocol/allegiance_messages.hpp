#pragma once

// The allegiance tree and the two messages that carry it. The tree's first word packs the
// member count (low half) and the record's version (high half); the version decides which
// optional parts follow, and the members are a flattened tree in which every record after
// the monarch's names its patron.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

// One member. Every number is held as a 32-bit word; some travel narrower.
struct AllegianceData {
  ObjectId id;
  std::string name;
  std::uint32_t gender = 0;          // 1 byte on the wire
  std::uint32_t heritage_group = 0;  // 1 byte
  std::uint32_t rank = 0;            // 2 bytes
  std::uint32_t level = 0;           // present when bitfield has 0x8
  std::uint32_t bitfield = 0;
  std::uint32_t cp_tithed = 0;
  std::uint32_t cp_cached = 0;
  std::uint32_t loyalty = 0;     // 2 bytes
  std::uint32_t leadership = 0;  // 2 bytes
  std::int32_t time_online = 0;
  std::int32_t allegiance_age = 0;

  static Result<AllegianceData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceData&) const = default;
};

struct AllegiancePools {
  std::int32_t monarch_broadcast_time = 0;
  std::uint32_t monarch_broadcasts_today = 0;
  std::int32_t spokes_broadcast_time = 0;
  std::uint32_t spokes_broadcasts_today = 0;

  static Result<AllegiancePools> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegiancePools&) const = default;
};

// Versions above the newest known read as it.
inline constexpr std::uint32_t kNewestAllegianceVersion = 11;

struct AllegianceHierarchy {
  std::uint32_t version = 0;
  std::optional<std::uint32_t> old_officer;
  std::optional<PHash<ObjectId, std::uint32_t>> officers;
  std::optional<std::vector<std::string>> officer_titles;
  std::optional<AllegiancePools> pools;
  std::optional<std::pair<std::string, std::string>> motd;
  std::optional<std::uint32_t> chat_room_id;
  std::optional<PositionWire> bind_point;
  std::optional<std::pair<std::string, std::int32_t>> allegiance_name;
  std::optional<std::int32_t> is_locked;
  std::optional<std::uint32_t> approved_vassal;
  // (patron, member); the first entry, the monarch, has no patron.
  std::vector<std::pair<std::optional<ObjectId>, AllegianceData>> members;

  static Result<AllegianceHierarchy> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceHierarchy&) const = default;
};

struct AllegianceProfile {
  std::uint32_t total_members = 0;
  std::uint32_t total_vassals = 0;
  AllegianceHierarchy hierarchy;

  static Result<AllegianceProfile> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceProfile&) const = default;
};

struct AllegianceUpdate {
  static constexpr std::uint32_t OPCODE = 0x0020;
  std::uint32_t rank = 0;
  AllegianceProfile profile;

  static Result<AllegianceUpdate> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceUpdate&) const = default;
};

struct AllegianceInfoResponse {
  static constexpr std::uint32_t OPCODE = 0x027C;
  ObjectId target;
  AllegianceProfile profile;

  static Result<AllegianceInfoResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceInfoResponse&) const = default;
};

void write_form(std::string& out, const AllegianceData& value);
void write_form(std::string& out, const AllegiancePools& value);
void write_form(std::string& out, const AllegianceHierarchy& value);
void write_form(std::string& out, const AllegianceProfile& value);
void write_form(std::string& out, const AllegianceUpdate& value);
void write_form(std::string& out, const AllegianceInfoResponse& value);

}  // namespace ostrel::protocol

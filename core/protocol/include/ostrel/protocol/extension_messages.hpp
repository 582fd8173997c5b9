#pragma once

// The client's own extension messages, which only servers aware of this client send: the
// extension handshake (both directions), AI fellows, waypoints, journal entries and quest
// timers. None of these codes has a row in the master opcode table.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

inline constexpr std::string_view kExtensionAiFellows = "ai_fellows";
inline constexpr std::string_view kExtensionAdvocateOffers = "advocate_offers";
inline constexpr std::string_view kExtensionQuestTimers = "quest_timers";
// What the client offers, in this order.
inline constexpr std::array<std::string_view, 3> kOfferedExtensions = {
    kExtensionAiFellows, kExtensionAdvocateOffers, kExtensionQuestTimers};

// 0xF7F8: the names the client offers, or the names the server accepted.
struct VelmirExtensions {
  static constexpr std::uint32_t OPCODE = 0xF7F8;
  std::vector<std::string> names;

  // The client's offer: the three extensions it knows.
  static VelmirExtensions offer();
  // Of a server's answer, the names equal byte for byte to one the client offers, in the
  // server's order.
  std::vector<std::string> agreed() const;

  static Result<VelmirExtensions> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const VelmirExtensions&) const = default;
};

struct AiFellow {
  ObjectId guid;
  std::string name;
  std::string mode;
  // Any non-zero word is true.
  bool in_fellowship = false;

  static Result<AiFellow> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AiFellow&) const = default;
};

// 0xF7F9, taken only when "ai_fellows" was agreed.
struct AiFellows {
  static constexpr std::uint32_t OPCODE = 0xF7F9;
  std::vector<AiFellow> fellows;

  static Result<AiFellows> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AiFellows&) const = default;
};

// 0xF7FA.
struct Waypoint {
  static constexpr std::uint32_t OPCODE = 0xF7FA;
  ObjectId from;
  std::string from_name;
  std::string label;
  std::uint32_t cell = 0;
  float x = 0;
  float y = 0;
  float z = 0;

  static Result<Waypoint> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const Waypoint&) const = default;
};

// 0xF7FB. The location word is optional on the wire: a body that ends after `text`, or a
// word of 0, carries no location.
struct JournalEntry {
  static constexpr std::uint32_t OPCODE = 0xF7FB;
  ObjectId from;
  std::string from_name;
  std::string title;
  std::string text;
  std::optional<std::pair<float, float>> location;

  static Result<JournalEntry> read(Reader& reader);
  // Writes the word 1 and the pair for a location, nothing for none.
  Result<void> write(Writer& writer) const;

  bool operator==(const JournalEntry&) const = default;
};

struct QuestTimer {
  // ready_at values with a meaning of their own.
  static constexpr std::uint32_t kReadyNow = 0;
  static constexpr std::uint32_t kNoKnownTime = 0xFFFFFFFF;

  std::string name;
  std::string title;
  std::uint32_t solves = 0;
  std::uint32_t max_solves = 0;
  std::uint32_t min_delta = 0;
  std::uint32_t extra = 0;
  std::uint32_t ready_at = 0;

  bool ready_now() const { return ready_at == kReadyNow; }
  bool has_ready_time() const { return ready_at != kNoKnownTime; }

  static Result<QuestTimer> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const QuestTimer&) const = default;
};

// 0xF7FC, taken only when "quest_timers" was agreed.
struct QuestTimers {
  static constexpr std::uint32_t OPCODE = 0xF7FC;
  std::uint32_t server_time = 0;
  bool replace = false;
  std::vector<QuestTimer> timers;
  std::vector<std::string> removed;

  static Result<QuestTimers> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const QuestTimers&) const = default;
};

void write_form(std::string& out, const VelmirExtensions& value);
void write_form(std::string& out, const AiFellow& value);
void write_form(std::string& out, const AiFellows& value);
void write_form(std::string& out, const Waypoint& value);
void write_form(std::string& out, const JournalEntry& value);
void write_form(std::string& out, const QuestTimer& value);
void write_form(std::string& out, const QuestTimers& value);

}  // namespace ostrel::protocol

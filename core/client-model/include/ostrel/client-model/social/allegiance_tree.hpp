#pragma once

// The allegiance tree the server sends: a monarch at the root, each member sworn to one
// patron. Kept for the HUD, the social panel and the commands; the information answer about
// another member is printed into the chat scroll.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/allegiance_messages.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

struct AllegianceData {
  ObjectId id;
  std::string name;
  std::uint8_t gender = 0;
  std::uint8_t hg = 0;
  std::uint16_t rank = 0;
  std::uint32_t level = 0;
  // Bit 0 is set while the member is logged in.
  std::uint32_t bitfield = 0;
  std::uint32_t cp_tithed = 0;
  std::uint32_t cp_cached = 0;
  std::uint16_t loyalty = 0;
  std::uint16_t leadership = 0;
  std::int32_t time_online = 0;
  std::int32_t allegiance_age = 0;

  // The wire record carries the narrow fields as 32-bit words; the low bits are kept.
  static AllegianceData from_wire(const protocol::AllegianceData& wire);
  // The member's title, a space and the name; the name alone without a title.
  std::string full_name() const;

  bool operator==(const AllegianceData&) const = default;
};

// Above this many members, records with a patron are dropped, so a hostile update cannot
// grow the tree without bound.
inline constexpr std::uint32_t kAllegianceMemberLimit = 40'000;

struct AllegianceHierarchy {
  std::uint32_t old_version = 0;
  std::optional<ObjectId> monarch;
  std::uint32_t total = 0;
  std::uint32_t total_members = 0;
  std::uint32_t total_vassals = 0;
  std::map<ObjectId, ObjectId> patrons;
  // The most recently accepted vassal first.
  std::map<ObjectId, std::vector<ObjectId>> vassals;
  std::map<ObjectId, AllegianceData> data;
  std::int32_t monarch_broadcast_time = 0;
  std::uint32_t monarch_broadcasts_today = 0;
  std::int32_t spokes_broadcast_time = 0;
  std::uint32_t spokes_broadcasts_today = 0;
  std::string motd;
  std::string motd_set_by;
  std::uint32_t chat_room_id = 0;
  std::string allegiance_name;
  std::int32_t name_last_set_time = 0;
  std::map<ObjectId, std::uint32_t> officers;
  std::vector<std::string> officer_titles;
  std::uint32_t is_locked = 0;
  ObjectId approved_vassal;

  bool add(bool has_patron, ObjectId patron, AllegianceData record);
  void clear();
  const AllegianceData* look_up(ObjectId id) const;
  const AllegianceData* set_logged_in(ObjectId id, bool on);
  const AllegianceData* get_next_vassal(ObjectId id) const;

  bool operator==(const AllegianceHierarchy&) const = default;
};

struct AllegianceRosterIds {
  std::vector<ObjectId> vassals;
  std::optional<ObjectId> player;
  std::optional<ObjectId> monarch;
  std::optional<ObjectId> patron;
  bool operator==(const AllegianceRosterIds&) const = default;
};

AllegianceRosterIds allegiance_roster_ids(const AllegianceHierarchy& tree,
                                          std::optional<ObjectId> player);

// Rebuilds the tree from an update and tells the chat state which allegiance talk focuses
// are usable; returns the number of members accepted.
std::uint32_t handle_allegiance_update(AllegianceHierarchy& tree, std::uint64_t& updates,
                                       ChatState& chat, std::optional<ObjectId> player,
                                       const protocol::AllegianceUpdate& update);

// Prints the tree around `target` from an information answer; the kept tree is not touched.
// False when the target is not among the members.
bool allegiance_info_response(
    Scroll& scroll, ObjectId target,
    const std::vector<std::pair<std::optional<ObjectId>, protocol::AllegianceData>>& members);

void swear_allegiance(RequestSink& sink, ObjectId target);
void break_allegiance(RequestSink& sink, ObjectId target);
// Breaks from the player's patron when it is known; returns the patron.
std::optional<ObjectId> break_allegiance_from_patron(const AllegianceHierarchy& tree,
                                                     std::optional<ObjectId> player,
                                                     RequestSink& sink);
void allegiance_update_request(RequestSink& sink, bool on);

}  // namespace ostrel::client_model

#pragma once

// The contracts (repeatable quests) the player holds and the stage each stands at, as the
// server last told. The texts made from them live in contract_texts.hpp.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/primitives/time.hpp>
#include <ostrel/protocol/fellowship_messages.hpp>

namespace ostrel::client_model {

struct ContractTracker {
  std::uint32_t version = 0;
  std::uint32_t contract_id = 0;
  std::uint32_t contract_stage = 0;
  double time_when_done = 0.0;
  double time_when_repeats = 0.0;
  // The server time at which the tracker was last received; the times above count from it.
  double time_of_server_update = 0.0;
  bool operator==(const ContractTracker&) const = default;
};

ContractTracker tracker_from_wire(const protocol::ContractTracker& wire,
                                  primitives::ServerTime now);

// What one tracker message did to the table.
enum class TrackerChange : std::uint8_t { Inserted = 0, Updated = 1, Removed = 2 };

struct ContractTrackerTable {
  std::map<std::uint32_t, ContractTracker> trackers;

  // Empties the table and inserts every entry received now; a later entry with the same
  // contract id replaces an earlier one.
  void replace(const std::vector<protocol::ContractTracker>& entries, primitives::ServerTime now);

  bool operator==(const ContractTrackerTable&) const = default;
};

}  // namespace ostrel::client_model

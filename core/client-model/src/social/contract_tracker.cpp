#include <ostrel/client-model/social/contract_tracker.hpp>

#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

ContractTracker tracker_from_wire(const protocol::ContractTracker& wire,
                                  primitives::ServerTime now) {
  return ContractTracker{wire.version,        wire.contract_id,       wire.contract_stage,
                         wire.time_when_done, wire.time_when_repeats, now.value};
}

void ContractTrackerTable::replace(const std::vector<protocol::ContractTracker>& entries,
                                   primitives::ServerTime now) {
  trackers.clear();
  for (const protocol::ContractTracker& entry : entries) {
    trackers.insert_or_assign(entry.contract_id, tracker_from_wire(entry, now));
  }
}

std::uint8_t World::recv_contract_tracker(const protocol::SocialSendClientContractTracker& message,
                                          primitives::ServerTime now) {
  const protocol::ContractTracker& wire = message.tracker;
  auto it = contracts.trackers.find(wire.contract_id);
  if (it == contracts.trackers.end()) {
    // A deletion for a contract the table does not hold still adds it: the message carries
    // the whole tracker, and the next full table puts things right.
    contracts.trackers.emplace(wire.contract_id, tracker_from_wire(wire, now));
    return static_cast<std::uint8_t>(TrackerChange::Inserted);
  }
  if (message.delete_contract != 0) {
    contracts.trackers.erase(it);
    return static_cast<std::uint8_t>(TrackerChange::Removed);
  }
  ContractTracker& held = it->second;
  held.contract_stage = wire.contract_stage;
  held.time_when_done = wire.time_when_done;
  held.time_when_repeats = wire.time_when_repeats;
  held.time_of_server_update = now.value;
  return static_cast<std::uint8_t>(TrackerChange::Updated);
}

std::size_t World::recv_contract_tracker_table(const std::vector<protocol::ContractTracker>& list,
                                               primitives::ServerTime now) {
  contracts.replace(list, now);
  return contracts.trackers.size();
}

bool World::abandon_contract(RequestSink& requests, std::uint32_t contract_id) {
  if (contract_id == 0) {
    return false;
  }
  requests.send(protocol::SocialAbandonContract{contract_id});
  return true;
}

}  // namespace ostrel::client_model

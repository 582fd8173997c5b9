#pragma once

// Ordering of the WorldObjects queue. A message may arrive before the object it talks
// about exists, or after the object was replaced by a newer instance of itself: the
// dispatch reads only the leading fields that name the object and its instance stamp and
// decides to deliver the message (undecoded), drop it as stale, or park it until the
// object exists. Parked messages expire, and while they wait the runtime asks the server
// for the object's description again.
//
// Parking is bounded per object and in total: a server that names objects it never
// creates would otherwise grow the store without limit. Past the bounds the message that
// was parked first is pushed out and reported.

#include <ostrel/client-net/events.hpp>
#include <ostrel/client-net/flat_queue.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ostrel::client_net {

using primitives::IncomingMessage;

// A parked object's entry lives this long after its latest message ...
inline constexpr double kParkedLifetime = 25.0;
// ... and asks for a fresh description go out more than this many seconds apart.
inline constexpr double kForceObjdescInterval = 20.0;

// Stamp `a` is older than `b` in 16-bit wrapping order.
bool instance_older(std::uint16_t a, std::uint16_t b);

class InstanceTable {
 public:
  std::optional<std::uint16_t> get(ObjectId object) const;
  void set(ObjectId object, std::uint16_t stamp) { stamps_[object] = stamp; }
  void remove(ObjectId object) { stamps_.erase(object); }
  bool contains(ObjectId object) const { return stamps_.contains(object); }
  std::size_t size() const { return stamps_.size(); }

 private:
  std::unordered_map<ObjectId, std::uint16_t> stamps_;
};

struct ParkedBlob {
  Bytes blob;  // opcode, then body
  std::uint64_t arrival = 0;

  bool operator==(const ParkedBlob&) const = default;
};

struct ParkedObject {
  FlatQueue<ParkedBlob> blobs;  // in parking order
  ServerTime expires_at;
  ServerTime asked_at;
};

struct ParkLimits {
  std::size_t per_object = 128;
  std::size_t total = 4096;
};

class ParkedBlobs {
 public:
  ParkedBlobs() = default;
  explicit ParkedBlobs(ParkLimits limits) : limits_(limits) {}

  void park(ObjectId object, Bytes blob);
  // The object's blobs in parking order; empty when none wait.
  std::vector<Bytes> release(ObjectId object);
  void discard(ObjectId object);
  // Removes every entry whose time is up; returns how many.
  std::size_t destroy_expired(ServerTime now);
  // The objects due another description ask, ascending.
  std::vector<ObjectId> take_force_objdesc_asks(ServerTime now);
  // Drop reports for the messages the bounds pushed out since last asked.
  std::vector<SessionEvent> take_evicted();

  const std::map<ObjectId, ParkedObject>& objects() const { return objects_; }
  std::size_t parked_total() const { return parked_total_; }
  std::uint64_t expired_total() const { return expired_total_; }
  const ParkLimits& limits() const { return limits_; }

  // The parking clock; the session sets it before every dispatch.
  ServerTime now;

 private:
  void evict_front(ObjectId object, ParkedObject& entry);
  void unlist_front(const ParkedObject& entry);

  std::map<ObjectId, ParkedObject> objects_;
  // The first parked message of every entry by its arrival: each entry's messages are in
  // parking order, so the oldest message overall heads this map.
  std::map<std::uint64_t, ObjectId> fronts_;
  std::vector<SessionEvent> evicted_;
  ParkLimits limits_;
  std::size_t parked_total_ = 0;
  std::uint64_t expired_total_ = 0;
  std::uint64_t next_arrival_ = 1;
};

enum class Gate : std::uint8_t { Deliver, Stale, Park };

Gate instance_gate(const InstanceTable& table, ObjectId object, std::uint16_t stamp);

// The parent named by an Item_ParentEvent body (its second word), none when too short.
std::optional<ObjectId> parent_event_item(protocol::ByteView body);

// The message as it is parked: opcode, then body.
Bytes blob_of(const IncomingMessage& message);

namespace world_objects {

// One message's fate: an event to hand on, or none when it was parked or dropped as stale.
std::optional<SessionEvent> dispatch(const InstanceTable& table, ParkedBlobs& parked,
                                     bool player_created, IncomingMessage message);

}  // namespace world_objects
}  // namespace ostrel::client_net

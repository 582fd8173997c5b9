#include <ostrel/client-net/world_objects.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/movement_messages.hpp>
#include <ostrel/protocol/object_description.hpp>
#include <ostrel/protocol/opcodes.hpp>
#include <ostrel/protocol/physics_description.hpp>

#include <algorithm>

namespace ostrel::client_net {

namespace op {
inline constexpr std::uint32_t PositionAndMovementEvent = 0xF619;
inline constexpr std::uint32_t ObjDescEvent = 0xF625;
inline constexpr std::uint32_t CreateObject = 0xF745;
inline constexpr std::uint32_t CreatePlayer = 0xF746;
inline constexpr std::uint32_t DeleteObject = 0xF747;
inline constexpr std::uint32_t PositionEvent = 0xF748;
inline constexpr std::uint32_t ParentEvent = 0xF749;
inline constexpr std::uint32_t PickupEvent = 0xF74A;
inline constexpr std::uint32_t SetState = 0xF74B;
inline constexpr std::uint32_t SetObjectMovement = 0xF74C;
inline constexpr std::uint32_t VectorUpdate = 0xF74E;
inline constexpr std::uint32_t PlayerTeleport = 0xF751;
inline constexpr std::uint32_t UpdateObject = 0xF7DB;
}  // namespace op

bool instance_older(std::uint16_t a, std::uint16_t b) {
  if (a < b) {
    return static_cast<std::uint16_t>(b - a) <= 0x7FFF;
  }
  if (a > b) {
    return static_cast<std::uint16_t>(a - b) >= 0x8000;
  }
  return false;
}

std::optional<std::uint16_t> InstanceTable::get(ObjectId object) const {
  auto it = stamps_.find(object);
  if (it == stamps_.end()) {
    return std::nullopt;
  }
  return it->second;
}

void ParkedBlobs::unlist_front(const ParkedObject& entry) {
  if (!entry.blobs.empty()) {
    fronts_.erase(entry.blobs.front().arrival);
  }
}

void ParkedBlobs::evict_front(ObjectId object, ParkedObject& entry) {
  const Bytes& blob = entry.blobs.front().blob;
  std::uint32_t opcode = 0;
  for (std::size_t i = 0; i < 4 && i < blob.size(); ++i) {
    opcode |= std::uint32_t{blob[i]} << (8 * i);
  }
  evicted_.push_back(
      dropped(SessionError::Kind::ParkedMessageEvicted, opcode, NetQueue::WorldObjects));
  unlist_front(entry);
  entry.blobs.pop_front();
  --parked_total_;
  if (!entry.blobs.empty()) {
    fronts_.emplace(entry.blobs.front().arrival, object);
  }
}

void ParkedBlobs::park(ObjectId object, Bytes blob) {
  auto [it, created] = objects_.try_emplace(object);
  ParkedObject& entry = it->second;
  if (created) {
    entry.asked_at = now;
  }
  entry.expires_at = ServerTime{now.value + kParkedLifetime};
  const std::uint64_t arrival = next_arrival_++;
  if (entry.blobs.empty()) {
    fronts_.emplace(arrival, object);
  }
  entry.blobs.push_back(ParkedBlob{std::move(blob), arrival});
  ++parked_total_;
  while (entry.blobs.size() > limits_.per_object) {
    evict_front(object, entry);
  }
  while (parked_total_ > limits_.total && !fronts_.empty()) {
    const ObjectId oldest = fronts_.begin()->second;
    auto at = objects_.find(oldest);
    evict_front(oldest, at->second);
    if (at->second.blobs.empty()) {
      objects_.erase(at);
    }
  }
}

std::vector<Bytes> ParkedBlobs::release(ObjectId object) {
  std::vector<Bytes> out;
  auto it = objects_.find(object);
  if (it == objects_.end()) {
    return out;
  }
  unlist_front(it->second);
  out.reserve(it->second.blobs.size());
  for (ParkedBlob& parked : it->second.blobs) {
    out.push_back(std::move(parked.blob));
  }
  parked_total_ -= it->second.blobs.size();
  objects_.erase(it);
  return out;
}

void ParkedBlobs::discard(ObjectId object) {
  auto it = objects_.find(object);
  if (it != objects_.end()) {
    unlist_front(it->second);
    parked_total_ -= it->second.blobs.size();
    objects_.erase(it);
  }
}

std::size_t ParkedBlobs::destroy_expired(ServerTime at) {
  std::size_t removed = 0;
  for (auto it = objects_.begin(); it != objects_.end();) {
    if (at >= it->second.expires_at) {
      unlist_front(it->second);
      parked_total_ -= it->second.blobs.size();
      it = objects_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  expired_total_ += removed;
  return removed;
}

std::vector<ObjectId> ParkedBlobs::take_force_objdesc_asks(ServerTime at) {
  std::vector<ObjectId> out;
  for (auto& [id, entry] : objects_) {
    if (at.value - entry.asked_at.value > kForceObjdescInterval) {
      entry.asked_at = at;
      out.push_back(id);
    }
  }
  return out;  // the map walks in ascending id order
}

std::vector<SessionEvent> ParkedBlobs::take_evicted() {
  std::vector<SessionEvent> out;
  out.swap(evicted_);
  return out;
}

Gate instance_gate(const InstanceTable& table, ObjectId object, std::uint16_t stamp) {
  const std::optional<std::uint16_t> held = table.get(object);
  if (!held || instance_older(*held, stamp)) {
    return Gate::Park;
  }
  if (*held == stamp) {
    return Gate::Deliver;
  }
  return Gate::Stale;
}

std::optional<ObjectId> parent_event_item(protocol::ByteView body) {
  if (body.size() < 8) {
    return std::nullopt;
  }
  return ObjectId{primitives::le::u32(body, 4)};
}

Bytes blob_of(const IncomingMessage& message) {
  Bytes blob;
  blob.reserve(4 + message.body.size());
  for (int i = 0; i < 4; ++i) {
    blob.push_back(static_cast<std::uint8_t>(message.opcode >> (8 * i)));
  }
  blob.insert(blob.end(), message.body.begin(), message.body.end());
  return blob;
}

namespace {

// The instance stamp behind the object id, for the opcodes that carry one; none for the
// others and for a body too short to reach it.
std::optional<std::uint16_t> instance_stamp(std::uint32_t opcode, protocol::ByteView body) {
  protocol::Reader reader(body, protocol::kBareHeaderLen);
  if (!reader.u32()) {
    return std::nullopt;
  }
  auto skip_words = [&reader](int words) {
    for (int i = 0; i < words; ++i) {
      if (!reader.u32()) {
        return false;
      }
    }
    return true;
  };
  switch (opcode) {
    case op::PositionAndMovementEvent:
    case op::PositionEvent: {
      auto pack = protocol::PositionPack::read(reader);
      if (!pack) {
        return std::nullopt;
      }
      return pack->instance_timestamp;
    }
    case op::ObjDescEvent:
      if (!protocol::ObjDesc::read(reader)) {
        return std::nullopt;
      }
      break;
    case op::DeleteObject:
    case op::PickupEvent:
    case op::SetObjectMovement:
      break;
    case op::SetState:
      if (!skip_words(1)) {
        return std::nullopt;
      }
      break;
    case op::ParentEvent:
      if (!skip_words(3)) {
        return std::nullopt;
      }
      break;
    case op::VectorUpdate:
      if (!skip_words(6)) {
        return std::nullopt;
      }
      break;
    default:
      return std::nullopt;
  }
  auto stamp = reader.u16();
  if (!stamp) {
    return std::nullopt;
  }
  return *stamp;
}

std::uint32_t first_word(const Bytes& body) {
  return primitives::le::u32(body, 0);
}

}  // namespace

namespace world_objects {

std::optional<SessionEvent> dispatch(const InstanceTable& table, ParkedBlobs& parked,
                                     bool player_created, IncomingMessage message) {
  const std::uint32_t opcode = message.opcode;
  const protocol::OpcodeInfo* info = protocol::opcode_info(opcode);
  if (info == nullptr || info->recv_queue != NetQueue::WorldObjects) {
    return dropped(SessionError::Kind::NoHandler, opcode, message.queue);
  }
  auto deliver = [&message]() -> SessionEvent {
    return event::WorldObjectMessage{message.opcode, std::move(message.body)};
  };
  if (opcode == op::PlayerTeleport) {
    return deliver();
  }
  if (message.body.size() < 4) {
    return dropped(SessionError::Kind::ShortBuffer, opcode, message.queue);
  }
  const ObjectId object{first_word(message.body)};
  if (opcode == op::CreatePlayer) {
    if (player_created) {
      return dropped(SessionError::Kind::PlayerAlreadyCreated, op::CreatePlayer, message.queue);
    }
    return event::PlayerCreated{object};
  }
  if (opcode == op::CreateObject || opcode == op::UpdateObject) {
    protocol::Reader reader(message.body, protocol::kBareHeaderLen);
    // The object id comes first; the description follows it.
    if (!reader.u32()) {
      return dropped(SessionError::Kind::ShortBuffer, opcode, message.queue);
    }
    auto objdesc = protocol::ObjDesc::read(reader);
    if (!objdesc) {
      return dropped(SessionError::Kind::ShortBuffer, opcode, message.queue);
    }
    auto physics = protocol::PhysicsDesc::read(reader);
    if (!physics) {
      return dropped(SessionError::Kind::ShortBuffer, opcode, message.queue);
    }
    if (physics->parent && physics->parent->first.value != 0 &&
        !table.contains(physics->parent->first)) {
      parked.park(physics->parent->first, blob_of(message));
      return std::nullopt;
    }
    if (opcode == op::CreateObject) {
      const std::optional<std::uint16_t> held = table.get(object);
      if (held && instance_older(physics->timestamps.instance, *held)) {
        return std::nullopt;
      }
    }
    return deliver();
  }
  const std::optional<std::uint16_t> stamp = instance_stamp(opcode, message.body);
  if (!stamp) {
    if (table.contains(object)) {
      return deliver();
    }
    parked.park(object, blob_of(message));
    return std::nullopt;
  }
  switch (instance_gate(table, object, *stamp)) {
    case Gate::Stale:
      return std::nullopt;
    case Gate::Park:
      parked.park(object, blob_of(message));
      return std::nullopt;
    case Gate::Deliver:
      break;
  }
  if (opcode == op::ParentEvent) {
    const std::optional<ObjectId> parent = parent_event_item(message.body);
    if (parent && !table.contains(*parent)) {
      parked.park(*parent, blob_of(message));
      return std::nullopt;
    }
  }
  return deliver();
}

}  // namespace world_objects
}  // namespace ostrel::client_net

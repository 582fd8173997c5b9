#include <ostrel/client-net/phases.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/physics_description.hpp>

namespace ostrel::client_net {

namespace {

void flush(SessionCore& session, SessionRuntime& runtime) {
  std::vector<SessionEvent> events = session.take_events();
  if (!events.empty()) {
    runtime.apply(std::move(events));
  }
}

}  // namespace

void settle_objects(SessionCore& session, SessionRuntime& runtime) {
  flush(session, runtime);
  // Each round can create more objects (a child parked under its parent), so go on until
  // a round brings nothing new. Every round consumes what the runtime reported, so it ends.
  while (true) {
    std::vector<ObjectId> retired = runtime.take_retired();
    std::vector<CreatedObject> created = runtime.take_created();
    if (retired.empty() && created.empty()) {
      return;
    }
    for (ObjectId object : retired) {
      session.object_deleted(object);
    }
    for (const CreatedObject& object : created) {
      if (object.weenie) {
        session.known_objects.insert(object.id);
      }
      if (!object.physics) {
        continue;
      }
      session.known_objects.insert(object.id);
      session.instances.set(object.id, object.instance);
      while (std::optional<Bytes> blob =
                 session.ui_ordering.next_ready(object.id, session.ui_time)) {
        session.deliver_ui_blob(*blob);
        flush(session, runtime);
      }
      for (const Bytes& blob : session.parked.release(object.id)) {
        session.deliver_world_object_blob(blob);
        flush(session, runtime);
      }
    }
  }
}

void run_network_phase(SessionCore& session, SessionRuntime& runtime, double now) {
  session.receive(now);
  session.tick(now);
  flush(session, runtime);
}

void run_ui_phase(SessionCore& session, SessionRuntime& runtime, double now) {
  while (session.process_next_ui(now)) {
    settle_objects(session, runtime);
  }
}

void run_login_events_phase(SessionCore& session, SessionRuntime& runtime) {
  while (session.process_next_logon()) {
    settle_objects(session, runtime);
  }
}

void run_asset_cache_phase(SessionCore& session, SessionRuntime& runtime) {
  while (session.process_next_cache()) {
    settle_objects(session, runtime);
  }
}

void run_world_phase(SessionCore& session, SessionRuntime& runtime, double now) {
  while (session.process_next_world_object(now)) {
    settle_objects(session, runtime);
  }
  session.parked.destroy_expired(now);
  for (ObjectId object : session.parked.take_force_objdesc_asks(now)) {
    session.send_bare(protocol::ObjectSendForceObjdesc{object});
  }
  flush(session, runtime);
}

// --- RecordingRuntime --------------------------------------------------------------------

namespace {

// The object and instance stamp of a delivered creation: its id, then the visual and
// physics descriptions, as the world-object dispatch reads them.
std::optional<CreatedObject> creation_of(const event::WorldObjectMessage& message) {
  protocol::Reader reader(message.body, protocol::kBareHeaderLen);
  auto id = reader.u32();
  if (!id || !protocol::ObjDesc::read(reader)) {
    return std::nullopt;
  }
  auto physics = protocol::PhysicsDesc::read(reader);
  if (!physics) {
    return std::nullopt;
  }
  return CreatedObject{ObjectId{*id}, physics->timestamps.instance, true, true};
}

}  // namespace

void RecordingRuntime::apply(std::vector<SessionEvent> events) {
  ++batches;
  for (SessionEvent& e : events) {
    if (const auto* message = std::get_if<event::WorldObjectMessage>(&e)) {
      if (message->opcode == protocol::ItemCreateObject::OPCODE) {
        if (auto created = creation_of(*message)) {
          alive[created->id] = created->instance;
          created_.push_back(*created);
        }
      } else if (message->opcode == protocol::ItemDeleteObject::OPCODE &&
                 message->body.size() >= 4) {
        const ObjectId id{primitives::le::u32(message->body, 0)};
        if (alive.erase(id) > 0) {
          retired_.push_back(id);
        }
      }
    } else if (std::holds_alternative<event::OrderingReset>(e)) {
      alive.clear();
    }
    applied.push_back(std::move(e));
  }
}

std::vector<CreatedObject> RecordingRuntime::take_created() {
  std::vector<CreatedObject> out;
  out.swap(created_);
  return out;
}

std::vector<ObjectId> RecordingRuntime::take_retired() {
  std::vector<ObjectId> out;
  out.swap(retired_);
  return out;
}

}  // namespace ostrel::client_net

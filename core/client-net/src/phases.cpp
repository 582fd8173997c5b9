#include <ostrel/client-net/phases.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/physics_description.hpp>

#include <iterator>
#include <variant>

namespace ostrel::client_net {

namespace {

void flush(SessionCore& session, SessionRuntime& runtime) {
  std::vector<SessionEvent> events = session.take_events();
  if (!events.empty()) {
    runtime.apply(std::move(events));
  }
}

// An object whose waiting messages go back in: first its UI window, then the object
// messages parked for it.
struct Settling {
  explicit Settling(const CreatedObject& created) : object(created) {}

  CreatedObject object;
  bool registered = false;
  bool ui_drained = false;
  std::vector<Bytes> parked;  // taken once the UI window is drained
  std::size_t next_parked = 0;
};

// Events still to be applied, one at a time, in production order.
struct Batch {
  std::vector<SessionEvent> events;
  std::size_t next = 0;
};

using Work = std::variant<Batch, Settling>;

}  // namespace

void settle_objects(SessionCore& session, SessionRuntime& runtime) {
  settle_objects(session, runtime, {});
}

void settle_objects(SessionCore& session, SessionRuntime& runtime,
                    std::vector<SessionEvent> first) {
  // The work list is a stack: each event is applied alone, and what it creates settles
  // before the next event of its batch; what a released message creates settles before the
  // rest of what released it, as if each release were handled at once. Every step consumes
  // one event, one released message or one reported object, so it ends.
  std::vector<Work> work;
  auto push_events = [&](std::vector<SessionEvent> events) {
    if (!events.empty()) {
      work.emplace_back(Batch{std::move(events), 0});
    }
  };
  {
    std::vector<SessionEvent> produced = session.take_events();
    first.insert(first.end(), std::make_move_iterator(produced.begin()),
                 std::make_move_iterator(produced.end()));
    push_events(std::move(first));
  }
  auto take_reports = [&] {
    for (ObjectId object : runtime.take_retired()) {
      session.object_deleted(object);
    }
    std::vector<CreatedObject> created = runtime.take_created();
    // The first created on top: objects settle in creation order.
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
      work.emplace_back(Settling(*it));
    }
  };
  while (!work.empty()) {
    if (auto* batch = std::get_if<Batch>(&work.back())) {
      if (batch->next == batch->events.size()) {
        work.pop_back();
        continue;
      }
      std::vector<SessionEvent> one;
      one.push_back(std::move(batch->events[batch->next++]));
      runtime.apply(std::move(one));
      take_reports();
      continue;
    }
    Settling& top = std::get<Settling>(work.back());
    if (!top.registered) {
      top.registered = true;
      if (!session.object_created(top.object)) {
        work.pop_back();
        continue;
      }
    }
    if (!top.ui_drained) {
      if (std::optional<Bytes> blob = session.next_ui_for(top.object.id)) {
        session.deliver_ui_blob(*blob);
        push_events(session.take_events());
        continue;
      }
      top.ui_drained = true;
      top.parked = session.release_parked(top.object.id);
    }
    if (top.next_parked < top.parked.size()) {
      const Bytes blob = std::move(top.parked[top.next_parked++]);
      session.deliver_world_object_blob(blob);
      push_events(session.take_events());
      continue;
    }
    work.pop_back();
  }
}

void run_network_phase(SessionCore& session, SessionRuntime& runtime, ServerTime now) {
  session.receive(now);
  session.tick(now);
  flush(session, runtime);
}

void run_ui_phase(SessionCore& session, SessionRuntime& runtime, ServerTime now) {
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

void run_world_phase(SessionCore& session, SessionRuntime& runtime, ServerTime now) {
  while (session.process_next_world_object(now)) {
    settle_objects(session, runtime);
  }
  session.expire_parked(now);
  for (ObjectId object : session.take_force_objdesc_asks(now)) {
    session.send_bare(protocol::ObjectSendForceObjdesc{object});
  }
  flush(session, runtime);
}

std::optional<CreatedObject> creation_of(const event::WorldObjectMessage& message) {
  if (message.opcode != protocol::ItemCreateObject::OPCODE) {
    return std::nullopt;
  }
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

// --- RecordingRuntime --------------------------------------------------------------------

void RecordingRuntime::apply(std::vector<SessionEvent> events) {
  ++batches;
  for (SessionEvent& e : events) {
    if (const auto* message = std::get_if<event::WorldObjectMessage>(&e)) {
      if (auto created = creation_of(*message)) {
        alive[created->id] = created->instance;
        created_.push_back(*created);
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

#pragma once

// One frame of the session, phase by phase, over the runtime's side of the contract.
// Each process call handles one message; its events are applied at once, and then the
// objects the runtime created meanwhile release what waited for them.

#include <ostrel/client-net/runtime.hpp>
#include <ostrel/client-net/session.hpp>

#include <vector>

namespace ostrel::client_net {

// The session's part of the network phase: the transport's messages into the queues,
// then the login flow's clock. Events are applied at once.
void run_network_phase(SessionCore& session, SessionRuntime& runtime, ServerTime now);

// The one settle path: applies whatever the session produced, one event at a time, and
// after each event settles the objects the runtime reports retired and created, before the
// next event. A created object is registered with the session, drains its UI window and has
// its parked messages fed back in parking order, each message's events applied before the
// next; objects those events create settle before the rest of what released them. A loop
// over a work list, never a recursion, so a long chain of parked children cannot exhaust
// the stack.
void settle_objects(SessionCore& session, SessionRuntime& runtime);
// The same with events the runtime kept back going first, ahead of what the session
// produced since.
void settle_objects(SessionCore& session, SessionRuntime& runtime, std::vector<SessionEvent> first);

void run_ui_phase(SessionCore& session, SessionRuntime& runtime, ServerTime now);
void run_login_events_phase(SessionCore& session, SessionRuntime& runtime);
void run_asset_cache_phase(SessionCore& session, SessionRuntime& runtime);
// Object messages, then parked-message expiry and the description asks for objects that
// still have messages waiting.
void run_world_phase(SessionCore& session, SessionRuntime& runtime, ServerTime now);

}  // namespace ostrel::client_net

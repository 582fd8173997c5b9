#pragma once

// The runtime's side of the session contract. The session hands events out and relies on
// the runtime to tell it which objects now exist (so that UI events and parked object
// messages waiting for them are released) and which were retired. The runtime implements
// SessionRuntime; the phase helpers (phases.hpp) drive the session over it in the order
// the game needs. RecordingRuntime is the headless implementation the tests and tools use.

#include <ostrel/client-net/events.hpp>
#include <ostrel/client-net/session.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ostrel::client_net {

class SessionRuntime {
 public:
  virtual ~SessionRuntime() = default;

  // Applies events in production order: the settle path hands them over one at a time.
  virtual void apply(std::vector<SessionEvent> events) = 0;
  // The objects created since the last call, in creation order.
  virtual std::vector<CreatedObject> take_created() = 0;
  // The objects retired since the last call.
  virtual std::vector<ObjectId> take_retired() = 0;
};

// The object and instance stamp of an object creation (Item_CreateObject): its id, then the
// visual and physics descriptions, as the world-object dispatch reads them; none for any
// other message or one that does not read.
std::optional<CreatedObject> creation_of(const event::WorldObjectMessage& message);

// Keeps every event it is given and runs a minimal object stream: a delivered object
// creation creates the object (weenie and physics, with the creation's instance stamp),
// a delivered deletion retires it.
class RecordingRuntime final : public SessionRuntime {
 public:
  void apply(std::vector<SessionEvent> events) override;
  std::vector<CreatedObject> take_created() override;
  std::vector<ObjectId> take_retired() override;

  std::vector<SessionEvent> applied;
  // How many apply calls there were: one per event the settle path applied, and one per
  // batch the network and world phases handed over whole.
  std::size_t batches = 0;
  // The objects alive in this runtime, with their instance stamps.
  std::unordered_map<ObjectId, std::uint16_t> alive;

 private:
  std::vector<CreatedObject> created_;
  std::vector<ObjectId> retired_;
};

}  // namespace ostrel::client_net

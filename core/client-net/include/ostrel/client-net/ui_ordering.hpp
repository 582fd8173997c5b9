#pragma once

// Restoring the server's order of game events on the UI queue. Each 0xF7B0 event carries
// the object it belongs to and that object's running stamp; one window of stamps orders
// the events for object 0 and one window per object orders the rest. Events for an object
// that does not exist yet wait in its window until the runtime creates it.
//
// What waits is bounded: a server that sends events for objects it never creates, or
// leaves a stamp out for good, would otherwise grow the windows without limit. Past the
// bounds the entry that arrived first is pushed out and reported.

#include <ostrel/client-net/events.hpp>
#include <ostrel/client-net/flat_queue.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ostrel::client_net {

using primitives::IncomingMessage;

// A window gives up on a missing stamp once it holds this many entries ...
inline constexpr std::size_t kGapSkipEntries = 20;
// ... and has waited longer than this many seconds.
inline constexpr double kGapSkipSeconds = 300.0;

struct UiHoldLimits {
  std::size_t per_window = 256;
  std::size_t total = 4096;
};

struct HeldEntry {
  std::optional<Bytes> blob;  // absent: a placeholder that only advances the stamp
  std::uint32_t stamp = 0;
  std::uint64_t arrival = 0;  // order of holding, across all windows

  bool operator==(const HeldEntry&) const = default;
};

struct StampWindow {
  enum class Outcome : std::uint8_t { Ready, Pending, Stale };
  struct Added {
    Outcome outcome = Outcome::Pending;
    std::optional<Bytes> blob;  // with Ready
  };

  std::optional<ServerTime> waiting_since;
  FlatQueue<HeldEntry> pending;  // sorted by stamp in wrapping order
  std::uint32_t last = 0;
  bool started = false;
  // Whether `pending` is known to lie within a quarter of the stamp ring in order, where the
  // wrapping comparison is a plain order and a stamp's place can be found by halving. A
  // stream that scatters stamps over the ring clears it until the window is empty again;
  // removing entries never breaks it.
  bool compact = true;

  Added add_inner(std::uint32_t stamp, std::optional<Bytes> blob, ServerTime now,
                  std::uint64_t arrival = 0);
  void insert_sorted(std::uint32_t stamp, std::optional<Bytes> blob, std::uint64_t arrival = 0);

  // Whether a stamp is the next one in order (equal to last, or last + 1 wrapping).
  bool in_order(std::uint32_t stamp) const { return stamp == last || stamp == last + 1; }
};

struct UiDispatch {
  std::vector<Bytes> ready;  // each an opcode and its body, wrapper removed
  std::vector<SessionEvent> events;
  std::optional<ObjectId> hint;
};

// Removes the 12-byte 0xF7B0 wrapper when there is a whole one; copies anything else.
Bytes strip(protocol::ByteView blob);

// Every held entry by its arrival, oldest first, naming its window. Arrivals only grow, so a
// new entry goes on the end; a removed one leaves a gap that the front skips and that is
// given back once gaps outnumber the entries.
class ArrivalIndex {
 public:
  struct Slot {
    std::uint64_t arrival = 0;
    ObjectId object;
    // The window, which lives in a map node and so stays put; none for the global window,
    // and a removed entry has neither.
    StampWindow* window = nullptr;
    bool held = false;
  };

  bool empty() const { return held_ == 0; }
  // `arrival` is later than every arrival added before.
  void push_back(std::uint64_t arrival, ObjectId object, StampWindow* window);
  void erase(std::uint64_t arrival);
  // The oldest held entry; the index is not empty.
  const Slot& oldest() const { return slots_[head_]; }
  // The oldest held entry of `window` (none: the global one) when it is among the `limit`
  // oldest held entries, else none.
  const Slot* oldest_of(const StampWindow* window, std::size_t limit) const;
  void clear();

 private:
  void settle();

  std::vector<Slot> slots_;
  std::size_t head_ = 0;  // the first slot still held, or the end
  std::size_t held_ = 0;
};

class UiOrdering {
 public:
  using Exists = std::function<bool(ObjectId)>;

  UiOrdering() = default;
  explicit UiOrdering(UiHoldLimits limits) : limits_(limits) {}
  // The index points into the windows, which a copy would not carry over.
  UiOrdering(const UiOrdering&) = delete;
  UiOrdering& operator=(const UiOrdering&) = delete;
  UiOrdering(UiOrdering&&) = default;
  UiOrdering& operator=(UiOrdering&&) = default;

  void reset();
  void forget_object(ObjectId object);
  UiDispatch route_one(const IncomingMessage& message, const Exists& exists, ServerTime now);
  // The next in-order blob of the window (0: the global window), wrapper removed.
  std::optional<Bytes> next_ready(ObjectId object, ServerTime now);

  const StampWindow& global() const { return global_; }
  const std::map<ObjectId, StampWindow>& windows() const { return windows_; }
  std::size_t held_total() const { return held_total_; }
  const UiHoldLimits& limits() const { return limits_; }

 private:
  StampWindow& window_for(ObjectId object);
  // Pushes out entries beyond the bounds, oldest arrival first, into `events`.
  void enforce_limits(ObjectId object, StampWindow& window, std::vector<SessionEvent>& events);
  void evict(ObjectId object, StampWindow& window, FlatQueue<HeldEntry>::iterator entry,
             std::vector<SessionEvent>& events);
  // The window's entry that arrived first; the window is not empty.
  FlatQueue<HeldEntry>::iterator oldest_held(ObjectId object, StampWindow& window);
  void index_held(std::uint64_t arrival, ObjectId object, StampWindow& window);
  void drop_emptied();

  StampWindow global_;
  std::map<ObjectId, StampWindow> windows_;
  // Every held entry by its arrival, so that the oldest is found without walking the windows.
  ArrivalIndex held_by_arrival_;
  // Windows that eviction left empty and untouched, oldest first; see drop_emptied.
  std::deque<ObjectId> emptied_;
  UiHoldLimits limits_;
  std::size_t held_total_ = 0;
  std::uint64_t next_arrival_ = 1;
};

}  // namespace ostrel::client_net

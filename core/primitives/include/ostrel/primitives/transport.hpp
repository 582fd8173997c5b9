#pragma once

// The protocol's message queues and the interface a network link offers to the client
// session. The session is written for one transport type at a time, so `Transport` is a
// concept rather than a virtual base: poll the next received message, send bytes on a queue.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::primitives {

// The variant order is the index the master opcode table stores (0 to 5 for the named
// queues); do not reorder.
enum class QueueKind : std::uint8_t {
  Control,
  Weenie,
  Logon,
  ClientCache,
  UiQueue,
  WorldObjects,
  Other,
};

// A message queue: one of the six named queues, or `Other` carrying the 8-bit queue id it
// arrived on. Named queues always carry id 0 so that equality and hashing stay by value.
class NetQueue {
 public:
  static const NetQueue Control;
  static const NetQueue Weenie;
  static const NetQueue Logon;
  static const NetQueue ClientCache;
  static const NetQueue UiQueue;
  static const NetQueue WorldObjects;

  constexpr NetQueue() = default;

  // The queue `Other` with the given wire id, whatever the id (even one that names a queue:
  // from_wire is the mapping that recognises those).
  static constexpr NetQueue other(std::uint8_t id) { return NetQueue(QueueKind::Other, id); }

  // A named queue; `QueueKind::Other` gives Other(0).
  static constexpr NetQueue named(QueueKind kind) { return NetQueue(kind, 0); }

  // The queue of a received fragment's 16-bit queue id: 2, 3, 4, 5, 9 and 10 are the named
  // queues, 1, 6, 7, 8 and 11 are Other with that id, anything else is Other(0).
  static constexpr NetQueue from_wire(std::uint16_t id) {
    switch (id) {
      case 2:
        return named(QueueKind::Control);
      case 3:
        return named(QueueKind::Weenie);
      case 4:
        return named(QueueKind::Logon);
      case 5:
        return named(QueueKind::ClientCache);
      case 9:
        return named(QueueKind::UiQueue);
      case 10:
        return named(QueueKind::WorldObjects);
      case 1:
      case 6:
      case 7:
      case 8:
      case 11:
        return other(static_cast<std::uint8_t>(id));
      default:
        return other(0);
    }
  }

  // The queue whose index the master opcode table stores; none above 5.
  static constexpr std::optional<NetQueue> from_index(std::uint8_t index) {
    if (index > 5) {
      return std::nullopt;
    }
    return named(static_cast<QueueKind>(index));
  }

  constexpr QueueKind kind() const { return kind_; }
  // The id that `Other` carries; 0 for the named queues.
  constexpr std::uint8_t other_id() const { return other_id_; }
  // The variant index: 0 to 5 for the named queues, 6 for Other.
  constexpr std::uint8_t index() const { return static_cast<std::uint8_t>(kind_); }

  // The id to send on: the named queues' fixed ids, or the id `Other` carries. An `Other`
  // id outside 1 to 11 cannot be sent, which gives none.
  constexpr std::optional<std::uint16_t> wire_id() const {
    switch (kind_) {
      case QueueKind::Control:
        return 2;
      case QueueKind::Weenie:
        return 3;
      case QueueKind::Logon:
        return 4;
      case QueueKind::ClientCache:
        return 5;
      case QueueKind::UiQueue:
        return 9;
      case QueueKind::WorldObjects:
        return 10;
      case QueueKind::Other:
        break;
    }
    if (other_id_ < 1 || other_id_ > 11) {
      return std::nullopt;
    }
    return other_id_;
  }

  friend constexpr bool operator==(const NetQueue&, const NetQueue&) = default;

 private:
  constexpr NetQueue(QueueKind kind, std::uint8_t id) : kind_(kind), other_id_(id) {}

  QueueKind kind_ = QueueKind::Control;
  std::uint8_t other_id_ = 0;
};

inline constexpr NetQueue NetQueue::Control = NetQueue::named(QueueKind::Control);
inline constexpr NetQueue NetQueue::Weenie = NetQueue::named(QueueKind::Weenie);
inline constexpr NetQueue NetQueue::Logon = NetQueue::named(QueueKind::Logon);
inline constexpr NetQueue NetQueue::ClientCache = NetQueue::named(QueueKind::ClientCache);
inline constexpr NetQueue NetQueue::UiQueue = NetQueue::named(QueueKind::UiQueue);
inline constexpr NetQueue NetQueue::WorldObjects = NetQueue::named(QueueKind::WorldObjects);

// Diagnostic form: the variant name ("ClientCache"), or Other(7).
void write_form(std::string& out, QueueKind kind);
void write_form(std::string& out, NetQueue queue);

// One message as a link delivers it to the session. A message shorter than its 4-byte
// opcode is never delivered.
struct IncomingMessage {
  std::vector<std::uint8_t> body;  // the bytes after the opcode
  std::uint64_t stamp = 0;         // the packet layer's stamp on the blob; 0 from the 1999 link
  std::uint32_t opcode = 0;        // the first 4 bytes, little-endian
  NetQueue queue;
  std::uint16_t fragment_word = 0;  // copied from the fragment header; 0 from the 1999 link

  friend bool operator==(const IncomingMessage&, const IncomingMessage&) = default;
};

void write_form(std::string& out, const IncomingMessage& message);

// Whether sent bytes are a game action (the 0xF7B1 wrapper) or a bare message.
enum class SendAs : std::uint8_t { Message, GameAction };

void write_form(std::string& out, SendAs kind);

// What a link offers the session.
//   poll(): the next message received and not yet handed out (one queue's messages in the
//           order the link completed them), none when nothing waits; never blocks.
//   send(queue, kind, bytes): queues the bytes (opcode first) for sending on that queue;
//           failure is silent (the packet link drops a message on an unsendable Other
//           queue or without an open connection).
template <class T>
concept Transport =
    requires(T& link, NetQueue queue, SendAs kind, std::span<const std::uint8_t> bytes) {
      { link.poll() } -> std::same_as<std::optional<IncomingMessage>>;
      link.send(queue, kind, bytes);
    };

// A transport in memory for tests and headless runs: messages pushed with `deliver` come
// out of `poll` in order; everything sent is kept in `sent`.
class MemoryTransport {
 public:
  struct Sent {
    NetQueue queue;
    SendAs kind = SendAs::Message;
    std::vector<std::uint8_t> bytes;

    friend bool operator==(const Sent&, const Sent&) = default;
  };

  void deliver(IncomingMessage message) { incoming_.push_back(std::move(message)); }

  std::optional<IncomingMessage> poll() {
    if (incoming_.empty()) {
      return std::nullopt;
    }
    IncomingMessage next = std::move(incoming_.front());
    incoming_.pop_front();
    return next;
  }

  void send(NetQueue queue, SendAs kind, std::span<const std::uint8_t> bytes) {
    sent.push_back(Sent{queue, kind, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  }

  std::size_t waiting() const { return incoming_.size(); }

  std::vector<Sent> sent;

 private:
  std::deque<IncomingMessage> incoming_;
};

static_assert(Transport<MemoryTransport>);

}  // namespace ostrel::primitives

template <>
struct std::hash<ostrel::primitives::NetQueue> {
  std::size_t operator()(ostrel::primitives::NetQueue queue) const noexcept {
    return std::hash<unsigned>{}((unsigned{queue.index()} << 8) | queue.other_id());
  }
};

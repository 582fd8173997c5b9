#pragma once

// Pieces shared by the session tests: a transport in memory that can refuse what it is
// given, hand-laid message bytes, and small ways to look at the events.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <ostrel/client-net/session.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/object_description.hpp>
#include <ostrel/protocol/physics_description.hpp>

namespace ostrel::client_net {

// Puts a session straight into states that would otherwise take a whole login.
struct SessionTestAccess {
  static std::uint32_t& action_sequence(SessionCore& s) { return s.action_sequence_; }
  static Flow& flow(SessionCore& s) { return s.flow_; }
  static std::optional<ObjectId>& player_created(SessionCore& s) { return s.player_created_; }
  static std::optional<ObjectId>& ui_ready_hint(SessionCore& s) { return s.ui_ready_hint_; }
  static std::uint8_t& ddd_phase(SessionCore& s) { return s.ddd_phase_; }
  static bool& creating_character(SessionCore& s) { return s.creating_character_; }
  static std::optional<std::uint32_t>& pending_restore(SessionCore& s) {
    return s.pending_restore_;
  }
  static protocol::LoginCharacterSet& character_set(SessionCore& s) { return s.character_set_; }
};

}  // namespace ostrel::client_net

namespace ostrel::client_net::testing {

using primitives::IncomingMessage;
using primitives::NetQueue;
using primitives::SendAs;
using protocol::Bytes;

// A link in memory whose send answers whether it took the bytes, like the packet link.
struct FakeTransport {
  struct Sent {
    NetQueue queue;
    SendAs kind = SendAs::Message;
    Bytes bytes;
  };

  std::optional<IncomingMessage> poll() {
    if (incoming.empty()) {
      return std::nullopt;
    }
    IncomingMessage next = std::move(incoming.front());
    incoming.pop_front();
    return next;
  }

  bool send(NetQueue queue, SendAs kind, std::span<const std::uint8_t> bytes) {
    if (refuse) {
      ++refused;
      return false;
    }
    sent.push_back(Sent{queue, kind, Bytes(bytes.begin(), bytes.end())});
    return true;
  }

  std::deque<IncomingMessage> incoming;
  std::vector<Sent> sent;
  bool refuse = false;
  std::size_t refused = 0;
};

using TestSession = Session<FakeTransport>;
using Access = SessionTestAccess;

// Hands a message to the session the way the link does: through the transport and
// receive, which keeps the receive time as it was.
inline void feed(TestSession& session, IncomingMessage message) {
  session.transport().incoming.push_back(std::move(message));
  session.receive(session.received_at());
}

inline void le16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void le32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

inline Bytes words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (auto v : values) {
    le32(out, v);
  }
  return out;
}

inline std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

inline IncomingMessage incoming(std::uint32_t opcode, Bytes body, NetQueue queue) {
  IncomingMessage m;
  m.opcode = opcode;
  m.body = std::move(body);
  m.queue = queue;
  return m;
}

// A whole message (opcode first) as it arrives on a queue.
inline IncomingMessage from_blob(const Bytes& blob, NetQueue queue) {
  return incoming(u32_at(blob, 0), Bytes(blob.begin() + 4, blob.end()), queue);
}

// A record's bare form as the server would send it.
template <protocol::Message T>
Bytes blob_of_record(const T& record) {
  auto blob = protocol::write_blob(record);
  EXPECT_TRUE(blob) << (blob ? "" : blob.error().message());
  return blob ? *blob : Bytes{};
}

// A game event: 0xF7B0, object, stamp, event type, payload.
inline Bytes game_event(std::uint32_t object, std::uint32_t stamp, std::uint32_t type,
                        Bytes payload = {}) {
  Bytes out = words({0xF7B0, object, stamp, type});
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The body of an object creation as far as the dispatch reads it: the id, an empty visual
// description and a physics description with the instance stamp and an optional parent.
inline Bytes creation_body(std::uint32_t object, std::uint16_t instance,
                           std::optional<std::uint32_t> parent = std::nullopt) {
  protocol::Writer writer(4);
  writer.u32(object);
  EXPECT_TRUE(protocol::write_record(writer, protocol::ObjDesc{}));
  protocol::PhysicsDesc physics;
  if (parent) {
    physics.bitfield = protocol::physics_bits::kParent;
    physics.parent = std::make_pair(ObjectId{*parent}, 1u);
  }
  physics.timestamps.instance = instance;
  EXPECT_TRUE(protocol::write_record(writer, physics));
  // The public description would follow; the dispatch never reads that far.
  writer.u32(0);
  return std::move(writer).finish();
}

template <class T>
std::vector<T> events_of(const std::vector<SessionEvent>& events) {
  std::vector<T> out;
  for (const auto& e : events) {
    if (const T* found = std::get_if<T>(&e)) {
      out.push_back(*found);
    }
  }
  return out;
}

// The variant names of the events, in order, for comparing sequences at a glance.
inline std::vector<std::string> kinds(const std::vector<SessionEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    std::string text = primitives::to_form(e);
    const auto cut = text.find_first_of(" ({");
    out.push_back(cut == std::string::npos ? text : text.substr(0, cut));
  }
  return out;
}

inline SessionEvent state_event(SessionState::Kind kind) {
  return event::StateChanged{SessionState::of(kind)};
}

}  // namespace ostrel::client_net::testing

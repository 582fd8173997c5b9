#pragma once

// Small message records written for the tests of the generic routines. They follow the
// same contract as the catalogue's records: OPCODE, read, write, a record text form.

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <string>

namespace ostrel::protocol::samples {

// An action without fields (its type is that of the ping request).
struct Ping {
  static constexpr std::uint32_t OPCODE = 0x01E9;

  static Result<Ping> read(Reader&) { return Ping{}; }
  void write(Writer&) const {}

  bool operator==(const Ping&) const = default;
};

inline void write_form(std::string& out, const Ping&) {
  primitives::RecordForm(out, "Ping").end();
}

// Plain numbers only, so its write cannot fail and returns nothing.
struct TrainSkill {
  static constexpr std::uint32_t OPCODE = 0x0046;
  std::uint32_t skill = 0;
  std::uint32_t credits = 0;

  static Result<TrainSkill> read(Reader& reader) {
    auto skill = reader.u32();
    if (!skill) {
      return std::unexpected(skill.error());
    }
    auto credits = reader.u32();
    if (!credits) {
      return std::unexpected(credits.error());
    }
    return TrainSkill{*skill, *credits};
  }
  void write(Writer& writer) const {
    writer.u32(skill);
    writer.u32(credits);
  }

  bool operator==(const TrainSkill&) const = default;
};

inline void write_form(std::string& out, const TrainSkill& record) {
  primitives::RecordForm(out, "TrainSkill")
      .field("skill", record.skill)
      .field("credits", record.credits)
      .end();
}

// A text first: its padding depends on the offset the body starts at. The write fails
// for a character without a Windows-1252 byte.
struct Talk {
  static constexpr std::uint32_t OPCODE = 0x0015;
  std::string message;

  static Result<Talk> read(Reader& reader) {
    auto message = reader.pstring();
    if (!message) {
      return std::unexpected(message.error());
    }
    return Talk{std::move(*message)};
  }
  Result<void> write(Writer& writer) const { return writer.pstring(message); }

  bool operator==(const Talk&) const = default;
};

inline void write_form(std::string& out, const Talk& record) {
  primitives::write_wrapped(out, "Talk", record.message);
}

// Six bytes: a world-object body that senders pad to a multiple of four.
struct DeleteObject {
  static constexpr std::uint32_t OPCODE = 0xF747;
  std::uint32_t object = 0;
  std::uint16_t instance = 0;

  static Result<DeleteObject> read(Reader& reader) {
    auto object = reader.u32();
    if (!object) {
      return std::unexpected(object.error());
    }
    auto instance = reader.u16();
    if (!instance) {
      return std::unexpected(instance.error());
    }
    return DeleteObject{*object, *instance};
  }
  void write(Writer& writer) const {
    writer.u32(object);
    writer.u16(instance);
  }

  bool operator==(const DeleteObject&) const = default;
};

inline void write_form(std::string& out, const DeleteObject& record) {
  primitives::RecordForm(out, "DeleteObject")
      .field("object", record.object)
      .field("instance", record.instance)
      .end();
}

// The client's extension handshake code, which has no row in the opcode table.
struct Extensions {
  static constexpr std::uint32_t OPCODE = 0xF7F8;
  std::uint32_t flags = 0;

  static Result<Extensions> read(Reader& reader) {
    auto flags = reader.u32();
    if (!flags) {
      return std::unexpected(flags.error());
    }
    return Extensions{*flags};
  }
  void write(Writer& writer) const { writer.u32(flags); }

  bool operator==(const Extensions&) const = default;
};

inline void write_form(std::string& out, const Extensions& record) {
  primitives::write_wrapped(out, "Extensions", record.flags);
}

// A chat-room message: a count and a text, the text then aligned.
struct RoomMessage {
  static constexpr std::uint32_t OPCODE = 0xF7DE;
  std::uint16_t room = 0;
  std::string text;

  static Result<RoomMessage> read(Reader& reader) {
    auto room = reader.u16();
    if (!room) {
      return std::unexpected(room.error());
    }
    auto text = reader.pstring();
    if (!text) {
      return std::unexpected(text.error());
    }
    return RoomMessage{*room, std::move(*text)};
  }
  Result<void> write(Writer& writer) const {
    writer.u16(room);
    return writer.pstring(text);
  }

  bool operator==(const RoomMessage&) const = default;
};

inline void write_form(std::string& out, const RoomMessage& record) {
  primitives::RecordForm(out, "RoomMessage")
      .field("room", record.room)
      .field("text", record.text)
      .end();
}

}  // namespace ostrel::protocol::samples

#pragma once

// Motion states and the movement body: the raw state the client reports for the player, the
// interpreted state and move-to orders the server sends for every object, the parameters of
// a move-to or turn, the movement stamps, and the body and buffer that wrap them inside the
// movement messages. Nothing here interprets a motion: the records carry numbers, and absent
// fields stay absent (the defaults they stand for are the k*Default constants below).

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

// What an absent field of a motion state stands for.
inline constexpr std::uint32_t kDefaultHoldKey = 1;
inline constexpr std::uint32_t kDefaultStyle = 0x8000003D;
inline constexpr std::uint32_t kDefaultForwardCommand = 0x41000003;
inline constexpr float kDefaultSpeed = 1.0F;
// What a move-to carrying the turn form of its parameters takes for the missing values.
inline constexpr float kDefaultDistanceToObject = 0.6F;
inline constexpr float kDefaultFailDistance = std::numeric_limits<float>::max();
inline constexpr float kDefaultWalkRunThreshold = 15.0F;

// One queued action of a motion state, 8 bytes.
struct MotionAction {
  std::uint16_t command_index = 0;
  // Bits 0 to 14 the stamp, bit 15 set for an autonomous action.
  std::uint16_t stamp_and_autonomy = 0;
  float speed = 0;

  static Result<MotionAction> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const MotionAction&) const = default;
};

// The motion the player's input asks for. On the wire a flags word (bits 0 to 10 the
// present fields, bits 11 to 15 the action count), the fields in bit order, the actions.
struct RawMotionState {
  std::optional<std::uint32_t> current_holdkey;
  std::optional<std::uint32_t> current_style;
  std::optional<std::uint32_t> forward_command;
  std::optional<std::uint32_t> forward_holdkey;
  std::optional<float> forward_speed;
  std::optional<std::uint32_t> sidestep_command;
  std::optional<std::uint32_t> sidestep_holdkey;
  std::optional<float> sidestep_speed;
  std::optional<std::uint32_t> turn_command;
  std::optional<std::uint32_t> turn_holdkey;
  std::optional<float> turn_speed;
  std::vector<MotionAction> actions;

  static Result<RawMotionState> read(Reader& reader);
  // The flags word is built from the present fields; the count has five bits, so 32
  // actions or more are refused before anything is written.
  Result<void> write(Writer& writer) const;

  bool operator==(const RawMotionState&) const = default;
};

// The motion the server settled on for an object. Wire order is not bit order: the style
// and the three 16-bit commands, then the three speeds, the actions, then align4.
struct InterpretedMotionState {
  std::optional<std::uint16_t> current_style;     // bit 0x1
  std::optional<std::uint16_t> forward_command;   // bit 0x2
  std::optional<float> forward_speed;             // bit 0x4
  std::optional<std::uint16_t> sidestep_command;  // bit 0x8
  std::optional<float> sidestep_speed;            // bit 0x10
  std::optional<std::uint16_t> turn_command;      // bit 0x20
  std::optional<float> turn_speed;                // bit 0x40
  std::vector<MotionAction> actions;

  static Result<InterpretedMotionState> read(Reader& reader);
  // The server's form, for tests and tools; refuses 32 actions or more like the raw state.
  Result<void> write(Writer& writer) const;

  bool operator==(const InterpretedMotionState&) const = default;
};

// The movement stamps of a position report, 8 bytes.
struct MoveTimestamps {
  std::uint16_t instance = 0;
  std::uint16_t server_control = 0;
  std::uint16_t teleport = 0;
  std::uint16_t force_position = 0;

  static Result<MoveTimestamps> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const MoveTimestamps&) const = default;
};

// The parameters of a move-to (full form, 28 bytes) or a turn (12 bytes). The form is
// chosen by the caller, never by a tag on the wire; the record remembers it. In the turn
// form the four move-to values are not on the wire and stay 0.
struct MovementParameters {
  enum class Form : std::uint8_t { Full, Turn };
  static constexpr std::size_t kFullWireSize = 28;
  static constexpr std::size_t kTurnWireSize = 12;

  Form form = Form::Full;
  std::uint32_t bitfield = 0;
  float distance_to_object = 0;
  float min_distance = 0;
  float fail_distance = 0;
  float speed = 0;
  float walk_run_threshold = 0;
  float desired_heading = 0;

  // `wire_size` must be 12 or 28.
  static Result<MovementParameters> unpack_net(Reader& reader, std::size_t wire_size);
  // Writes the form the record holds.
  void write(Writer& writer) const;
  std::size_t wire_size() const { return form == Form::Full ? kFullWireSize : kTurnWireSize; }

  bool operator==(const MovementParameters&) const = default;
};

// The decoded move-to bytes of a movement body, by movement type.
struct MoveToObject {  // 6
  ObjectId object;
  Origin target;
  MovementParameters params;  // full form
  float run_rate = 0;

  bool operator==(const MoveToObject&) const = default;
};

struct MoveToPosition {  // 7
  Origin target;
  MovementParameters params;  // full form
  float run_rate = 0;

  bool operator==(const MoveToPosition&) const = default;
};

struct TurnToObject {  // 8
  ObjectId object;
  float heading = 0;
  MovementParameters params;  // turn form

  bool operator==(const TurnToObject&) const = default;
};

struct TurnToPosition {       // 9
  MovementParameters params;  // turn form: a turn to the heading it names

  bool operator==(const TurnToPosition&) const = default;
};

using MoveTo = std::variant<MoveToObject, MoveToPosition, TurnToObject, TurnToPosition>;

inline constexpr std::uint8_t kMovementTypeInterpreted = 0;
inline constexpr std::uint8_t kMovementTypeMoveToObject = 6;
inline constexpr std::uint8_t kMovementTypeMoveToPosition = 7;
inline constexpr std::uint8_t kMovementTypeTurnToObject = 8;
inline constexpr std::uint8_t kMovementTypeTurnToPosition = 9;
// option_flags bits.
inline constexpr std::uint8_t kStickToObject = 0x1;
inline constexpr std::uint8_t kStandingLongJump = 0x2;

// One object's movement as the server states it. Type 0 carries an interpreted state (and a
// sticky object with option bit 0x1); any other type keeps every remaining byte undecoded,
// so a type this client does not know never fails the message: decode_move_to does.
struct MovementBody {
  std::uint8_t movement_type = 0;
  std::uint8_t option_flags = 0;
  std::uint16_t style = 0;
  std::optional<InterpretedMotionState> interpreted;
  std::optional<ObjectId> sticky_object;
  Bytes move_to_bytes;

  static Result<MovementBody> read(Reader& reader);
  // The movement bytes a physics description carries: a body without the buffer's stamps,
  // its offsets counted from its own first byte, which must use every byte (bytes left
  // over are TrailingBytes).
  static Result<MovementBody> read_detached(ByteView bytes);
  // Writes what the record holds: the interpreted state and sticky object when present,
  // then the move-to bytes.
  Result<void> write(Writer& writer) const;
  // None for type 0; the decoded move-to otherwise, read over move_to_bytes alone (offsets
  // from 0), with no byte left over.
  Result<std::optional<MoveTo>> decode_move_to() const;

  bool operator==(const MovementBody&) const = default;
};

// The movement of one object inside a movement message: two stamps, the autonomy byte,
// padding to 4 from the message start, the body.
struct MovementBuffer {
  std::uint16_t movement_timestamp = 0;
  std::uint16_t server_control_timestamp = 0;
  bool autonomous = false;
  MovementBody body;

  static Result<MovementBuffer> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MovementBuffer&) const = default;
};

void write_form(std::string& out, const MotionAction& value);
void write_form(std::string& out, const RawMotionState& value);
void write_form(std::string& out, const InterpretedMotionState& value);
void write_form(std::string& out, const MoveTimestamps& value);
void write_form(std::string& out, MovementParameters::Form value);
void write_form(std::string& out, const MovementParameters& value);
void write_form(std::string& out, const MoveToObject& value);
void write_form(std::string& out, const MoveToPosition& value);
void write_form(std::string& out, const TurnToObject& value);
void write_form(std::string& out, const TurnToPosition& value);
void write_form(std::string& out, const MoveTo& value);
void write_form(std::string& out, const MovementBody& value);
void write_form(std::string& out, const MovementBuffer& value);

}  // namespace ostrel::protocol

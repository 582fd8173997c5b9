#pragma once

// Game board messages: the board game played at game tables. The client joins, moves,
// passes, offers or withdraws a stalemate and quits; the server answers the join, starts the
// game, answers each move, relays the opponent's turn and stalemate offers and ends the game.

#include <optional>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <utility>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct GameMoveData {
  std::uint32_t move_type = 0;
  ObjectId player;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> from;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> to;
  std::optional<std::uint32_t> piece_index;

  static Result<GameMoveData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameMoveData&) const = default;
};

struct GameJoin {
  static constexpr std::uint32_t OPCODE = 0x0269;
  std::uint32_t game_id = 0;
  std::uint32_t which_team = 0;

  static Result<GameJoin> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameJoin&) const = default;
};

struct GameQuit {
  static constexpr std::uint32_t OPCODE = 0x026A;

  static Result<GameQuit> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameQuit&) const = default;
};

struct GameMove {
  static constexpr std::uint32_t OPCODE = 0x026B;
  std::int32_t x_from = 0;
  std::int32_t y_from = 0;
  std::int32_t x_to = 0;
  std::int32_t y_to = 0;

  static Result<GameMove> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameMove&) const = default;
};

struct GameMovePass {
  static constexpr std::uint32_t OPCODE = 0x026D;

  static Result<GameMovePass> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameMovePass&) const = default;
};

struct GameStalemate {
  static constexpr std::uint32_t OPCODE = 0x026E;
  std::int32_t on = 0;

  static Result<GameStalemate> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameStalemate&) const = default;
};

struct GameJoinGameResponse {
  static constexpr std::uint32_t OPCODE = 0x0281;
  std::uint32_t game_id = 0;
  std::int32_t team = 0;

  static Result<GameJoinGameResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameJoinGameResponse&) const = default;
};

struct GameStartGame {
  static constexpr std::uint32_t OPCODE = 0x0282;
  std::uint32_t game_id = 0;
  std::int32_t team = 0;

  static Result<GameStartGame> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameStartGame&) const = default;
};

struct GameMoveResponse {
  static constexpr std::uint32_t OPCODE = 0x0283;
  std::uint32_t game_id = 0;
  std::int32_t result = 0;

  static Result<GameMoveResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameMoveResponse&) const = default;
};

struct GameOpponentTurn {
  static constexpr std::uint32_t OPCODE = 0x0284;
  std::uint32_t game_id = 0;
  std::int32_t team = 0;
  GameMoveData move_data;

  static Result<GameOpponentTurn> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameOpponentTurn&) const = default;
};

struct GameOpponentStalemateState {
  static constexpr std::uint32_t OPCODE = 0x0285;
  std::uint32_t game_id = 0;
  std::int32_t team = 0;
  std::int32_t on = 0;

  static Result<GameOpponentStalemateState> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameOpponentStalemateState&) const = default;
};

struct GameGameOver {
  static constexpr std::uint32_t OPCODE = 0x028C;
  std::uint32_t game_id = 0;
  std::int32_t team_winner = 0;

  static Result<GameGameOver> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GameGameOver&) const = default;
};

void write_form(std::string& out, const GameMoveData& value);
void write_form(std::string& out, const GameJoin& value);
void write_form(std::string& out, const GameQuit& value);
void write_form(std::string& out, const GameMove& value);
void write_form(std::string& out, const GameMovePass& value);
void write_form(std::string& out, const GameStalemate& value);
void write_form(std::string& out, const GameJoinGameResponse& value);
void write_form(std::string& out, const GameStartGame& value);
void write_form(std::string& out, const GameMoveResponse& value);
void write_form(std::string& out, const GameOpponentTurn& value);
void write_form(std::string& out, const GameOpponentStalemateState& value);
void write_form(std::string& out, const GameGameOver& value);

}  // namespace ostrel::protocol

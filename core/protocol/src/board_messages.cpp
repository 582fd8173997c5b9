#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/board_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<GameJoin> GameJoin::read(Reader& reader) {
  return fields::read_as<GameJoin>(reader,
                                   [](GameJoin& m) { return std::tie(m.game_id, m.which_team); });
}
Result<void> GameJoin::write(Writer& writer) const {
  return fields::put_all(writer, game_id, which_team);
}

OSTREL_FIELDLESS_RECORD(GameQuit)

Result<GameMove> GameMove::read(Reader& reader) {
  return fields::read_as<GameMove>(
      reader, [](GameMove& m) { return std::tie(m.x_from, m.y_from, m.x_to, m.y_to); });
}
Result<void> GameMove::write(Writer& writer) const {
  return fields::put_all(writer, x_from, y_from, x_to, y_to);
}

OSTREL_FIELDLESS_RECORD(GameMovePass)

Result<GameStalemate> GameStalemate::read(Reader& reader) {
  return fields::read_as<GameStalemate>(reader, [](GameStalemate& m) { return std::tie(m.on); });
}
Result<void> GameStalemate::write(Writer& writer) const {
  return fields::put_all(writer, on);
}

Result<GameJoinGameResponse> GameJoinGameResponse::read(Reader& reader) {
  return fields::read_as<GameJoinGameResponse>(
      reader, [](GameJoinGameResponse& m) { return std::tie(m.game_id, m.team); });
}
Result<void> GameJoinGameResponse::write(Writer& writer) const {
  return fields::put_all(writer, game_id, team);
}

Result<GameStartGame> GameStartGame::read(Reader& reader) {
  return fields::read_as<GameStartGame>(
      reader, [](GameStartGame& m) { return std::tie(m.game_id, m.team); });
}
Result<void> GameStartGame::write(Writer& writer) const {
  return fields::put_all(writer, game_id, team);
}

Result<GameMoveResponse> GameMoveResponse::read(Reader& reader) {
  return fields::read_as<GameMoveResponse>(
      reader, [](GameMoveResponse& m) { return std::tie(m.game_id, m.result); });
}
Result<void> GameMoveResponse::write(Writer& writer) const {
  return fields::put_all(writer, game_id, result);
}

Result<GameOpponentTurn> GameOpponentTurn::read(Reader& reader) {
  return fields::read_as<GameOpponentTurn>(
      reader, [](GameOpponentTurn& m) { return std::tie(m.game_id, m.team, m.move_data); });
}
Result<void> GameOpponentTurn::write(Writer& writer) const {
  return fields::put_all(writer, game_id, team, move_data);
}

Result<GameOpponentStalemateState> GameOpponentStalemateState::read(Reader& reader) {
  return fields::read_as<GameOpponentStalemateState>(
      reader, [](GameOpponentStalemateState& m) { return std::tie(m.game_id, m.team, m.on); });
}
Result<void> GameOpponentStalemateState::write(Writer& writer) const {
  return fields::put_all(writer, game_id, team, on);
}

Result<GameGameOver> GameGameOver::read(Reader& reader) {
  return fields::read_as<GameGameOver>(
      reader, [](GameGameOver& m) { return std::tie(m.game_id, m.team_winner); });
}
Result<void> GameGameOver::write(Writer& writer) const {
  return fields::put_all(writer, game_id, team_winner);
}

void write_form(std::string& out, const GameMoveData& v) {
  RecordForm(out, "GameMoveData")
      .field("move_type", v.move_type)
      .field("player", v.player)
      .field("from", v.from)
      .field("to", v.to)
      .field("piece_index", v.piece_index)
      .end();
}

void write_form(std::string& out, const GameJoin& v) {
  RecordForm(out, "GameJoin").field("game_id", v.game_id).field("which_team", v.which_team).end();
}

void write_form(std::string& out, const GameMove& v) {
  RecordForm(out, "GameMove")
      .field("x_from", v.x_from)
      .field("y_from", v.y_from)
      .field("x_to", v.x_to)
      .field("y_to", v.y_to)
      .end();
}

void write_form(std::string& out, const GameStalemate& v) {
  RecordForm(out, "GameStalemate").field("on", v.on).end();
}

void write_form(std::string& out, const GameJoinGameResponse& v) {
  RecordForm(out, "GameJoinGameResponse").field("game_id", v.game_id).field("team", v.team).end();
}

void write_form(std::string& out, const GameStartGame& v) {
  RecordForm(out, "GameStartGame").field("game_id", v.game_id).field("team", v.team).end();
}

void write_form(std::string& out, const GameMoveResponse& v) {
  RecordForm(out, "GameMoveResponse").field("game_id", v.game_id).field("result", v.result).end();
}

void write_form(std::string& out, const GameOpponentTurn& v) {
  RecordForm(out, "GameOpponentTurn")
      .field("game_id", v.game_id)
      .field("team", v.team)
      .field("move_data", v.move_data)
      .end();
}

void write_form(std::string& out, const GameOpponentStalemateState& v) {
  RecordForm(out, "GameOpponentStalemateState")
      .field("game_id", v.game_id)
      .field("team", v.team)
      .field("on", v.on)
      .end();
}

void write_form(std::string& out, const GameGameOver& v) {
  RecordForm(out, "GameGameOver")
      .field("game_id", v.game_id)
      .field("team_winner", v.team_winner)
      .end();
}

namespace {

// The move kinds whose squares or piece travel with them.
constexpr std::uint32_t kMoveFrom = 4;
constexpr std::uint32_t kMoveFromTo = 5;
constexpr std::uint32_t kMovePiece = 6;

Result<std::pair<std::uint32_t, std::uint32_t>> read_square(Reader& reader) {
  std::pair<std::uint32_t, std::uint32_t> square;
  OSTREL_TRY_VOID(fields::get_all(reader, square.first, square.second));
  return square;
}

}  // namespace

Result<GameMoveData> GameMoveData::read(Reader& reader) {
  GameMoveData m;
  OSTREL_TRY_VOID(fields::get_all(reader, m.move_type, m.player));
  if (m.move_type == kMoveFrom || m.move_type == kMoveFromTo) {
    auto from = OSTREL_TRY(read_square(reader));
    m.from = from;
  }
  if (m.move_type == kMoveFromTo) {
    auto to = OSTREL_TRY(read_square(reader));
    m.to = to;
  }
  if (m.move_type == kMovePiece) {
    std::uint32_t piece = 0;
    OSTREL_TRY_VOID(fields::get(reader, piece));
    m.piece_index = piece;
  }
  return m;
}

// The present parts, in wire order; presence, not the move type, decides what is written.
Result<void> GameMoveData::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, move_type, player));
  if (from) {
    writer.u32(from->first);
    writer.u32(from->second);
  }
  if (to) {
    writer.u32(to->first);
    writer.u32(to->second);
  }
  if (piece_index) {
    writer.u32(*piece_index);
  }
  return {};
}

}  // namespace ostrel::protocol

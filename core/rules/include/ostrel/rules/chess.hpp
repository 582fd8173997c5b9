#pragma once

// The move rules of the game's chess mini-game, so that the client can check and carry out
// moves before and while the server confirms them.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::rules {

enum class PieceType : std::uint8_t { Empty, Pawn, Rook, Knight, Bishop, Queen, King };

struct Coord {
  std::int32_t x = -1;
  std::int32_t y = -1;

  constexpr bool is_valid() const { return x >= 0 && x <= 7 && y >= 0 && y <= 7; }
  friend constexpr bool operator==(Coord, Coord) = default;
};

struct Piece {
  PieceType piece_type = PieceType::Empty;
  std::int32_t player = 0;
  // (-1, -1) once captured.
  Coord cur_pos;
  Coord last_known_good_pos;
  bool moved = false;

  friend bool operator==(const Piece&, const Piece&) = default;
};

enum class GameState : std::uint8_t {
  NotPlaying,
  AttemptingToJoinGame,
  WaitingForGameStart,
  PlayingMyTurn,
  PlayingTryingToMove,
  PlayingNotMyTurn,
};

// Move results: failures below 0, successes 1 (to an empty square, or castling), 2 (a
// capture), 3 (en passant) plus the flags below.
namespace chess_result {
inline constexpr std::int32_t kFailureInvalidDirection = -100;
inline constexpr std::int32_t kFailureMovingEmptySquare = -102;
inline constexpr std::int32_t kFailureMovingOpponentPiece = -103;
inline constexpr std::int32_t kFailureMovedPieceOffBoard = -104;
inline constexpr std::int32_t kFailureAttackingOwnPiece = -105;
inline constexpr std::int32_t kFailureCannotMoveIntoCheck = -106;
inline constexpr std::int32_t kFailurePathBlocked = -107;
inline constexpr std::int32_t kFailureCastleOutOfCheck = -108;
inline constexpr std::int32_t kFailureCastleThroughCheck = -109;
inline constexpr std::int32_t kFailureCastlePieceMoved = -110;
inline constexpr std::int32_t kFailureNoKing = -111;
inline constexpr std::int32_t kMoved = 1;
inline constexpr std::int32_t kCaptured = 2;
inline constexpr std::int32_t kEnPassant = 3;
inline constexpr std::int32_t kPawnOnLastRank = 0x1000;
inline constexpr std::int32_t kOpponentInCheck = 1024;
inline constexpr std::int32_t kCheckMatedOpponent = 2048;
}  // namespace chess_result

// Whether en passant may be taken by a tested move.
enum class EnPassant : std::uint8_t { Allowed, NotAllowed };

struct ChessLogic {
  // Indexed by x, then y.
  std::array<std::array<std::optional<std::size_t>, 8>, 8> board{};
  std::vector<Piece> pieces;
  // The side to move.
  std::int32_t cur_player = 0;
  // The side to move is in check.
  bool last_move_was_check = false;
  Coord en_passant_attack_site;
  Coord en_passant_victim_pos;

  std::size_t place(PieceType type, std::int32_t player, std::int32_t x, std::int32_t y);
  const Piece* at(std::int32_t x, std::int32_t y) const;
  std::int32_t do_move(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x,
                       std::int32_t to_y);
  bool promote_to_queen(std::int32_t x, std::int32_t y);

  // dy is the forward distance of the moving side.
  static bool can_go_to(PieceType type, bool moved, std::int32_t dx, std::int32_t dy);
  std::int32_t test_can_get_there(std::size_t piece, std::int32_t to_x, std::int32_t to_y,
                                  EnPassant en_passant) const;
  // `move_kind` is the result of `test_can_get_there`: 3 captures the en passant victim.
  bool does_move_self_check(std::size_t piece, std::int32_t to_x, std::int32_t to_y,
                            std::int32_t move_kind) const;
  std::int32_t compute_check_result(std::int32_t player);
  bool is_player_in_check_mate(std::int32_t player) const;
  std::int32_t handle_castling(std::size_t king, std::int32_t to_x);
  void commit_piece_pos(std::size_t piece, std::int32_t x, std::int32_t y);

  friend bool operator==(const ChessLogic&, const ChessLogic&) = default;
};

}  // namespace ostrel::rules

#include <ostrel/rules/chess.hpp>

#include <algorithm>
#include <cstdlib>

namespace ostrel::rules {

namespace {

using namespace chess_result;

std::int32_t sign(std::int32_t v) {
  return (v > 0) - (v < 0);
}

// Squares from start to target along the piece's line: the longer side of a straight or
// diagonal line, and the shorter one otherwise, which is 1 for a knight's jump.
std::int32_t line_steps(std::int32_t dx, std::int32_t dy) {
  const std::int32_t adx = std::abs(dx);
  const std::int32_t ady = std::abs(dy);
  if (ady == 0 || adx == ady) {
    return adx;
  }
  if (adx == 0) {
    return ady;
  }
  return std::min(adx, ady);
}

std::int32_t forward(std::int32_t player, std::int32_t dy) {
  return player == 0 ? dy : -dy;
}

constexpr std::array<std::array<std::int32_t, 2>, 8> kAround{
    {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

}  // namespace

std::size_t ChessLogic::place(PieceType type, std::int32_t player, std::int32_t x, std::int32_t y) {
  const Coord pos{x, y};
  pieces.push_back(Piece{type, player, pos, pos, false});
  const std::size_t index = pieces.size() - 1;
  if (pos.is_valid()) {
    board[x][y] = index;
  }
  return index;
}

const Piece* ChessLogic::at(std::int32_t x, std::int32_t y) const {
  if (!Coord{x, y}.is_valid() || !board[x][y].has_value()) {
    return nullptr;
  }
  return &pieces[*board[x][y]];
}

bool ChessLogic::promote_to_queen(std::int32_t x, std::int32_t y) {
  if (!Coord{x, y}.is_valid() || !board[x][y].has_value()) {
    return false;
  }
  pieces[*board[x][y]].piece_type = PieceType::Queen;
  return true;
}

bool ChessLogic::can_go_to(PieceType type, bool moved, std::int32_t dx, std::int32_t dy) {
  const std::int32_t adx = std::abs(dx);
  const std::int32_t ady = std::abs(dy);
  switch (type) {
    case PieceType::Pawn:
      return dx == 0 && (dy == 1 || (dy == 2 && !moved));
    case PieceType::Rook:
      return (dx == 0) != (dy == 0);
    case PieceType::Knight:
      return (adx == 1 && ady == 2) || (adx == 2 && ady == 1);
    case PieceType::Bishop:
      return adx == ady;
    case PieceType::Queen:
      return dx == 0 || dy == 0 || adx == ady;
    case PieceType::King:
      return adx < 2 && ady < 2;
    case PieceType::Empty:
      return false;
  }
  return false;
}

void ChessLogic::commit_piece_pos(std::size_t index, std::int32_t x, std::int32_t y) {
  Piece& piece = pieces[index];
  if (piece.cur_pos.is_valid() && board[piece.cur_pos.x][piece.cur_pos.y] == index) {
    board[piece.cur_pos.x][piece.cur_pos.y].reset();
  }
  piece.cur_pos = Coord{x, y};
  piece.moved = true;
  if (piece.cur_pos.is_valid()) {
    board[x][y] = index;
    piece.last_known_good_pos = piece.cur_pos;
  }
}

std::int32_t ChessLogic::test_can_get_there(std::size_t index, std::int32_t tx, std::int32_t ty,
                                            EnPassant en_passant) const {
  if (!Coord{tx, ty}.is_valid()) {
    return kFailureMovedPieceOffBoard;
  }
  const Piece& piece = pieces[index];
  const std::int32_t fx = piece.cur_pos.x;
  const std::int32_t fy = piece.cur_pos.y;
  const std::int32_t dx = tx - fx;
  const std::int32_t dy = ty - fy;
  const std::int32_t ahead = forward(piece.player, dy);
  const bool pawn_diagonal = piece.piece_type == PieceType::Pawn && std::abs(dx) == 1 && ahead == 1;

  std::int32_t kind = kMoved;
  const Piece* victim = at(en_passant_victim_pos.x, en_passant_victim_pos.y);
  if (en_passant == EnPassant::Allowed && Coord{tx, ty} == en_passant_attack_site &&
      pawn_diagonal && victim != nullptr && victim->piece_type == PieceType::Pawn) {
    if (victim->player == piece.player) {
      return kFailureAttackingOwnPiece;
    }
    kind = kEnPassant;
  } else if (const Piece* target = at(tx, ty)) {
    if (target->player == piece.player) {
      return kFailureAttackingOwnPiece;
    }
    const bool reaches = piece.piece_type == PieceType::Pawn
                             ? pawn_diagonal
                             : can_go_to(piece.piece_type, piece.moved, dx, ahead);
    if (!reaches) {
      return kFailureInvalidDirection;
    }
    kind = kCaptured;
  } else if (!can_go_to(piece.piece_type, piece.moved, dx, ahead)) {
    return kFailureInvalidDirection;
  }

  if (std::abs(dx) > 1 || std::abs(dy) > 1) {
    const std::int32_t steps = line_steps(dx, dy);
    for (std::int32_t i = 1; i < steps; ++i) {
      if (at(fx + i * sign(dx), fy + i * sign(dy)) != nullptr) {
        return kFailurePathBlocked;
      }
    }
  }
  return kind;
}

bool ChessLogic::does_move_self_check(std::size_t index, std::int32_t tx, std::int32_t ty,
                                      std::int32_t move_kind) const {
  ChessLogic trial = *this;
  // The captured piece leaves the board before the mover lands, so that the mover's own
  // square is never cleared with it.
  const Coord captured_at = move_kind == kEnPassant ? en_passant_victim_pos : Coord{tx, ty};
  if (captured_at.is_valid() && trial.board[captured_at.x][captured_at.y].has_value()) {
    const std::size_t captured = *trial.board[captured_at.x][captured_at.y];
    if (captured != index) {
      trial.board[captured_at.x][captured_at.y].reset();
      trial.pieces[captured].cur_pos.x = -1;
      trial.pieces[captured].moved = true;
    }
  }
  trial.commit_piece_pos(index, tx, ty);

  const std::int32_t player = pieces[index].player;
  const auto king = std::find_if(
      trial.pieces.begin(), trial.pieces.end(),
      [player](const Piece& p) { return p.piece_type == PieceType::King && p.player == player; });
  if (king == trial.pieces.end() || !king->cur_pos.is_valid()) {
    return false;
  }
  for (std::size_t i = 0; i < trial.pieces.size(); ++i) {
    const Piece& p = trial.pieces[i];
    if (p.player != player && p.cur_pos.is_valid() &&
        trial.test_can_get_there(i, king->cur_pos.x, king->cur_pos.y, EnPassant::NotAllowed) > 0) {
      return true;
    }
  }
  return false;
}

namespace {

std::optional<std::size_t> first_king(const std::vector<Piece>& pieces, std::int32_t player) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].piece_type == PieceType::King && pieces[i].player == player) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace

std::int32_t ChessLogic::compute_check_result(std::int32_t player) {
  const std::optional<std::size_t> king = first_king(pieces, player);
  if (king.has_value() && pieces[*king].cur_pos.is_valid()) {
    const Coord target = pieces[*king].cur_pos;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Piece& p = pieces[i];
      if (p.player != player && p.cur_pos.is_valid() &&
          test_can_get_there(i, target.x, target.y, EnPassant::NotAllowed) > 0) {
        last_move_was_check = true;
        return is_player_in_check_mate(player) ? kCheckMatedOpponent : kOpponentInCheck;
      }
    }
  }
  last_move_was_check = false;
  return 0;
}

bool ChessLogic::is_player_in_check_mate(std::int32_t player) const {
  const std::optional<std::size_t> king = first_king(pieces, player);
  if (!king.has_value()) {
    return false;
  }
  const Coord home = pieces[*king].cur_pos;
  for (const auto& [ox, oy] : kAround) {
    const std::int32_t r = test_can_get_there(*king, home.x + ox, home.y + oy, EnPassant::Allowed);
    if (r > 0 && !does_move_self_check(*king, home.x + ox, home.y + oy, r)) {
      return false;
    }
  }
  std::optional<std::size_t> attacker;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (p.player != player && p.cur_pos.is_valid() &&
        test_can_get_there(i, home.x, home.y, EnPassant::NotAllowed) > 0) {
      attacker = i;
      break;
    }
  }
  if (!attacker.has_value()) {
    return false;
  }
  // Only the first attacker is answered: capturing it or blocking its line.
  const Coord from = pieces[*attacker].cur_pos;
  const std::int32_t dx = home.x - from.x;
  const std::int32_t dy = home.y - from.y;
  const std::int32_t n = line_steps(dx, dy);
  for (std::int32_t step = 0; step < n; ++step) {
    const std::int32_t sx = from.x + step * sign(dx);
    const std::int32_t sy = from.y + step * sign(dy);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Piece& p = pieces[i];
      if (p.player != player || !p.cur_pos.is_valid()) {
        continue;
      }
      const std::int32_t r = test_can_get_there(i, sx, sy, EnPassant::Allowed);
      if (r > 0 && !does_move_self_check(i, sx, sy, r)) {
        return false;
      }
    }
  }
  return true;
}

std::int32_t ChessLogic::handle_castling(std::size_t king, std::int32_t to_x) {
  if (last_move_was_check) {
    return kFailureCastleOutOfCheck;
  }
  const Piece& k = pieces[king];
  if (k.moved) {
    return kFailureCastlePieceMoved;
  }
  const std::int32_t d = to_x >= k.cur_pos.x ? 1 : -1;
  const std::int32_t row = k.cur_pos.y;
  const std::int32_t s1 = k.cur_pos.x + d;
  const std::int32_t s2 = k.cur_pos.x + 2 * d;
  if (!Coord{s1, row}.is_valid()) {
    return kFailureMovingEmptySquare;
  }
  std::int32_t x = s1;
  while (Coord{x, row}.is_valid() && !board[x][row].has_value()) {
    x += d;
  }
  if (!Coord{x, row}.is_valid()) {
    return kFailureMovingEmptySquare;
  }
  const std::size_t rook = *board[x][row];
  if (pieces[rook].piece_type != PieceType::Rook || pieces[rook].player != k.player) {
    return kFailurePathBlocked;
  }
  if (pieces[rook].moved) {
    return kFailureCastlePieceMoved;
  }
  if (does_move_self_check(king, s1, row, kMoved)) {
    return kFailureCastleThroughCheck;
  }
  if (does_move_self_check(king, s2, row, kMoved)) {
    return kFailureCannotMoveIntoCheck;
  }
  commit_piece_pos(rook, s1, row);
  commit_piece_pos(king, s2, row);
  return kMoved;
}

std::int32_t ChessLogic::do_move(std::int32_t fx, std::int32_t fy, std::int32_t tx,
                                 std::int32_t ty) {
  if (!Coord{fx, fy}.is_valid() || !Coord{tx, ty}.is_valid()) {
    return kFailureMovedPieceOffBoard;
  }
  if (pieces.empty() || !first_king(pieces, 0).has_value() || !first_king(pieces, 1).has_value()) {
    return kFailureNoKing;
  }
  if (!board[fx][fy].has_value()) {
    return kFailureMovingEmptySquare;
  }
  const std::size_t mover = *board[fx][fy];
  if (pieces[mover].player != cur_player) {
    return kFailureMovingOpponentPiece;
  }
  const std::optional<std::size_t> on_target = board[tx][ty];
  std::int32_t r = 0;
  if (pieces[mover].piece_type == PieceType::King && fy == ty && std::abs(tx - fx) == 2) {
    r = handle_castling(mover, tx);
    if (r <= 0) {
      return r;
    }
  } else {
    r = test_can_get_there(mover, tx, ty, EnPassant::Allowed);
    if (r <= 0) {
      return r;
    }
    if (does_move_self_check(mover, tx, ty, r)) {
      return kFailureCannotMoveIntoCheck;
    }
    std::optional<std::size_t> captured = on_target;
    if (r == kEnPassant) {
      captured = board[en_passant_victim_pos.x][en_passant_victim_pos.y];
    }
    if (captured.has_value()) {
      Piece& victim = pieces[*captured];
      if (victim.cur_pos.is_valid() && board[victim.cur_pos.x][victim.cur_pos.y] == *captured) {
        board[victim.cur_pos.x][victim.cur_pos.y].reset();
      }
      victim.cur_pos = Coord{-1, -1};
    }
    commit_piece_pos(mover, tx, ty);
  }
  en_passant_attack_site = Coord{-1, -1};
  if (pieces[mover].piece_type == PieceType::Pawn) {
    if (std::abs(ty - fy) == 2) {
      // Rounded down: both rows are on the board, so the sum is never negative.
      en_passant_attack_site = Coord{fx, (fy + ty) / 2};
      en_passant_victim_pos = Coord{tx, ty};
    }
    if (ty == 0 || ty == 7) {
      r += kPawnOnLastRank;
    }
  }
  cur_player = cur_player == 0 ? 1 : 0;
  return r + compute_check_result(cur_player);
}

}  // namespace ostrel::rules

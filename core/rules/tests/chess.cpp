#include <ostrel/rules/chess.hpp>

#include <gtest/gtest.h>

namespace ostrel::rules {
namespace {

using namespace chess_result;

// Kings on e1 (player 0) and e8 (player 1); tests add what they need.
ChessLogic kings_only() {
  ChessLogic game;
  game.place(PieceType::King, 0, 4, 0);
  game.place(PieceType::King, 1, 4, 7);
  return game;
}

TEST(Chess, CanGoTo) {
  EXPECT_TRUE(ChessLogic::can_go_to(PieceType::Pawn, false, 0, 2));
  EXPECT_FALSE(ChessLogic::can_go_to(PieceType::Pawn, true, 0, 2));
  EXPECT_FALSE(ChessLogic::can_go_to(PieceType::Pawn, false, 0, -1));
  EXPECT_TRUE(ChessLogic::can_go_to(PieceType::Rook, false, 0, 5));
  EXPECT_FALSE(ChessLogic::can_go_to(PieceType::Rook, false, 0, 0));
  EXPECT_TRUE(ChessLogic::can_go_to(PieceType::Knight, false, -2, 1));
  EXPECT_TRUE(ChessLogic::can_go_to(PieceType::Bishop, false, -3, 3));
  EXPECT_TRUE(ChessLogic::can_go_to(PieceType::Queen, false, 4, 0));
  EXPECT_FALSE(ChessLogic::can_go_to(PieceType::Queen, false, 1, 2));
  EXPECT_FALSE(ChessLogic::can_go_to(PieceType::King, false, 2, 0));
  EXPECT_FALSE(ChessLogic::can_go_to(PieceType::Empty, false, 0, 1));
}

TEST(Chess, BasicFailures) {
  ChessLogic game = kings_only();
  game.place(PieceType::Rook, 0, 0, 0);
  game.place(PieceType::Pawn, 0, 0, 1);
  game.place(PieceType::Pawn, 1, 7, 6);
  EXPECT_EQ(game.do_move(0, 0, 0, 8), kFailureMovedPieceOffBoard);
  EXPECT_EQ(game.do_move(3, 3, 3, 4), kFailureMovingEmptySquare);
  EXPECT_EQ(game.do_move(7, 6, 7, 5), kFailureMovingOpponentPiece);
  EXPECT_EQ(game.do_move(0, 0, 0, 1), kFailureAttackingOwnPiece);
  EXPECT_EQ(game.do_move(0, 0, 0, 4), kFailurePathBlocked);
  EXPECT_EQ(game.do_move(0, 1, 1, 2), kFailureInvalidDirection);
  EXPECT_EQ(game.cur_player, 0);
  ChessLogic no_king;
  no_king.place(PieceType::King, 0, 4, 0);
  EXPECT_EQ(no_king.do_move(4, 0, 4, 1), kFailureNoKing);
  EXPECT_EQ(ChessLogic{}.do_move(0, 0, 0, 1), kFailureNoKing);
}

TEST(Chess, KnightJumpsBishopIsBlocked) {
  ChessLogic game = kings_only();
  game.place(PieceType::Knight, 0, 1, 0);
  game.place(PieceType::Pawn, 0, 1, 1);
  game.place(PieceType::Pawn, 0, 2, 1);
  game.place(PieceType::Bishop, 0, 2, 0);
  EXPECT_EQ(game.test_can_get_there(5, 0, 2, EnPassant::Allowed), kFailurePathBlocked);
  EXPECT_EQ(game.do_move(1, 0, 2, 2), kMoved);
  EXPECT_EQ(game.at(2, 2)->piece_type, PieceType::Knight);
  EXPECT_EQ(game.at(1, 0), nullptr);
  EXPECT_TRUE(game.at(2, 2)->moved);
  EXPECT_EQ(game.cur_player, 1);
}

TEST(Chess, EnPassantOnlyOnTheNextMove) {
  ChessLogic game = kings_only();
  game.place(PieceType::Pawn, 0, 3, 1);
  const std::size_t black = game.place(PieceType::Pawn, 1, 4, 3);
  game.place(PieceType::Pawn, 0, 0, 1);
  game.place(PieceType::Pawn, 1, 7, 6);
  EXPECT_EQ(game.do_move(3, 1, 3, 3), kMoved);
  EXPECT_EQ(game.en_passant_attack_site, (Coord{3, 2}));
  EXPECT_EQ(game.en_passant_victim_pos, (Coord{3, 3}));
  ChessLogic later = game;
  EXPECT_EQ(game.do_move(4, 3, 3, 2), kEnPassant);
  EXPECT_EQ(game.at(3, 3), nullptr);
  EXPECT_EQ(game.pieces[2].cur_pos, (Coord{-1, -1}));
  EXPECT_EQ(game.pieces[black].cur_pos, (Coord{3, 2}));
  // One move later the chance is gone.
  EXPECT_EQ(later.do_move(7, 6, 7, 5), kMoved);
  EXPECT_EQ(later.do_move(0, 1, 0, 2), kMoved);
  EXPECT_EQ(later.do_move(4, 3, 3, 2), kFailureInvalidDirection);
}

TEST(Chess, PawnCapturingOnTheLastRankStaysAPawnUntilPromoted) {
  ChessLogic game;
  game.place(PieceType::King, 0, 0, 0);
  game.place(PieceType::King, 1, 7, 3);
  game.place(PieceType::Pawn, 0, 1, 6);
  game.place(PieceType::Rook, 1, 2, 7);
  EXPECT_EQ(game.do_move(1, 6, 2, 7), kCaptured + kPawnOnLastRank);
  EXPECT_EQ(game.at(2, 7)->piece_type, PieceType::Pawn);
  EXPECT_EQ(game.pieces[3].cur_pos, (Coord{-1, -1}));
  EXPECT_TRUE(game.promote_to_queen(2, 7));
  EXPECT_EQ(game.at(2, 7)->piece_type, PieceType::Queen);
  EXPECT_FALSE(game.promote_to_queen(5, 5));
  EXPECT_FALSE(game.promote_to_queen(8, 0));
}

TEST(Chess, CheckAndMate) {
  // Back-rank mate: black king h8 behind its pawns, white rook goes to the eighth rank.
  ChessLogic game;
  game.place(PieceType::King, 0, 0, 0);
  game.place(PieceType::King, 1, 7, 7);
  game.place(PieceType::Pawn, 1, 6, 6);
  game.place(PieceType::Pawn, 1, 7, 6);
  game.place(PieceType::Rook, 0, 0, 1);
  ChessLogic check = game;
  EXPECT_EQ(game.do_move(0, 1, 0, 7), kMoved + kCheckMatedOpponent);
  EXPECT_TRUE(game.last_move_was_check);
  // With an escape square it is only check.
  check.pieces[2].cur_pos = Coord{6, 5};
  check.board[6][6].reset();
  check.board[6][5] = 2;
  EXPECT_EQ(check.do_move(0, 1, 0, 7), kMoved + kOpponentInCheck);
}

TEST(Chess, MovingIntoCheckIsRefused) {
  ChessLogic game = kings_only();
  game.place(PieceType::Rook, 1, 3, 5);
  EXPECT_EQ(game.do_move(4, 0, 3, 0), kFailureCannotMoveIntoCheck);
  EXPECT_EQ(game.at(4, 0)->piece_type, PieceType::King);
  // Capturing the attacker with the king is not moving into check.
  ChessLogic capture = kings_only();
  capture.place(PieceType::Rook, 1, 3, 1);
  EXPECT_EQ(capture.do_move(4, 0, 3, 1), kCaptured);
  // A king capturing a pawn that another pawn guards is moving into check.
  ChessLogic guarded = kings_only();
  guarded.place(PieceType::Pawn, 1, 3, 1);
  guarded.place(PieceType::Pawn, 1, 2, 2);
  EXPECT_EQ(guarded.do_move(4, 0, 3, 1), kFailureCannotMoveIntoCheck);
}

ChessLogic castling_board() {
  ChessLogic game = kings_only();
  game.place(PieceType::Rook, 0, 7, 0);
  game.place(PieceType::Rook, 0, 0, 0);
  return game;
}

TEST(Chess, Castling) {
  ChessLogic game = castling_board();
  EXPECT_EQ(game.do_move(4, 0, 6, 0), kMoved);
  EXPECT_EQ(game.at(6, 0)->piece_type, PieceType::King);
  EXPECT_EQ(game.at(5, 0)->piece_type, PieceType::Rook);
  EXPECT_EQ(game.at(7, 0), nullptr);
  EXPECT_EQ(game.cur_player, 1);

  ChessLogic queen_side = castling_board();
  EXPECT_EQ(queen_side.do_move(4, 0, 2, 0), kMoved);
  EXPECT_EQ(queen_side.at(2, 0)->piece_type, PieceType::King);
  EXPECT_EQ(queen_side.at(3, 0)->piece_type, PieceType::Rook);
}

TEST(Chess, CastlingFailures) {
  ChessLogic in_check = castling_board();
  in_check.last_move_was_check = true;
  EXPECT_EQ(in_check.do_move(4, 0, 6, 0), kFailureCastleOutOfCheck);

  ChessLogic through = castling_board();
  through.place(PieceType::Rook, 1, 5, 5);
  EXPECT_EQ(through.do_move(4, 0, 6, 0), kFailureCastleThroughCheck);

  ChessLogic into = castling_board();
  into.place(PieceType::Rook, 1, 6, 5);
  EXPECT_EQ(into.do_move(4, 0, 6, 0), kFailureCannotMoveIntoCheck);

  ChessLogic moved_rook = castling_board();
  moved_rook.pieces[2].moved = true;
  EXPECT_EQ(moved_rook.do_move(4, 0, 6, 0), kFailureCastlePieceMoved);

  ChessLogic moved_king = castling_board();
  moved_king.pieces[0].moved = true;
  EXPECT_EQ(moved_king.do_move(4, 0, 6, 0), kFailureCastlePieceMoved);

  ChessLogic knight = castling_board();
  knight.place(PieceType::Knight, 0, 1, 0);
  EXPECT_EQ(knight.do_move(4, 0, 2, 0), kFailurePathBlocked);

  ChessLogic empty_row = kings_only();
  EXPECT_EQ(empty_row.do_move(4, 0, 6, 0), kFailureMovingEmptySquare);

  ChessLogic edge;
  edge.place(PieceType::King, 0, 7, 0);
  edge.place(PieceType::King, 1, 4, 7);
  EXPECT_EQ(edge.do_move(7, 0, 5, 0), kFailureMovingEmptySquare);
}

TEST(Chess, CommitPiecePosOffTheBoardKeepsTheLastGoodSquare) {
  ChessLogic game = kings_only();
  const std::size_t rook = game.place(PieceType::Rook, 0, 0, 3);
  game.commit_piece_pos(rook, -1, -1);
  EXPECT_EQ(game.at(0, 3), nullptr);
  EXPECT_EQ(game.pieces[rook].last_known_good_pos, (Coord{0, 3}));
  EXPECT_TRUE(game.pieces[rook].moved);
}

}  // namespace
}  // namespace ostrel::rules

#include <ostrel/client-model/social/chess_game.hpp>

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "social/chess_builder.hpp"

namespace ostrel::client_model {
namespace {

using rules::GameState;

struct Fixture {
  MiniGame game;
  RecordingRequests sink;

  // Joined as side 0 and started with side `first` to move.
  void start(std::int32_t first = 0) {
    game.on_begin_game(sink, kBoard);
    game.recv_join_game_response(kBoard, 0);
    game.recv_start_game(kBoard, first);
    game.lines.clear();
    sink.take();
  }
  std::string last_line() const { return game.lines.empty() ? "" : game.lines.back().second; }
};

TEST(SocialChess, BeginGameSendsJoinForAnySideAndRefusesASecondJoin) {
  Fixture f;
  f.game.on_begin_game(f.sink, kBoard);
  ASSERT_EQ(f.sink.size(), 1u);
  const auto* join = f.sink.requests()[0].get<protocol::GameJoin>();
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->game_id, kBoard.value);
  EXPECT_EQ(join->which_team, 0xFFFFFFFFu);
  EXPECT_EQ(f.game.state, GameState::AttemptingToJoinGame);
  EXPECT_TRUE(f.game.visible);
  EXPECT_EQ(f.game.resign_button_state, 1u);
  EXPECT_EQ(f.last_line(), "Attempting to join game, please wait...\n");

  f.game.on_begin_game(f.sink, kBoard);
  EXPECT_EQ(f.game.lines.back(),
            (std::pair<std::uint32_t, std::string>{26, "You are already playing this game."}));
  f.game.on_begin_game(f.sink, ObjectId{5});
  EXPECT_EQ(f.game.lines.back(),
            (std::pair<std::uint32_t, std::string>{26, "You are already playing another game."}));
  EXPECT_EQ(f.sink.size(), 1u);
  EXPECT_EQ(f.game.joins_refused, 2u);
  EXPECT_EQ(f.game.begin_games, 3u);
}

TEST(SocialChess, JoinRefusalAndEventsOutOfStateAreGuarded) {
  Fixture f;
  f.game.on_begin_game(f.sink, kBoard);
  EXPECT_FALSE(f.game.recv_start_game(kBoard, 0));
  EXPECT_FALSE(f.game.recv_join_game_response(ObjectId{9}, 0));
  EXPECT_EQ(f.game.rejected_by_guard, 2u);
  EXPECT_TRUE(f.game.recv_join_game_response(kBoard, -1));
  EXPECT_EQ(f.last_line(), "You could not join that game.\n");
  EXPECT_EQ(f.game.state, GameState::NotPlaying);
  EXPECT_EQ(f.game.current_game, ObjectId{});
}

TEST(SocialChess, JoinPlacesTheStartPositionAndStartDecidesTheTurn) {
  Fixture f;
  f.game.on_begin_game(f.sink, kBoard);
  ASSERT_TRUE(f.game.recv_join_game_response(kBoard, 1));
  EXPECT_EQ(f.last_line(), "You have joined the game, waiting for all players to be ready.\n");
  EXPECT_EQ(f.game.team, 1);
  ASSERT_EQ(f.game.board.logic.pieces.size(), 32u);
  const rules::Piece* king = f.game.board.logic.at(4, 7);
  ASSERT_NE(king, nullptr);
  EXPECT_EQ(king->piece_type, rules::PieceType::King);
  EXPECT_EQ(king->player, 1);
  EXPECT_EQ(f.game.board.logic.pieces[0].piece_type, rules::PieceType::Rook);
  EXPECT_EQ(f.game.board.logic.pieces[8].piece_type, rules::PieceType::Pawn);
  ASSERT_TRUE(f.game.recv_start_game(kBoard, 0));
  EXPECT_EQ(f.game.state, GameState::PlayingNotMyTurn);
  EXPECT_EQ(f.last_line(), "The game has begun, waiting for your opponent to move.\n");
}

TEST(SocialChess, SquaresTurnWithTheSide) {
  struct Case {
    std::uint32_t cell;
    std::int32_t side;
    std::int32_t x, y;
  };
  const Case cases[] = {{0, 0, 0, 7},  {0, 1, 7, 0},  {63, 0, 7, 0}, {63, 1, 0, 7},
                        {52, 0, 4, 1}, {12, 1, 3, 1}, {9, 0, 1, 6}};
  for (const auto& c : cases) {
    const rules::Coord at = GameBoard::coord_of_cell(c.cell, c.side);
    EXPECT_EQ(at, (rules::Coord{c.x, c.y})) << c.cell << " side " << c.side;
    EXPECT_EQ(GameBoard::cell_of_coord(c.x, c.y, c.side), c.cell);
  }
  EXPECT_EQ(GameBoard::cell_of_coord(8, 0, 0), std::nullopt);
  EXPECT_EQ(GameBoard::cell_of_coord(0, -1, 1), std::nullopt);
  EXPECT_FALSE(GameBoard::coord_of_cell(64, 0).is_valid());
}

TEST(SocialChess, PressingRequiresOwnPieceAndOwnTurn) {
  Fixture f;
  f.start(1);
  EXPECT_FALSE(f.game.on_board_press(f.sink, square(4, 1)));  // not my turn
  Fixture g;
  g.start(0);
  EXPECT_FALSE(g.game.on_board_press(g.sink, square(4, 6)));  // opponent's pawn
  EXPECT_FALSE(g.game.on_board_press(g.sink, square(4, 4)));  // empty square
  EXPECT_FALSE(g.game.on_board_press(g.sink, 64));
  const auto draws = g.game.board.draws;
  EXPECT_TRUE(g.game.on_board_press(g.sink, square(4, 1)));
  EXPECT_EQ(g.game.board.selected, (rules::Coord{4, 1}));
  EXPECT_TRUE(g.game.on_board_press(g.sink, square(4, 1)));  // again: deselect
  EXPECT_EQ(g.game.board.selected, std::nullopt);
  EXPECT_EQ(g.game.board.draws, draws + 2);
  EXPECT_TRUE(g.sink.empty());
}

TEST(SocialChess, LegalMoveIsSentAndAcceptedMoveWaitsForTheOpponent) {
  Fixture f;
  f.start(0);
  ASSERT_TRUE(f.game.on_board_press(f.sink, square(4, 1)));
  ASSERT_TRUE(f.game.on_board_press(f.sink, square(4, 3)));
  ASSERT_EQ(f.sink.size(), 1u);
  EXPECT_EQ(std::get<protocol::GameMove>(f.sink.requests()[0].record()),
            (protocol::GameMove{.x_from = 4, .y_from = 1, .x_to = 4, .y_to = 3}));
  EXPECT_EQ(f.game.state, GameState::PlayingTryingToMove);
  EXPECT_EQ(f.game.board.selected, (rules::Coord{4, 3}));
  EXPECT_EQ(f.last_line(), "Move in progress.\n");

  ASSERT_TRUE(f.game.recv_move_response(kBoard, 1));
  EXPECT_EQ(f.game.state, GameState::PlayingNotMyTurn);
  EXPECT_EQ(f.last_line(), "Waiting for your opponent to move.\n");
  EXPECT_EQ(f.game.board.previous, std::nullopt);
  EXPECT_EQ(f.game.board.selected, std::nullopt);
  EXPECT_EQ(f.game.captures, 0u);

  ASSERT_TRUE(f.game.recv_opponent_turn(kBoard, opponent_move(3, 6, 3, 4)));
  EXPECT_EQ(f.game.state, GameState::PlayingMyTurn);
  EXPECT_EQ(f.last_line(), "It is your turn to move.\n");

  // e4 takes d5: one capture once the server agrees.
  ASSERT_TRUE(f.game.on_board_press(f.sink, square(4, 3)));
  ASSERT_TRUE(f.game.on_board_press(f.sink, square(3, 4)));
  ASSERT_TRUE(f.game.recv_move_response(kBoard, 2));
  EXPECT_EQ(f.game.captures, 1u);
  EXPECT_EQ(f.game.moves_committed, 2u);
}

TEST(SocialChess, LocallyIllegalMoveSendsNothingAndGivesTheReason) {
  Fixture f;
  f.start(0);
  ASSERT_TRUE(f.game.on_board_press(f.sink, square(0, 0)));
  ASSERT_TRUE(f.game.on_board_press(f.sink, square(0, 1)));  // rook onto its own pawn
  EXPECT_TRUE(f.sink.empty());
  EXPECT_EQ(f.game.board.selected, std::nullopt);
  EXPECT_EQ(f.game.state, GameState::PlayingMyTurn);
  EXPECT_EQ(f.game.moves_refused_locally, 1u);
  EXPECT_EQ(f.last_line(),
            "You cannot attack your own pieces, try again.  It is your turn to move.\n");
}

// A move the server refuses must leave the rules exactly as before the move, or the local
// rules would keep thinking it is the opponent's turn and refuse every later move.
TEST(SocialChess, ServerRefusalRestoresTheWholeRulesStateAndTheGameGoesOn) {
  Fixture f;
  f.start(0);
  ASSERT_TRUE(f.game.on_board_press(f.sink, square(4, 1)));
  const rules::ChessLogic before = f.game.board.logic;
  ASSERT_TRUE(f.game.on_board_press(f.sink, square(4, 3)));
  ASSERT_NE(f.game.board.logic, before);

  ASSERT_TRUE(f.game.recv_move_response(kBoard, -104));
  EXPECT_EQ(f.game.board.logic, before);
  EXPECT_EQ(f.game.board.logic.cur_player, 0);
  EXPECT_EQ(f.game.board.selected, (rules::Coord{4, 1}));
  EXPECT_EQ(f.game.state, GameState::PlayingMyTurn);
  EXPECT_EQ(f.game.moves_undone, 1u);
  EXPECT_EQ(f.last_line(), "You cannot move off the board, try again.  It is your turn to move.\n");

  // The selected pawn can now go one square instead, and that move is sent.
  f.sink.take();
  ASSERT_TRUE(f.game.on_board_press(f.sink, square(4, 2)));
  ASSERT_EQ(f.sink.size(), 1u);
  EXPECT_EQ(std::get<protocol::GameMove>(f.sink.requests()[0].record()),
            (protocol::GameMove{.x_from = 4, .y_from = 1, .x_to = 4, .y_to = 2}));
  EXPECT_EQ(f.game.moves_refused_locally, 0u);
}

TEST(SocialChess, OpponentMoveTheRulesRefuseStillGivesThePlayerTheTurn) {
  Fixture f;
  f.start(1);
  const auto lines = f.game.lines.size();
  ASSERT_TRUE(f.game.recv_opponent_turn(kBoard, opponent_move(4, 6, 4, 2)));
  EXPECT_EQ(f.game.state, GameState::PlayingMyTurn);
  EXPECT_EQ(f.game.lines.size(), lines);

  Fixture g;
  g.start(1);
  protocol::GameMoveData no_squares;
  ASSERT_TRUE(g.game.recv_opponent_turn(kBoard, no_squares));
  EXPECT_EQ(g.game.state, GameState::PlayingMyTurn);
  EXPECT_FALSE(g.game.recv_opponent_turn(kBoard, opponent_move(4, 6, 4, 4)));
  EXPECT_EQ(g.game.rejected_by_guard, 1u);
}

TEST(SocialChess, GameOverTextsAndTheReset) {
  struct Case {
    std::int32_t winner;
    std::string line;
    bool visible;
  };
  const std::string hint = "To join a game, select and use the game board.\n";
  const Case cases[] = {{-2, hint, false},
                        {-1, "The game has ended in a stalemate.  " + hint, true},
                        {0, "You are victorious!  " + hint, true},
                        {1, "You have been defeated!  " + hint, true}};
  for (const auto& c : cases) {
    Fixture f;
    f.start(0);
    f.game.on_board_press(f.sink, square(4, 1));
    EXPECT_FALSE(f.game.recv_game_over(ObjectId{3}, c.winner));
    ASSERT_TRUE(f.game.recv_game_over(kBoard, c.winner));
    EXPECT_EQ(f.game.lines, (decltype(f.game.lines){{0, c.line}})) << c.winner;
    EXPECT_EQ(f.game.visible, c.visible);
    EXPECT_EQ(f.game.state, GameState::NotPlaying);
    EXPECT_EQ(f.game.team, -1);
    EXPECT_EQ(f.game.current_game, ObjectId{});
    EXPECT_EQ(f.game.stalemate_button_state, 1u);
    EXPECT_EQ(f.game.board.selected, std::nullopt);
    EXPECT_EQ(f.game.board.logic.pieces.size(), 32u);
  }
}

TEST(SocialChess, ButtonsStalematePassResignAndQuit) {
  Fixture idle;
  EXPECT_TRUE(idle.game.on_button(idle.sink, kMiniGamePassButton));
  EXPECT_EQ(idle.game.lines.back(),
            (std::pair<std::uint32_t, std::string>{26, "You are not currently playing a game."}));
  EXPECT_TRUE(idle.sink.empty());
  EXPECT_FALSE(idle.game.on_button(idle.sink, 0x10000178));

  Fixture f;
  f.start(1);
  EXPECT_TRUE(f.game.on_button(f.sink, kMiniGameStalemateButton));
  EXPECT_TRUE(f.game.on_button(f.sink, kMiniGameStalemateButton));
  EXPECT_TRUE(f.game.on_button(f.sink, kMiniGamePassButton));
  ASSERT_EQ(f.sink.size(), 3u);
  EXPECT_EQ(std::get<protocol::GameStalemate>(f.sink.requests()[0].record()).on, 1);
  EXPECT_EQ(std::get<protocol::GameStalemate>(f.sink.requests()[1].record()).on, 0);
  EXPECT_TRUE(f.sink.requests()[2].get<protocol::GameMovePass>() != nullptr);
  f.sink.take();

  EXPECT_TRUE(f.game.on_button(f.sink, kMiniGameResignButton));
  EXPECT_TRUE(f.game.resign_prompt_pending);
  EXPECT_EQ(f.game.resign_dialog, 1u);
  f.game.recv_try_to_quit_game(f.sink, false);
  EXPECT_FALSE(f.game.resign_prompt_pending);
  EXPECT_TRUE(f.sink.empty());
  EXPECT_EQ(f.game.current_game, kBoard);

  f.game.on_button(f.sink, kMiniGameResignButton);
  f.game.recv_try_to_quit_game(f.sink, true);
  ASSERT_EQ(f.sink.size(), 1u);
  EXPECT_TRUE(f.sink.requests()[0].get<protocol::GameQuit>() != nullptr);
  EXPECT_EQ(f.game.state, GameState::NotPlaying);
  EXPECT_FALSE(f.game.visible);
  EXPECT_EQ(f.last_line(), "To join a game, select and use the game board.\n");
}

TEST(SocialChess, OpponentStalemateOffers) {
  Fixture f;
  f.start(1);
  EXPECT_TRUE(f.game.recv_opponent_stalemate(kBoard, true));
  EXPECT_EQ(f.last_line(),
            "Your opponent has declared a stalemate.  To agree, press your stalemate button.\n");
  EXPECT_TRUE(f.game.recv_opponent_stalemate(kBoard, false));
  EXPECT_EQ(f.last_line(), "Your opponent has retracted their offer of stalemate.\n");
  EXPECT_FALSE(f.game.recv_opponent_stalemate(ObjectId{2}, true));
  EXPECT_EQ(f.game.stalemate_offers, 2u);
}

TEST(SocialChess, MoveResultTexts) {
  const std::pair<std::int32_t, std::string> cases[] = {
      {1, "Move in progress.\n"},
      {2 | 0x400, "Move in progress.  Your opponent is in Check.\n"},
      {1 | 0x800, "You have checkmated your opponent!\n"},
      {-3, "Its not your turn, please wait for your opponents move.\n"},
      {-110,
       "You cannot castle after moving the King or Rook, try again.  It is your turn to "
       "move.\n"},
      {-100,
       "The selected piece cannot move that direction, try again.  It is your turn to "
       "move.\n"},
      {0, "That move is invalid, try again.  It is your turn to move.\n"},
      {-111, "That move is invalid, try again.  It is your turn to move.\n"},
  };
  for (const auto& [code, text] : cases)
    EXPECT_EQ(show_move_result(code), text) << code;
}

TEST(SocialChess, DrainMovesLinesIntoTheScrollAsLocalFeedback) {
  Fixture f;
  f.game.on_begin_game(f.sink, kBoard);
  f.game.on_begin_game(f.sink, kBoard);
  Scroll scroll;
  EXPECT_EQ(f.game.drain_minigame_text(scroll), 2u);
  EXPECT_TRUE(f.game.lines.empty());
  ASSERT_EQ(scroll.pending.size(), 2u);
  EXPECT_EQ(scroll.pending[0].chat_type, 0u);
  EXPECT_EQ(scroll.pending[1].chat_type, 26u);
  EXPECT_EQ(scroll.pending[1].feedback, local_feedback());
  EXPECT_EQ(f.game.drain_minigame_text(scroll), 0u);
}

}  // namespace
}  // namespace ostrel::client_model

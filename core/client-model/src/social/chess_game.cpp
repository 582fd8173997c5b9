#include <ostrel/client-model/social/chess_game.hpp>

#include <utility>

namespace ostrel::client_model {

namespace {

using rules::Coord;
using rules::GameState;
using rules::PieceType;
namespace result = rules::chess_result;

constexpr std::uint32_t kBoardSquares = 64;
constexpr const char* kJoinHint = "To join a game, select and use the game board.\n";

constexpr std::array<PieceType, 8> kPieceRow = {
    PieceType::Rook, PieceType::Knight, PieceType::Bishop, PieceType::Queen,
    PieceType::King, PieceType::Bishop, PieceType::Knight, PieceType::Rook,
};

bool has(std::int32_t r, std::int32_t flag) {
  return (r & flag) != 0;
}

const char* move_failure_reason(std::int32_t r) {
  switch (r) {
    case -110:
      return "You cannot castle after moving the King or Rook";
    case -109:
      return "You cannot castle through check";
    case -108:
      return "You cannot castle out of check";
    case -107:
      return "You can only move through empty squares";
    case -106:
      return "That move would put you in check";
    case -105:
      return "You cannot attack your own pieces";
    case -104:
      return "You cannot move off the board";
    case -103:
      return "The selected piece is not yours";
    case -102:
      return "You tried to move an empty square";
    case -101:
      return "The selected piece cannot move that far";
    case -100:
      return "The selected piece cannot move that direction";
    default:
      return "That move is invalid";
  }
}

bool in_game(const MiniGame& game) {
  return game.current_game.value != 0;
}

// A coordinate from the server's move record; anything that does not fit a signed value is
// off the board.
std::int32_t wire_coord(std::uint32_t v) {
  auto s = static_cast<std::int32_t>(v);
  return s < 0 ? -1 : s;
}

}  // namespace

void GameBoard::reset() {
  logic.board = {};
  logic.pieces.clear();
  logic.en_passant_attack_site = Coord{};
  logic.en_passant_victim_pos = Coord{};
  logic.cur_player = 0;
  logic.last_move_was_check = false;
  previous.reset();
  selected.reset();
  for (std::int32_t x = 0; x < 8; ++x)
    logic.place(kPieceRow[x], 0, x, 0);
  for (std::int32_t x = 0; x < 8; ++x)
    logic.place(PieceType::Pawn, 0, x, 1);
  for (std::int32_t x = 0; x < 8; ++x)
    logic.place(PieceType::Pawn, 1, x, 6);
  for (std::int32_t x = 0; x < 8; ++x)
    logic.place(kPieceRow[x], 1, x, 7);
  ++draws;
}

std::uint32_t GameBoard::commit_moves() {
  std::uint32_t captured = 0;
  if (previous) {
    for (std::size_t x = 0; x < 8; ++x) {
      for (std::size_t y = 0; y < 8; ++y) {
        const auto& before = (*previous)[x][y];
        const auto& now = logic.board[x][y];
        if (before && now && now != before)
          ++captured;
      }
    }
  }
  previous.reset();
  selected.reset();
  ++draws;
  return captured;
}

std::int32_t GameBoard::do_promotion(Coord square, std::int32_t r) {
  const rules::Piece* piece = logic.at(square.x, square.y);
  if (piece == nullptr)
    return r;
  const std::int32_t other = 1 - piece->player;
  logic.promote_to_queen(square.x, square.y);
  return r | logic.compute_check_result(other);
}

std::optional<std::uint32_t> GameBoard::cell_of_coord(std::int32_t x, std::int32_t y,
                                                      std::int32_t side) {
  if (x < 0 || x > 7 || y < 0 || y > 7)
    return std::nullopt;
  const std::int32_t s = side == 1 ? 8 * y - x + 7 : x - 8 * y + 56;
  if (s < 0 || s >= 64)
    return std::nullopt;
  return static_cast<std::uint32_t>(s);
}

Coord GameBoard::coord_of_cell(std::uint32_t cell, std::int32_t side) {
  if (cell >= kBoardSquares)
    return Coord{};
  const auto col = static_cast<std::int32_t>(cell % 8);
  const auto row = static_cast<std::int32_t>(cell / 8);
  if (side == 1)
    return Coord{7 - col, row};
  return Coord{col, 7 - row};
}

std::string show_move_result(std::int32_t r) {
  if (r > 0) {
    if (has(r, result::kCheckMatedOpponent))
      return "You have checkmated your opponent!\n";
    std::string text = "Move in progress.";
    text += has(r, result::kOpponentInCheck) ? "  Your opponent is in Check.\n" : "\n";
    return text;
  }
  if (r == -3)
    return "Its not your turn, please wait for your opponents move.\n";
  std::string text = move_failure_reason(r);
  text += ", try again.  It is your turn to move.\n";
  return text;
}

void MiniGame::add_line(std::string text, std::uint32_t type) {
  lines.emplace_back(type, std::move(text));
}

void MiniGame::game_end_reset(std::string result_text) {
  current_game = ObjectId{};
  state = GameState::NotPlaying;
  team = -1;
  stalemate = false;
  add_line(std::move(result_text) + kJoinHint);
  stalemate_button_state = 1;
  board.logic.cur_player = 0;
  board.logic.last_move_was_check = false;
  board.logic.en_passant_attack_site = Coord{};
  board.logic.en_passant_victim_pos = Coord{};
  board.selected.reset();
  tried_.reset();
}

void MiniGame::on_begin_game(RequestSink& sink, ObjectId game) {
  ++begin_games;
  visible = true;
  if (in_game(*this) && game == current_game) {
    ++joins_refused;
    add_line("You are already playing this game.", kChatError);
    return;
  }
  if (in_game(*this)) {
    ++joins_refused;
    add_line("You are already playing another game.", kChatError);
    return;
  }
  current_game = game;
  state = GameState::AttemptingToJoinGame;
  sink.send(
      protocol::GameJoin{.game_id = game.value, .which_team = static_cast<std::uint32_t>(-1)});
  ++joins_sent;
  resign_button_state = 1;
  add_line("Attempting to join game, please wait...\n");
}

bool MiniGame::recv_join_game_response(ObjectId game, std::int32_t joined_team) {
  if (!in_game(*this) || game != current_game || state != GameState::AttemptingToJoinGame) {
    ++rejected_by_guard;
    return false;
  }
  ++join_responses;
  if (joined_team == -1) {
    add_line("You could not join that game.\n");
    state = GameState::NotPlaying;
    current_game = ObjectId{};
    return true;
  }
  add_line("You have joined the game, waiting for all players to be ready.\n");
  state = GameState::WaitingForGameStart;
  team = joined_team;
  board.reset();
  tried_.reset();
  stalemate = false;
  return true;
}

bool MiniGame::recv_start_game(ObjectId game, std::int32_t first) {
  if (!in_game(*this) || game != current_game || state != GameState::WaitingForGameStart) {
    ++rejected_by_guard;
    return false;
  }
  ++starts;
  if (first == team) {
    state = GameState::PlayingMyTurn;
    add_line("The game has begun, it is your turn to move.\n");
  } else {
    state = GameState::PlayingNotMyTurn;
    add_line("The game has begun, waiting for your opponent to move.\n");
  }
  return true;
}

bool MiniGame::on_board_press(RequestSink& sink, std::uint32_t square) {
  if (state != GameState::PlayingMyTurn || square >= kBoardSquares)
    return false;
  const Coord at = GameBoard::coord_of_cell(square, team);
  if (!at.is_valid())
    return false;
  if (!board.selected) {
    const rules::Piece* piece = board.logic.at(at.x, at.y);
    if (piece == nullptr || piece->player != team)
      return false;
    board.selected = at;
  } else if (*board.selected == at) {
    board.selected.reset();
  } else {
    const Coord from = *board.selected;
    tried_ = Tried{board.logic, board.selected};
    board.previous = board.logic.board;
    std::int32_t r = board.logic.do_move(from.x, from.y, at.x, at.y);
    if (r <= 0) {
      board.selected.reset();
      ++moves_refused_locally;
      tried_.reset();
    } else {
      if (has(r, result::kPawnOnLastRank)) {
        r = board.do_promotion(at, r);
        ++promotions;
      }
      sink.send(protocol::GameMove{.x_from = from.x, .y_from = from.y, .x_to = at.x, .y_to = at.y});
      ++moves_sent;
      state = GameState::PlayingTryingToMove;
      board.selected = at;
    }
    add_line(show_move_result(r));
  }
  ++board.draws;
  return true;
}

bool MiniGame::recv_move_response(ObjectId game, std::int32_t r) {
  if (!in_game(*this) || game != current_game || state != GameState::PlayingTryingToMove) {
    ++rejected_by_guard;
    return false;
  }
  if (r <= 0) {
    // Putting back only the grid would leave the piece records, the en-passant squares and
    // the side to move as the refused move left them: the local rules would then think it
    // is the opponent's turn and refuse every further move. So the whole rules state and
    // the selection go back to how they stood before the move was tried.
    if (tried_) {
      board.logic = std::move(tried_->logic);
      board.selected = tried_->selected;
    } else if (board.previous) {
      board.logic.board = *board.previous;
    }
    tried_.reset();
    board.previous.reset();
    ++board.draws;
    ++moves_undone;
    state = GameState::PlayingMyTurn;
    add_line(show_move_result(r));
    return true;
  }
  tried_.reset();
  captures += board.commit_moves();
  ++moves_committed;
  state = GameState::PlayingNotMyTurn;
  add_line("Waiting for your opponent to move.\n");
  return true;
}

bool MiniGame::recv_opponent_turn(ObjectId game, const protocol::GameMoveData& move) {
  if (!in_game(*this) || game != current_game || state != GameState::PlayingNotMyTurn) {
    ++rejected_by_guard;
    return false;
  }
  ++opponent_moves;
  Coord from;
  Coord to;
  if (move.from && move.to) {
    from = Coord{wire_coord(move.from->first), wire_coord(move.from->second)};
    to = Coord{wire_coord(move.to->first), wire_coord(move.to->second)};
  }
  board.previous = board.logic.board;
  std::int32_t r = board.logic.do_move(from.x, from.y, to.x, to.y);
  captures += board.commit_moves();
  if (r > 0) {
    if (has(r, result::kPawnOnLastRank)) {
      if (board.logic.at(to.x, to.y) != nullptr)
        r = board.do_promotion(to, r);
      ++promotions;
    }
    if (has(r, result::kCheckMatedOpponent)) {
      add_line("You have been checkmated!\n");
    } else {
      std::string text = has(r, result::kOpponentInCheck) ? "You are in check!  " : "";
      add_line(text + "It is your turn to move.\n");
    }
    ++board.draws;
  }
  state = GameState::PlayingMyTurn;
  return true;
}

bool MiniGame::recv_opponent_stalemate(ObjectId game, bool on) {
  if (!in_game(*this) || game != current_game) {
    ++rejected_by_guard;
    return false;
  }
  ++stalemate_offers;
  add_line(on ? "Your opponent has declared a stalemate.  To agree, press your stalemate "
                "button.\n"
              : "Your opponent has retracted their offer of stalemate.\n");
  return true;
}

bool MiniGame::recv_game_over(ObjectId game, std::int32_t winner) {
  if (!in_game(*this) || game != current_game) {
    ++rejected_by_guard;
    return false;
  }
  ++game_overs;
  std::string text;
  if (winner == -2) {
    visible = false;
  } else if (winner == -1) {
    text = "The game has ended in a stalemate.  ";
  } else if (winner == team) {
    text = "You are victorious!  ";
  } else {
    text = "You have been defeated!  ";
  }
  game_end_reset(std::move(text));
  return true;
}

bool MiniGame::on_button(RequestSink& sink, std::uint32_t id) {
  if (id == kMiniGameStalemateButton || id == kMiniGamePassButton) {
    if (!in_game(*this)) {
      add_line("You are not currently playing a game.", kChatError);
      return true;
    }
    if (id == kMiniGameStalemateButton) {
      stalemate = !stalemate;
      sink.send(protocol::GameStalemate{.on = stalemate ? 1 : 0});
    } else {
      sink.send(protocol::GameMovePass{});
    }
    return true;
  }
  if (id == kMiniGameResignButton) {
    if (resign_dialog == 0) {
      resign_dialog = 1;
      resign_prompt_pending = true;
    }
    return true;
  }
  return false;
}

void MiniGame::recv_try_to_quit_game(RequestSink& sink, bool yes) {
  resign_dialog = 0;
  resign_prompt_pending = false;
  if (!yes)
    return;
  sink.send(protocol::GameQuit{});
  if (in_game(*this)) {
    game_end_reset("");
    visible = false;
  }
}

std::size_t MiniGame::drain_minigame_text(Scroll& scroll) {
  auto taken = std::exchange(lines, {});
  for (const auto& [type, text] : taken) {
    scroll.add_feedback_to_scroll(text, type, 0, local_feedback());
  }
  return taken.size();
}

}  // namespace ostrel::client_model

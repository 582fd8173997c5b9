#pragma once

// The client's side of a chess game on a board object: the join, start, move and game-over
// events, the squares the player presses, the panel's buttons, and the lines for the chat
// scroll. The position is mirrored with a local copy of the chess rules, which checks the
// player's moves before they are sent and replays the opponent's.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/board_messages.hpp>
#include <ostrel/rules/chess.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

using ChessGrid = decltype(rules::ChessLogic::board);

struct GameBoard {
  rules::ChessLogic logic;
  std::optional<ChessGrid> previous;
  std::optional<rules::Coord> selected;
  std::uint32_t draws = 0;

  void reset();
  // Ends a tried move; returns how many pieces it captured.
  std::uint32_t commit_moves();
  std::int32_t do_promotion(rules::Coord square, std::int32_t result);
  // The panel square (0 to 63, row by row from the player's top left) of a board square.
  static std::optional<std::uint32_t> cell_of_coord(std::int32_t x, std::int32_t y,
                                                    std::int32_t side);
  // The board square of a panel square; off the board for a square of 64 or more.
  static rules::Coord coord_of_cell(std::uint32_t cell, std::int32_t side);

  bool operator==(const GameBoard&) const = default;
};

// The text for a move result (a code from the local rules or the server).
std::string show_move_result(std::int32_t result);

inline constexpr std::uint32_t kMiniGameStalemateButton = 0x10000177;
inline constexpr std::uint32_t kMiniGamePassButton = 0x10000176;
inline constexpr std::uint32_t kMiniGameResignButton = 0x10000175;

struct MiniGame {
  GameBoard board;
  std::int32_t team = -1;
  ObjectId current_game;
  rules::GameState state = rules::GameState::NotPlaying;
  bool stalemate = false;
  std::uint32_t resign_dialog = 0;
  bool visible = false;
  std::uint32_t resign_button_state = 0;
  std::uint32_t stalemate_button_state = 0;
  std::vector<std::pair<std::uint32_t, std::string>> lines;
  bool resign_prompt_pending = false;

  std::uint32_t begin_games = 0;
  std::uint32_t joins_sent = 0;
  std::uint32_t joins_refused = 0;
  std::uint32_t join_responses = 0;
  std::uint32_t starts = 0;
  std::uint32_t moves_sent = 0;
  std::uint32_t moves_refused_locally = 0;
  std::uint32_t moves_committed = 0;
  std::uint32_t moves_undone = 0;
  std::uint32_t opponent_moves = 0;
  std::uint32_t captures = 0;
  std::uint32_t promotions = 0;
  std::uint32_t stalemate_offers = 0;
  std::uint32_t game_overs = 0;
  std::uint32_t rejected_by_guard = 0;

  void on_begin_game(RequestSink& sink, ObjectId game);
  bool on_button(RequestSink& sink, std::uint32_t id);
  bool on_board_press(RequestSink& sink, std::uint32_t square);
  void recv_try_to_quit_game(RequestSink& sink, bool yes);
  bool recv_join_game_response(ObjectId game, std::int32_t team);
  bool recv_start_game(ObjectId game, std::int32_t first);
  bool recv_move_response(ObjectId game, std::int32_t result);
  bool recv_opponent_turn(ObjectId game, const protocol::GameMoveData& move);
  bool recv_opponent_stalemate(ObjectId game, bool on);
  bool recv_game_over(ObjectId game, std::int32_t winner);

  // Moves every waiting line into the chat scroll as local feedback, in order; returns how
  // many there were.
  std::size_t drain_minigame_text(Scroll& scroll);

 private:
  // The whole rules state and selection from just before the player's move was tried, so a
  // move the server refuses leaves the game exactly as it stood.
  struct Tried {
    rules::ChessLogic logic;
    std::optional<rules::Coord> selected;
    bool operator==(const Tried&) const = default;
  };
  std::optional<Tried> tried_;

  void add_line(std::string text, std::uint32_t type = kChatDefault);
  void game_end_reset(std::string result_text);

 public:
  bool operator==(const MiniGame&) const = default;
};

}  // namespace ostrel::client_model

#pragma once

// The chess board for the mini-game tests: its id, the panel square of a board square, and an
// opponent's move as the server sends it.

#include <cstdint>
#include <utility>

#include <ostrel/client-model/social/chess_game.hpp>

namespace ostrel::client_model {
namespace {

constexpr ObjectId kBoard{0x7000'0001};

// Panel square of a board square for side 0.
inline std::uint32_t square(std::int32_t x, std::int32_t y) {
  return *GameBoard::cell_of_coord(x, y, 0);
}

inline protocol::GameMoveData opponent_move(std::uint32_t fx, std::uint32_t fy, std::uint32_t tx,
                                            std::uint32_t ty) {
  protocol::GameMoveData move;
  move.from = std::pair{fx, fy};
  move.to = std::pair{tx, ty};
  return move;
}

}  // namespace
}  // namespace ostrel::client_model

#include <ostrel/protocol/board_messages.hpp>
#include <ostrel/protocol/codecs.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Sample records of every board_messages message, made by the family test.
struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(BoardMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {GameJoin::OPCODE, "Game_Join"},
      {GameQuit::OPCODE, "Game_Quit"},
      {GameMove::OPCODE, "Game_Move"},
      {GameMovePass::OPCODE, "Game_MovePass"},
      {GameStalemate::OPCODE, "Game_Stalemate"},
      {GameJoinGameResponse::OPCODE, "Game_JoinGameResponse"},
      {GameStartGame::OPCODE, "Game_StartGame"},
      {GameMoveResponse::OPCODE, "Game_MoveResponse"},
      {GameOpponentTurn::OPCODE, "Game_OpponentTurn"},
      {GameOpponentStalemateState::OPCODE, "Game_OpponentStalemateState"},
      {GameGameOver::OPCODE, "Game_GameOver"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checks::table_name(row.code), row.table_name) << std::hex << row.code;
  }
}

// Each record, with every field set, round-trips and fails cleanly when cut anywhere.
template <class T>
void check_sample(const T& record) {
  checks::expect_round_trip(record);
  auto body = write_body(record);
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<T>(*body);
}

TEST(BoardMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    GameJoin v;
    v.game_id = 257;
    v.which_team = 258;
    check_sample(v);
  }
  {
    GameMove v;
    v.x_from = -2;
    v.y_from = -3;
    v.x_to = -4;
    v.y_to = -5;
    check_sample(v);
  }
  {
    GameStalemate v;
    v.on = -2;
    check_sample(v);
  }
  {
    GameJoinGameResponse v;
    v.game_id = 257;
    v.team = -3;
    check_sample(v);
  }
  {
    GameStartGame v;
    v.game_id = 257;
    v.team = -3;
    check_sample(v);
  }
  {
    GameMoveResponse v;
    v.game_id = 257;
    v.result = -3;
    check_sample(v);
  }
  {
    GameOpponentStalemateState v;
    v.game_id = 257;
    v.team = -3;
    v.on = -4;
    check_sample(v);
  }
  {
    GameGameOver v;
    v.game_id = 257;
    v.team_winner = -3;
    check_sample(v);
  }
}

TEST(BoardMessages, OpponentTurnsCarryWhatTheirMoveKindNames) {
  struct Case {
    const char* body;
    bool from, to, piece;
  };
  const Case cases[] = {
      {"01 00 00 00 02 00 00 00 04 00 00 00 05 00 00 50 03 00 00 00 04 00 00 00", true, false,
       false},
      {"01 00 00 00 02 00 00 00 05 00 00 00 05 00 00 50 03 00 00 00 04 00 00 00 05 00 00 00"
       "06 00 00 00",
       true, true, false},
      {"01 00 00 00 02 00 00 00 06 00 00 00 05 00 00 50 0B 00 00 00", false, false, true},
      {"01 00 00 00 02 00 00 00 07 00 00 00 05 00 00 50", false, false, false},
  };
  for (const Case& c : cases) {
    const Bytes body = hex(c.body);
    auto read = read_body<GameOpponentTurn>(ByteView(body));
    ASSERT_TRUE(read.has_value()) << c.body << ": " << read.error().message();
    EXPECT_EQ(read->move_data.from.has_value(), c.from) << c.body;
    EXPECT_EQ(read->move_data.to.has_value(), c.to) << c.body;
    EXPECT_EQ(read->move_data.piece_index.has_value(), c.piece) << c.body;
    checks::expect_body(*read, body);
    checks::expect_cut_everywhere<GameOpponentTurn>(body);
  }
  auto five = read_body<GameOpponentTurn>(ByteView(hex(cases[1].body)));
  ASSERT_TRUE(five.has_value());
  EXPECT_EQ(five->move_data.to, (std::pair<std::uint32_t, std::uint32_t>{5, 6}));
}

TEST(BoardMessages, AnOtherMoveKindWithStrayBytesIsRefused) {
  const Bytes body = hex("01 00 00 00 02 00 00 00 07 00 00 00 05 00 00 50 01 00 00 00");
  auto read = codecs::dec<GameOpponentTurn>(ByteView(body), kEventHeaderLen);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), MessageError::trailing_bytes(4));
}

TEST(BoardMessages, MovesCarrySignedSquares) {
  checks::expect_body(GameMove{-1, 2, 3, -4},
                      hex("FF FF FF FF 02 00 00 00 03 00 00 00 FC FF FF FF"));
  EXPECT_EQ(to_form(GameQuit{}), "GameQuit");
}

}  // namespace
}  // namespace ostrel::protocol

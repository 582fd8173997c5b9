#include <ostrel/protocol/opcodes.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace ostrel::protocol {
namespace {

using primitives::NetQueue;
using primitives::QueueKind;

std::string queue_name(const std::optional<NetQueue>& queue) {
  return queue ? primitives::to_form(*queue) : std::string("-");
}

TEST(OpcodeTable, HoldsTheRowsSortedAndUnique) {
  ASSERT_EQ(OPCODES.size(), 354u);
  EXPECT_EQ(OPCODES.front().opcode, 0x0003u);
  EXPECT_EQ(OPCODES.back().opcode, 0xF7EBu);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < OPCODES.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(OPCODES[i - 1].opcode, OPCODES[i].opcode) << "row " << i;
    }
    EXPECT_TRUE(names.insert(OPCODES[i].name).second) << OPCODES[i].name;
    EXPECT_FALSE(OPCODES[i].name.empty());
  }
}

TEST(OpcodeTable, DirectionAndQueueCountsMatchTheProtocol) {
  std::map<Direction, int> directions;
  std::map<std::string, int> send;
  std::map<std::string, int> recv;
  for (const OpcodeInfo& row : OPCODES) {
    ++directions[row.direction];
    ++send[queue_name(row.send_queue)];
    ++recv[queue_name(row.recv_queue)];
    for (const auto& queue : {row.send_queue, row.recv_queue}) {
      if (queue) {
        EXPECT_NE(queue->kind(), QueueKind::Other) << row.name;
      }
    }
    switch (row.direction) {
      case Direction::ServerToClient:
        EXPECT_FALSE(row.send_queue) << row.name;
        EXPECT_TRUE(row.recv_queue) << row.name;
        break;
      case Direction::ClientToServer:
        EXPECT_FALSE(row.recv_queue) << row.name;
        EXPECT_EQ(row.send_queue.has_value(), row.opcode != 0x0220) << row.name;
        break;
      case Direction::Both:
        EXPECT_TRUE(row.send_queue && row.recv_queue) << row.name;
        break;
    }
  }
  EXPECT_EQ(directions[Direction::ServerToClient], 182);
  EXPECT_EQ(directions[Direction::ClientToServer], 162);
  EXPECT_EQ(directions[Direction::Both], 10);
  const std::map<std::string, int> expected_send = {
      {"Weenie", 158}, {"Logon", 6}, {"Control", 4}, {"ClientCache", 3}, {"-", 183}};
  const std::map<std::string, int> expected_recv = {
      {"UiQueue", 169}, {"WorldObjects", 16}, {"ClientCache", 6}, {"Logon", 1}, {"-", 162}};
  EXPECT_EQ(send, expected_send);
  EXPECT_EQ(recv, expected_recv);
}

TEST(OpcodeTable, FamilyCountsMatchTheProtocol) {
  std::map<std::string, int> families;
  for (const OpcodeInfo& row : OPCODES) {
    ++families[std::string(row.name.substr(0, row.name.find('_')))];
  }
  const std::map<std::string, int> expected = {
      {"Qualities", 46},     {"Character", 38}, {"Allegiance", 31}, {"House", 30},
      {"Communication", 28}, {"Item", 20},      {"Trade", 16},      {"Combat", 15},
      {"Inventory", 14},     {"Magic", 13},     {"Movement", 12},   {"Login", 12},
      {"Fellowship", 12},    {"Social", 11},    {"Game", 11},       {"Writing", 10},
      {"Admin", 10},         {"DDD", 8},        {"Train", 4},       {"Misc", 4},
      {"Effects", 4},        {"Vendor", 3},     {"Object", 1},      {"Advocate", 1}};
  EXPECT_EQ(families, expected);
}

TEST(Opcode, InfoFindsEveryRowByItsCode) {
  for (const OpcodeInfo& row : OPCODES) {
    const OpcodeInfo* found = Opcode(row.opcode).info();
    ASSERT_NE(found, nullptr) << row.name;
    EXPECT_EQ(found, &row) << row.name;
    // Codes between rows are absent.
    if (row.opcode > 0 && (&row == OPCODES.data() || (&row - 1)->opcode != row.opcode - 1)) {
      EXPECT_EQ(Opcode(row.opcode - 1).info(), nullptr) << row.name;
    }
  }
}

TEST(Opcode, InfoYieldsNothingForCodesWithoutARow) {
  for (std::uint32_t code : {0x0000u, 0x0001u, 0x0002u, 0xF7ECu, 0xF7EDu, 0xF7EEu, 0xF7F8u, 0xF7FCu,
                             0xF7B0u, 0xF7B1u, 0x10000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Opcode(code).info(), nullptr) << std::hex << code;
    EXPECT_EQ(Opcode(code).name(), std::nullopt) << std::hex << code;
  }
}

TEST(Opcode, InfoOfNotableRows) {
  struct Case {
    std::uint32_t code;
    std::string_view name;
    std::optional<NetQueue> send;
    std::optional<NetQueue> recv;
    Direction direction;
  };
  const Case cases[] = {
      {0x0003, "Allegiance_AllegianceUpdateAborted", std::nullopt, NetQueue::UiQueue,
       Direction::ServerToClient},
      {0xF7EB, "DDD_EndDDDMessage", std::nullopt, NetQueue::ClientCache, Direction::ServerToClient},
      {0x0220, "Character_RemovePlayerPermission_UnusedCatalogueOpcode", std::nullopt, std::nullopt,
       Direction::ClientToServer},
      {0xF7DE, "Communication_QuentarChat", NetQueue::Logon, NetQueue::Logon, Direction::Both},
      {0x00A3, "Fellowship_Quit", NetQueue::Weenie, NetQueue::UiQueue, Direction::Both},
      {0xF745, "Item_CreateObject", std::nullopt, NetQueue::WorldObjects,
       Direction::ServerToClient},
      {0x0046, "Train_TrainSkill", NetQueue::Weenie, std::nullopt, Direction::ClientToServer},
      {0xF7EA, "DDD_OnEndDDD", NetQueue::ClientCache, NetQueue::ClientCache, Direction::Both},
  };
  for (const Case& c : cases) {
    const OpcodeInfo* row = Opcode(c.code).info();
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->opcode, c.code);
    EXPECT_EQ(row->name, c.name);
    EXPECT_EQ(Opcode(c.code).name(), c.name);
    EXPECT_EQ(row->send_queue, c.send) << c.name;
    EXPECT_EQ(row->recv_queue, c.recv) << c.name;
    EXPECT_EQ(row->direction, c.direction) << c.name;
  }
}

TEST(Opcode, TextFormNamesTheRowWhenThereIsOne) {
  EXPECT_EQ(to_string(Opcode(0x0003)), "Opcode(0x0003 Allegiance_AllegianceUpdateAborted)");
  EXPECT_EQ(to_string(Opcode(0x0013)), "Opcode(0x0013 Login_PlayerDescription)");
  EXPECT_EQ(to_string(Opcode(0x0002)), "Opcode(0x0002)");
  EXPECT_EQ(to_string(Opcode(0xF7B1)), "Opcode(0xF7B1)");
  EXPECT_EQ(to_string(Opcode(0x10000)), "Opcode(0x10000)");
  EXPECT_EQ(primitives::to_form(Opcode(0xF7DE)), "Opcode(0xF7DE Communication_QuentarChat)");
}

TEST(Opcode, FormatsThroughFmtAsItsTextForm) {
  EXPECT_EQ(fmt::format("sent {}", Opcode(0x0046)), "sent Opcode(0x0046 Train_TrainSkill)");
  EXPECT_EQ(fmt::format("{}", Opcode(0xF7F8)), "Opcode(0xF7F8)");
}

TEST(Opcode, LabelIsTheNameOrTheHexCode) {
  EXPECT_EQ(opcode_label(0x0013), "Login_PlayerDescription");
  EXPECT_EQ(opcode_label(0xF7F8), "0xF7F8");
  EXPECT_EQ(opcode_label(0x0002), "0x0002");
  EXPECT_EQ(opcode_label(0x12345), "0x12345");
}

TEST(Opcode, ByNameFindsTheRow) {
  const OpcodeInfo* row = opcode_by_name("Communication_QuentarChat");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->opcode, 0xF7DEu);
  EXPECT_EQ(opcode_by_name("DDD_EndDDDMessage"), &OPCODES.back());
  EXPECT_EQ(opcode_by_name("Communication"), nullptr);
  EXPECT_EQ(opcode_by_name(""), nullptr);
}

TEST(Opcode, RowTextFormIsTheRecordForm) {
  EXPECT_EQ(primitives::to_form(*Opcode(0x00A3).info()),
            "OpcodeInfo { name: \"Fellowship_Quit\", opcode: 163, send_queue: Some(Weenie), "
            "recv_queue: Some(UiQueue), direction: Both }");
  EXPECT_EQ(primitives::to_form(Direction::ServerToClient), "ServerToClient");
  EXPECT_EQ(primitives::to_form(Direction::ClientToServer), "ClientToServer");
}

}  // namespace
}  // namespace ostrel::protocol

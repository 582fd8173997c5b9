#include <ostrel/client-model/objects/request_kind_table.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <ostrel/protocol/opcodes.hpp>

namespace ostrel::client_model {
namespace {

TEST(RequestKinds, TableRowsStandAtTheirKindNumber) {
  ASSERT_EQ(kRequestKinds.size(), 151U);
  for (std::size_t i = 0; i < kRequestKinds.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kRequestKinds[i].kind), i) << kRequestKinds[i].name;
  }
}

TEST(RequestKinds, PinnedRows) {
  struct Case {
    RequestKind kind;
    std::size_t number;
    const char* record;
    std::uint16_t opcode;
    const char* fields;
  };
  const Case cases[] = {
      {RequestKind::GetAndWieldItem, 0, "InventoryGetAndWieldItem", 0x001A,
       "item ObjectId, slot u32"},
      {RequestKind::QuentarChat, 26, "SendToRoomById", 0xF7DE,
       "context u32, room u32, text text, extra ExtraBlob"},
      {RequestKind::TestSpellFormula, 80, "MagicTestSpellFormula", 0x004B,
       "components 8 x u32, target ObjectId"},
      {RequestKind::CharacterOptionsEvent, 102, "CharacterCharacterOptionsEvent", 0x01A1,
       "module PlayerModule"},
      {RequestKind::TeleToPkArena, 106, "CharacterTeleToPkArena", 0x0027, ""},
      {RequestKind::GameStalemate, 150, "GameStalemate", 0x026E, "on i32"},
  };
  for (const Case& c : cases) {
    const RequestKindInfo& info = request_kind_info(c.kind);
    EXPECT_EQ(static_cast<std::size_t>(c.kind), c.number);
    EXPECT_EQ(info.record, c.record);
    EXPECT_EQ(info.opcode, c.opcode);
    EXPECT_EQ(info.fields, c.fields);
  }
}

TEST(RequestKinds, NamesAndOpcodesAreUnique) {
  std::set<std::string_view> names;
  std::set<std::uint16_t> opcodes;
  for (const RequestKindInfo& info : kRequestKinds) {
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
    EXPECT_TRUE(opcodes.insert(info.opcode).second) << info.name;
  }
}

// Each request goes out as the message of its opcode: the message codec's table must know
// that opcode by the same name and let the client send it.
TEST(RequestKinds, EveryOpcodeIsAClientMessageOfTheCodecTable) {
  for (const RequestKindInfo& info : kRequestKinds) {
    const protocol::OpcodeInfo* row = protocol::opcode_info(info.opcode);
    ASSERT_NE(row, nullptr) << info.name;
    EXPECT_EQ(row->name, info.message) << info.name;
    EXPECT_NE(row->direction, protocol::Direction::ServerToClient) << info.name;
  }
}

}  // namespace
}  // namespace ostrel::client_model

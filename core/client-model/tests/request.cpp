#include <ostrel/client-model/request.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/actions.hpp>

namespace ostrel::client_model {
namespace {

using primitives::ObjectId;
using protocol::Bytes;

TEST(ModelRequest, KindIsTheRecordsPositionInTheKindsList) {
  const Request force{protocol::ObjectSendForceObjdesc{ObjectId{0x50000001}}};
  EXPECT_EQ(force.kind(), RequestKind::ForceObjdesc);
  EXPECT_EQ(static_cast<int>(force.kind()), 23);
  EXPECT_EQ(force.opcode(), 0xF6EA);
  EXPECT_EQ(force.info().record, "ObjectSendForceObjdesc");

  const Request stalemate{protocol::GameStalemate{1}};
  EXPECT_EQ(stalemate.kind(), RequestKind::GameStalemate);
  EXPECT_EQ(static_cast<int>(stalemate.kind()), 150);

  static_assert(kRequestKindOf<protocol::InventoryGetAndWieldItem> == RequestKind::GetAndWieldItem);
  static_assert(kRequestKindOf<protocol::SendToRoomById> == RequestKind::QuentarChat);
  static_assert(kRequestKindOf<protocol::ComponentLevelRequest> ==
                RequestKind::SetDesiredComponentLevel);
  static_assert(kRequestKindOf<protocol::CharacterCharacterOptionsEvent> ==
                RequestKind::CharacterOptionsEvent);
}

TEST(ModelRequest, GetGivesTheRecordOnlyForItsOwnKind) {
  const Request drop{protocol::InventoryDropItem{ObjectId{7}}};
  ASSERT_NE(drop.get<protocol::InventoryDropItem>(), nullptr);
  EXPECT_EQ(drop.get<protocol::InventoryDropItem>()->item, ObjectId{7});
  EXPECT_EQ(drop.get<protocol::InventoryUseEvent>(), nullptr);
}

TEST(ModelRequest, BareMessageIsOpcodeThenBody) {
  const Request force{protocol::ObjectSendForceObjdesc{ObjectId{0x50000001}}};
  const Bytes expected{0xEA, 0xF6, 0x00, 0x00, 0x01, 0x00, 0x00, 0x50};
  auto blob = force.write_blob();
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(*blob, expected);
  auto body = force.write_body();
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(*body, Bytes(expected.begin() + 4, expected.end()));
}

TEST(ModelRequest, GameActionCarriesSequenceThenActionType) {
  const Request use{protocol::InventoryUseWithTargetEvent{ObjectId{0x80000002}, ObjectId{9}}};
  auto packed = use.pack_action(3);
  ASSERT_TRUE(packed.has_value());
  const Bytes expected{0xB1, 0xF7, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x35, 0x00,
                       0x00, 0x00, 0x02, 0x00, 0x00, 0x80, 0x09, 0x00, 0x00, 0x00};
  EXPECT_EQ(*packed, expected);

  // A kind without fields is the 12-byte header alone.
  const Request ping{protocol::CharacterRequestPing{}};
  auto bare = ping.pack_action(1);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(*bare, protocol::pack_fieldless_action(1, 0x01E9));
}

TEST(ModelRequest, TextIsWrittenAsTheCatalogueWritesIt) {
  // u16 length, the bytes, zero padding to a multiple of four counted from the message start.
  const Request talk{protocol::CommunicationTalk{"Hail"}};
  auto blob = talk.write_blob();
  ASSERT_TRUE(blob.has_value());
  const Bytes expected{0x15, 0x00, 0x00, 0x00, 0x04, 0x00, 'H', 'a', 'i', 'l', 0x00, 0x00};
  EXPECT_EQ(*blob, expected);
  // The same text inside the action wrapper keeps its padding.
  const auto ours = talk.pack_action(2);
  const auto codec = protocol::pack_action(2, protocol::CommunicationTalk{"Hail"});
  ASSERT_TRUE(ours.has_value() && codec.has_value());
  EXPECT_EQ(*ours, *codec);
}

template <std::size_t... I>
std::vector<Request> one_request_of_each_kind(std::index_sequence<I...>) {
  return {Request{std::variant_alternative_t<I, RequestRecord>{}}...};
}

struct KindCheck {
  bool opcode_first = false;
  bool reads_back = false;
  bool action_is_header_then_body = false;
};

std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

KindCheck check_kind(const Request& request) {
  KindCheck check;
  const auto blob = request.write_blob();
  if (!blob || blob->size() < 4) {
    return check;
  }
  check.opcode_first = u32_at(*blob, 0) == request.info().opcode;
  std::visit(
      [&](const auto& record) {
        using Record = std::decay_t<decltype(record)>;
        const protocol::ByteView body(blob->data() + 4, blob->size() - 4);
        const auto back = protocol::read_body<Record>(body);
        check.reads_back = back.has_value() && *back == record;
      },
      request.record());
  const auto action = request.pack_action(7);
  check.action_is_header_then_body =
      action.has_value() && action->size() == blob->size() + 8 && u32_at(*action, 0) == 0xF7B1 &&
      u32_at(*action, 4) == 7 && u32_at(*action, 8) == request.info().opcode &&
      std::equal(blob->begin() + 4, blob->end(), action->begin() + 12);
  return check;
}

// Every kind, built from its record's defaults, goes out under its own opcode, reads back as
// the record it was built from, and goes inside the action wrapper unchanged.
TEST(ModelRequest, EveryKindRoundTripsUnderItsOpcode) {
  const std::vector<Request> all =
      one_request_of_each_kind(std::make_index_sequence<kRequestKindCount>{});
  ASSERT_EQ(all.size(), kRequestKindCount);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string name(kRequestKinds[i].name);
    EXPECT_EQ(static_cast<std::size_t>(all[i].kind()), i) << name;
    const KindCheck check = check_kind(all[i]);
    EXPECT_TRUE(check.opcode_first) << name;
    EXPECT_TRUE(check.reads_back) << name;
    EXPECT_TRUE(check.action_is_header_then_body) << name;
  }
}

TEST(ModelRequest, RecordingKeepsOrderAndRepeats) {
  RecordingRequests sink;
  RequestSink& as_sink = sink;
  as_sink.send(protocol::ObjectSendForceObjdesc{ObjectId{2}});
  as_sink.send(protocol::CombatQueryHealth{ObjectId{5}});
  as_sink.send(protocol::ObjectSendForceObjdesc{ObjectId{2}});
  ASSERT_EQ(sink.size(), 3U);
  EXPECT_EQ(sink.requests()[0].kind(), RequestKind::ForceObjdesc);
  EXPECT_EQ(sink.requests()[1].kind(), RequestKind::QueryHealth);
  EXPECT_EQ(sink.requests()[2], sink.requests()[0]);

  const std::vector<Request> taken = sink.take();
  EXPECT_EQ(taken.size(), 3U);
  EXPECT_TRUE(sink.empty());
  as_sink.send(protocol::CharacterRequestPing{});
  ASSERT_EQ(sink.size(), 1U);
  EXPECT_EQ(sink.requests()[0].kind(), RequestKind::RequestPing);
}

TEST(ModelRequest, FormNamesTheKindAroundTheRecord) {
  const Request force{protocol::ObjectSendForceObjdesc{ObjectId{0x50000001}}};
  std::string record_form;
  protocol::write_form(record_form, protocol::ObjectSendForceObjdesc{ObjectId{0x50000001}});
  EXPECT_EQ(primitives::to_form(force), "ForceObjdesc(" + record_form + ")");
  EXPECT_NE(record_form.find("ObjectSendForceObjdesc"), std::string::npos);
}

TEST(ModelRequest, SpellbookFilterIsSentUnchecked) {
  RecordingRequests sink;
  send_spellbook_filter(sink, 0x3FFF);
  ASSERT_EQ(sink.size(), 1U);
  const auto* filter = sink.requests()[0].get<protocol::CharacterSpellbookFilterEvent>();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->filter_mask, 0x3FFFU);
}

}  // namespace
}  // namespace ostrel::client_model

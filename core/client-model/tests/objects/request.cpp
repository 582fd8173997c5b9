#include <ostrel/client-model/objects/request.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/client-net/outbound.hpp>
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

// The request goes out on the session's one road: its record through the outbound builder,
// which reads the master opcode table and keeps the running action sequence.
protocol::Result<client_net::OutboundMessage> sent(const Request& request, std::uint32_t& counter) {
  return std::visit(
      [&](const auto& record) { return client_net::outbound::build(counter, record); },
      request.record());
}

TEST(ModelRequest, BareMessageIsOpcodeThenBody) {
  const Request force{protocol::ObjectSendForceObjdesc{ObjectId{0x50000001}}};
  const Bytes expected{0xEA, 0xF6, 0x00, 0x00, 0x01, 0x00, 0x00, 0x50};
  std::uint32_t counter = 0;
  auto blob = sent(force, counter);
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(blob->blob, expected);
  EXPECT_FALSE(blob->game_action);
  EXPECT_EQ(counter, 0U);
  auto body = force.write_body();
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(*body, Bytes(expected.begin() + 4, expected.end()));
}

TEST(ModelRequest, GameActionCarriesSequenceThenActionType) {
  const Request use{protocol::InventoryUseWithTargetEvent{ObjectId{0x80000002}, ObjectId{9}}};
  std::uint32_t counter = 2;
  auto packed = sent(use, counter);
  ASSERT_TRUE(packed.has_value());
  const Bytes expected{0xB1, 0xF7, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x35, 0x00,
                       0x00, 0x00, 0x02, 0x00, 0x00, 0x80, 0x09, 0x00, 0x00, 0x00};
  EXPECT_EQ(packed->blob, expected);
  EXPECT_EQ(packed->sequence, 3U);

  // A kind without fields is the 12-byte header alone.
  const Request ping{protocol::CharacterRequestPing{}};
  counter = 0;
  auto bare = sent(ping, counter);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->blob, protocol::pack_fieldless_action(1, 0x01E9));
}

TEST(ModelRequest, TextIsWrittenAsTheCatalogueWritesIt) {
  // u16 length, the bytes, zero padding to a multiple of four counted from the message start.
  const Request talk{protocol::CommunicationTalk{"Hail"}};
  auto body = talk.write_body();
  ASSERT_TRUE(body.has_value());
  const Bytes expected{0x04, 0x00, 'H', 'a', 'i', 'l', 0x00, 0x00};
  EXPECT_EQ(*body, expected);
  // The same text inside the action wrapper keeps its padding.
  std::uint32_t counter = 1;
  const auto action = sent(talk, counter);
  ASSERT_TRUE(action.has_value());
  Bytes wrapped = protocol::pack_fieldless_action(2, 0x0015);
  wrapped.insert(wrapped.end(), expected.begin(), expected.end());
  EXPECT_EQ(action->blob, wrapped);
}

template <std::size_t... I>
std::vector<Request> one_request_of_each_kind(std::index_sequence<I...>) {
  return {Request{std::variant_alternative_t<I, RequestRecord>{}}...};
}

struct KindCheck {
  bool opcode_first = false;
  bool reads_back = false;
  bool header_then_body = false;
};

std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

KindCheck check_kind(const Request& request) {
  KindCheck check;
  std::uint32_t counter = 6;
  const auto message = sent(request, counter);
  const auto body = request.write_body();
  if (!message || !body) {
    return check;
  }
  const Bytes& blob = message->blob;
  // A game action is the wrapper, the sequence, then the opcode; a bare message the opcode.
  const std::size_t header = message->game_action ? 12 : 4;
  if (blob.size() < header) {
    return check;
  }
  check.opcode_first = u32_at(blob, header - 4) == request.info().opcode;
  std::visit(
      [&](const auto& record) {
        using Record = std::decay_t<decltype(record)>;
        const protocol::ByteView rest(blob.data() + header, blob.size() - header);
        const auto back = protocol::read_body<Record>(rest);
        check.reads_back = back.has_value() && *back == record;
      },
      request.record());
  const bool header_right =
      !message->game_action || (u32_at(blob, 0) == 0xF7B1 && u32_at(blob, 4) == 7 &&
                                message->sequence == 7U && counter == 7);
  check.header_then_body = header_right && blob.size() == header + body->size() &&
                           std::equal(body->begin(), body->end(), blob.begin() + header);
  return check;
}

// Every kind, built from its record's defaults, goes out under its own opcode, reads back as
// the record it was built from, and carries its body unchanged after the header.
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
    EXPECT_TRUE(check.header_then_body) << name;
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

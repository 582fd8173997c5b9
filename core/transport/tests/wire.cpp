#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/optional.hpp>
#include <ostrel/transport/packet.hpp>

#include "datagram.hpp"

namespace ostrel::transport {
namespace {

using testing::Bytes;
using testing::Datagram;
using testing::filled;
using testing::Frag;
using testing::id_list;
using testing::u32_body;

std::expected<ParsedPacket, NetError> parse(const Bytes& b) {
  return ParsedPacket::parse(b);
}

TEST(ParsedPacket, EmptyHeaderOnlyDatagramParses) {
  Datagram d;
  auto p = parse(d.bytes());
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_TRUE(p->sections.empty());
  EXPECT_TRUE(p->fragments.empty());
  EXPECT_EQ(p->expected_checksum(0), d.checksum());
  EXPECT_EQ(p->header.checksum_, d.checksum());
}

struct Rejection {
  std::string name;
  Bytes datagram;
  NetError error;
  std::string text;
};

Bytes with_datalen(Datagram d, int datalen) {
  d.datalen_override = datalen;
  return d.bytes();
}

std::vector<Rejection> rejections() {
  std::vector<Rejection> r;
  r.push_back({"too short", Bytes(19, 0), NetError::datagram_too_short(19),
               "datagram is 19 bytes, shorter than the 20-byte ProtoHeader"});
  {
    // The threshold is checked before the length comparison: this one does not match.
    Datagram d;
    r.push_back({"datalen threshold", with_datalen(d, 0xFFE1), NetError::datalen_rejected(0xFFE1),
                 "datalen_ = 65505 is at or above the 0xFFE1 rejection threshold"});
  }
  {
    Datagram d;
    d.recipient = 256;
    d.flags = 0x10000000;  // undefined, but the recipient test comes first
    r.push_back({"recipient", d.bytes(), NetError::recipient_too_large(256),
                 "recipient id 256 does not fit the 256-entry receiver table"});
  }
  {
    Datagram d;
    d.flags = 0x10800004;
    r.push_back({"undefined bits", d.bytes(), NetError::undefined_bits(0x10800000),
                 "header_ carries undefined bit(s) 0x10800000 at or above 0x100"});
  }
  {
    Datagram d;
    d.raw({1, 2, 3});
    r.push_back({"datalen mismatch", with_datalen(d, 4), NetError::datalen_mismatch(4, 3),
                 "datalen_ = 4 but 3 bytes follow the header"});
  }
  {
    Datagram d;
    d.flags = 0x4000;
    d.raw({1, 2});
    r.push_back({"short ack", d.bytes(), NetError::section_too_short(0x4000, 4, 2),
                 "optional header 0x00004000 needs 4 bytes, 2 remain"});
  }
  {
    Datagram d;
    d.flags = 0x1000;
    Bytes body = u32_body(115);
    body.resize(4 + 4 * 115);
    d.section(body);
    r.push_back({"115 resend ids", d.bytes(), NetError::too_many_sequence_ids(0x1000, 115),
                 "optional header 0x00001000 declares 115 sequence ids, the cap is 114"});
  }
  {
    Datagram d;
    d.flags = 0x2000;
    d.section(id_list({1, 2, 3}));
    d.payload.resize(d.payload.size() - 1);
    r.push_back({"short reject list", d.bytes(), NetError::section_too_short(0x2000, 16, 15),
                 "optional header 0x00002000 needs 16 bytes, 15 remain"});
  }
  {
    Datagram d;
    d.flags = 0x4000;
    d.section(u32_body(9)).raw({0xAA});
    r.push_back({"bytes after sections", d.bytes(), NetError::leftover_bytes(1),
                 "1 unconsumed byte(s) after parsing; the client requires an exact fit"});
  }
  {
    Datagram d;
    d.seq = 1;
    d.flags = 0x6;
    d.fragment(Frag{.data = filled(10)}).raw(Bytes(16, 0));
    r.push_back({"16 trailing bytes", d.bytes(), NetError::leftover_bytes(16),
                 "16 unconsumed byte(s) after parsing; the client requires an exact fit"});
  }
  {
    Datagram d;
    d.seq = 1;
    d.flags = 0x6;
    d.fragment(Frag{.data = {}, .size_override = 15}).raw({0});
    r.push_back({"fragment size 15", d.bytes(), NetError::fragment_size(15),
                 "fragment declares size 15, outside 16..=464"});
  }
  {
    Datagram d;
    d.seq = 1;
    d.flags = 0x6;
    d.fragment(Frag{.data = filled(449)});
    r.push_back({"fragment size 465", d.bytes(), NetError::fragment_size(465),
                 "fragment declares size 465, outside 16..=464"});
  }
  {
    Datagram d;
    d.seq = 1;
    d.flags = 0x6;
    d.fragment(Frag{.data = filled(40), .size_override = 16 + 41});
    r.push_back({"fragment truncated", d.bytes(), NetError::fragment_truncated(57, 56),
                 "fragment declares size 57 but 56 bytes remain"});
  }
  {
    Datagram d;
    d.flags = 0x00044000;  // ConnectRequest beside AckSequence
    d.section(u32_body(3)).section(filled(32));
    r.push_back({"exclusive", d.bytes(), NetError::exclusive_violated(0x00040000),
                 "optional header 0x00040000 is exclusive but the packet carries other sections"});
  }
  {
    Datagram d;
    d.seq = 5;
    d.flags = 0x4002;  // AckSequence alone is disposable: no encryption allowed
    d.section(u32_body(3));
    r.push_back({"ack encrypted", d.bytes(), NetError::encryption_mismatch(true, false),
                 "EncryptedChecksum (true) disagrees with needs-encryption (false): a packet is "
                 "encrypted iff it carries fragments or a non-disposable optional header"});
  }
  {
    Datagram d;
    d.seq = 5;
    d.flags = 0x01000000;  // TimeSync must be encrypted
    d.section(filled(8));
    r.push_back({"time sync plain", d.bytes(), NetError::encryption_mismatch(false, true),
                 "EncryptedChecksum (false) disagrees with needs-encryption (true): a packet is "
                 "encrypted iff it carries fragments or a non-disposable optional header"});
  }
  {
    Datagram d;
    d.flags = 0x01000002;
    d.section(filled(8));
    r.push_back({"zero sequence", d.bytes(), NetError::zero_sequence(),
                 "encrypted packet has sequence number 0"});
  }
  {
    Datagram d;
    d.seq = 1;
    d.flags = 0x4;  // BlobFragments with no fragment still needs encryption
    r.push_back({"empty blob fragments", d.bytes(), NetError::encryption_mismatch(false, true),
                 "EncryptedChecksum (false) disagrees with needs-encryption (true): a packet is "
                 "encrypted iff it carries fragments or a non-disposable optional header"});
  }
  return r;
}

TEST(ParsedPacket, EveryRejectionByNameAndText) {
  for (const auto& c : rejections()) {
    auto p = parse(c.datagram);
    ASSERT_FALSE(p) << c.name;
    EXPECT_EQ(p.error(), c.error) << c.name << ": " << primitives::to_form(p.error());
    EXPECT_EQ(p.error().message(), c.text) << c.name;
  }
}

TEST(NetError, OneTypeForTheWireTheSocketAndTheAddresses) {
  EXPECT_TRUE(NetError::datalen_mismatch(4, 3).malformed());
  EXPECT_TRUE(NetError::payload_too_long(70000).malformed());
  const NetError in_use = NetError::socket(98, "Address already in use");
  const NetError host = NetError::bad_host(":7000", "no host name");
  const NetError nic = NetError::bad_interface("eth9", "no such interface");
  for (const NetError& e : {in_use, host, nic}) {
    EXPECT_FALSE(e.malformed()) << primitives::to_form(e);
  }
  EXPECT_EQ(in_use.message(), "socket: Address already in use");
  EXPECT_EQ(nic.message(), "bad interface specification \"eth9\": no such interface");
  EXPECT_EQ(primitives::to_form(in_use), "Socket { code: 98, text: \"Address already in use\" }");
  EXPECT_EQ(primitives::to_form(host), "BadHost { spec: \":7000\", reason: \"no host name\" }");
  EXPECT_EQ(primitives::to_form(nic.kind), "BadInterface");
}

TEST(NetError, DiagnosticForm) {
  EXPECT_EQ(primitives::to_form(NetError::section_too_short(0x4000, 4, 2)),
            "SectionTooShort { bit: 0x00004000, needed: 4, left: 2 }");
  EXPECT_EQ(primitives::to_form(NetError::encryption_mismatch(true, false)),
            "EncryptionMismatch { encrypted: true, needs_encryption: false }");
  EXPECT_EQ(primitives::to_form(NetError::zero_sequence()), "ZeroSequence");
}

TEST(ParsedPacket, LoginRequestSectionLengths) {
  auto login = [](const Bytes& body) {
    Datagram d;
    d.flags = 0x00010000;
    d.raw(body);
    return parse(d.bytes());
  };
  // "1802": 2 + 4 bytes padded to 8, then the authenticator length 3 and its bytes.
  Bytes good = {4, 0, '1', '8', '0', '2', 0, 0, 3, 0, 0, 0, 7, 8, 9};
  auto ok = login(good);
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(*ok->section(0x00010000), good);

  EXPECT_EQ(login({4}).error(), NetError::string_overrun());
  EXPECT_EQ(login({0xFF, 0xFF, 1, 0, 0}).error(), NetError::string_overrun());
  EXPECT_EQ(login({9, 0, 'a', 'b'}).error(), NetError::string_overrun());
  EXPECT_EQ(login({2, 0, 'a', 'b', 1, 0}).error(), NetError::section_too_short(0x00010000, 8, 6));
  EXPECT_EQ(login({2, 0, 'a', 'b', 0xE1, 0xFF, 0, 0}).error(),
            NetError::section_too_short(0x00010000, 0xFFE1, 8));
  EXPECT_EQ(login({2, 0, 'a', 'b', 5, 0, 0, 0, 1}).error(),
            NetError::section_too_short(0x00010000, 13, 9));
}

TEST(ParsedPacket, AcceptedEdgeCases) {
  {
    Datagram d;
    d.recipient = 255;
    d.flags = 0x08;  // unnamed low bit: accepted and ignored
    auto p = parse(d.bytes());
    ASSERT_TRUE(p) << p.error().message();
  }
  {
    // 0xFFE0 passes the header check; the bytes are then leftovers of a plain packet.
    Datagram d;
    d.raw(Bytes(0xFFE0, 0));
    EXPECT_EQ(parse(d.bytes()).error(), NetError::leftover_bytes(0xFFE0));
  }
  {
    Datagram d;
    d.flags = 0x00040000;
    d.section(filled(32));
    auto p = parse(d.bytes());
    ASSERT_TRUE(p) << p.error().message();
    EXPECT_EQ(p->sections.size(), 1u);
  }
  {
    Datagram d;
    d.seq = 9;
    d.flags = 0x6;
    // Size 16 is an empty fragment; it is read only while more than 16 bytes remain.
    d.fragment(Frag{.data = {}}).fragment(Frag{.data = {5}});
    auto p = parse(d.bytes());
    ASSERT_TRUE(p) << p.error().message();
    ASSERT_EQ(p->fragments.size(), 2u);
    EXPECT_TRUE(p->fragments[0].data.empty());
    EXPECT_EQ(p->fragments[1].data, Bytes{5});
  }
}

TEST(ParsedPacket, SectionsAndFragmentsWithTheirHashes) {
  Datagram d;
  d.seq = 0x105;
  d.flags = 0x0A004006;  // Flow, EchoRequest, AckSequence, fragments, encrypted
  d.recipient = 0x0B;
  d.interval = 0x22;
  d.iteration = 3;
  d.key = 0xCAFEBABE;
  d.section(u32_body(0x104));
  d.section(u32_body(0x3F800000));
  d.section({0x10, 0x20, 0x30, 0x40, 0x05, 0x00});
  d.fragment(Frag{.id = 0x0300000200000007, .count = 2, .index = 1, .queue = 9, .data = filled(7)});
  d.fragment(
      Frag{.id = 0x0300000300000008, .count = 1, .index = 0, .queue = 10, .data = filled(448, 3)});
  auto p = parse(d.bytes());
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->header.seq_, 0x105u);
  EXPECT_EQ(p->header.recipient_, 0x0B);
  EXPECT_EQ(p->header.interval_, 0x22);
  EXPECT_EQ(p->header.iteration_, 3);
  ASSERT_EQ(p->sections.size(), 3u);
  EXPECT_EQ(*p->section(0x4000), u32_body(0x104));
  EXPECT_EQ(p->section(0x08000000)->size(), 6u);
  ASSERT_EQ(p->fragments.size(), 2u);
  EXPECT_EQ(p->fragments[0].header.id, 0x0300000200000007u);
  EXPECT_EQ(p->fragments[0].header.index, 1);
  EXPECT_EQ(p->fragments[0].header.queue, 9);
  EXPECT_EQ(p->fragments[0].data, filled(7));
  EXPECT_EQ(p->fragments[1].data, filled(448, 3));
  EXPECT_EQ(p->payload_hash, d.payload_sum);
  EXPECT_EQ(p->expected_checksum(0xCAFEBABE), d.checksum());
  EXPECT_NE(p->expected_checksum(0xCAFEBABF), d.checksum());
}

TEST(PacketView, ReadsInPlaceWhatTheOwnedParseCopies) {
  Datagram d;
  d.seq = 0x31;
  d.flags = 0x0A004006;
  d.key = 0x01020304;
  d.section(u32_body(0x30));
  d.section(u32_body(0x3F800000));
  d.section({0x10, 0x20, 0x30, 0x40, 0x05, 0x00});
  // Six fragments, more than are held in place; the last ends with the datagram.
  for (std::uint16_t i = 0; i < 6; ++i) {
    const std::size_t length = i == 5 ? 448 : i * 3;
    d.fragment(Frag{.id = 0x0300000100000000u + i,
                    .count = 1,
                    .index = 0,
                    .queue = 9,
                    .data = filled(length, static_cast<std::uint8_t>(i))});
  }
  const Bytes datagram = d.bytes();
  auto view = PacketView::parse(datagram);
  auto owned = ParsedPacket::parse(datagram);
  ASSERT_TRUE(view) << view.error().message();
  ASSERT_TRUE(owned) << owned.error().message();
  EXPECT_EQ(view->header, owned->header);
  EXPECT_EQ(view->payload_hash, owned->payload_hash);
  EXPECT_EQ(view->expected_checksum(0x01020304), d.checksum());

  std::vector<std::uint32_t> bits;
  for (const auto& [bit, body] : owned->sections) {
    bits.push_back(bit);
    auto in_place = view->section(bit);
    ASSERT_TRUE(in_place.has_value()) << bit;
    EXPECT_EQ(Bytes(in_place->begin(), in_place->end()), body);
  }
  EXPECT_EQ(bits, (std::vector<std::uint32_t>{0x4000, 0x02000000, 0x08000000}));
  EXPECT_FALSE(view->section(0x2000).has_value());
  EXPECT_FALSE(view->section(0x4000 | 0x02000000).has_value());  // not one bit

  ASSERT_EQ(view->fragments.size(), owned->fragments.size());
  for (std::size_t i = 0; i < owned->fragments.size(); ++i) {
    const FragmentView& f = view->fragments[i];
    EXPECT_EQ(f.header, owned->fragments[i].header);
    EXPECT_EQ(Bytes(f.data.begin(), f.data.end()), owned->fragments[i].data);
    EXPECT_GE(f.data.data(), datagram.data());
    EXPECT_LE(f.data.data() + f.data.size(), datagram.data() + datagram.size());
  }
  const FragmentView& last = view->fragments[5];
  EXPECT_EQ(last.data.data() + last.data.size(), datagram.data() + datagram.size());
  EXPECT_EQ(last.data.size(), 448u);
}

TEST(FragmentView, FromBytesEndingAtTheLastByte) {
  const Bytes data = filled(448, 4);
  Bytes bytes = Frag{.id = 5, .count = 1, .index = 0, .queue = 9, .data = data}.header_bytes();
  bytes.insert(bytes.end(), data.begin(), data.end());
  auto read = FragmentView::from_bytes(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->consumed, bytes.size());
  EXPECT_EQ(read->fragment.data.data(), bytes.data() + 16);
  EXPECT_EQ(Bytes(read->fragment.data.begin(), read->fragment.data.end()), data);
  // One byte short of the size it claims.
  bytes.pop_back();
  EXPECT_EQ(FragmentView::from_bytes(bytes).error(), NetError::fragment_truncated(464, 463));
}

TEST(Fragment, FromBytesReportsWhatItOccupies) {
  EXPECT_EQ(Fragment::from_bytes(Bytes(15)).error(), NetError::fragment_truncated(16, 15));
  Frag f{.id = 0x0102030405060708, .count = 3, .index = 2, .queue = 10, .data = filled(20)};
  Bytes bytes = f.header_bytes();
  const Bytes data = filled(20);
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.push_back(0xEE);  // the next fragment's first byte
  auto read = Fragment::from_bytes(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->consumed, 36u);
  EXPECT_EQ(read->fragment.header, (FragmentHeader{0x0102030405060708, 3, 36, 2, 10}));
  EXPECT_EQ(read->fragment.data, data);
  const auto head = read->fragment.header.to_bytes();
  EXPECT_EQ(Bytes(head.begin(), head.end()), f.header_bytes());
}

TEST(SeqIds, TakesOnlyTheIdsPresentAndAtMost114) {
  EXPECT_TRUE(seq_ids(Bytes{1, 0}).empty());
  Bytes three = id_list({5, 6, 7});
  EXPECT_EQ(seq_ids(three), (std::vector<std::uint32_t>{5, 6, 7}));
  three.resize(12);  // claims 3, holds 2
  EXPECT_EQ(seq_ids(three), (std::vector<std::uint32_t>{5, 6}));
  Bytes many = u32_body(1000);
  for (std::uint32_t i = 0; i < 200; ++i) {
    testing::le32(many, i);
  }
  EXPECT_EQ(seq_ids(many).size(), 114u);
}

TEST(SectionLen, UndefinedOrCombinedBitsAreRefused) {
  EXPECT_EQ(section_len(0x00800000, Bytes(64)).error(), NetError::undefined_bits(0x00800000));
  EXPECT_EQ(section_len(0x00004100, Bytes(64)).error(), NetError::undefined_bits(0x00004100));
  EXPECT_EQ(section_len(0x10, Bytes(64)).error(), NetError::undefined_bits(0x10));
  EXPECT_EQ(*section_len(0x08000000, Bytes(64)), 6u);
}

TEST(OutPacket, AckOnlyPacketBytesArePinned) {
  OutPacket p;
  p.header.seq_ = 7;
  p.header.recipient_ = 0x0102;
  p.header.interval_ = 0x0003;
  p.header.iteration_ = 0x0004;
  ASSERT_TRUE(p.add_optional_header(0x4000, u32_body(0x00000006)));
  auto bytes = p.serialize(false, 0);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // checksum: 7 + 0x4000 + 0xBADD70DD + 0x00030102 + 0x00040004 + 0x140000 (header)
  //         + 0x40000 + 6 (payload) = 0xBAFCB1F0
  const Bytes expected = {0x07, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0xF0, 0xB1, 0xFC, 0xBA,
                          0x02, 0x01, 0x03, 0x00, 0x04, 0x00, 0x04, 0x00, 0x06, 0x00, 0x00, 0x00};
  EXPECT_EQ(*bytes, expected);
  EXPECT_TRUE(p.serialized);
}

TEST(OutPacket, EncryptedPacketWithFragmentRoundTrips) {
  OutPacket p;
  p.header.seq_ = 2;
  p.header.recipient_ = 0x33;
  Fragment f;
  f.header =
      FragmentHeader{.id = 0x0300000100000001, .count = 1, .size = 16 + 5, .index = 0, .queue = 3};
  f.data = {0xB1, 0xF7, 0, 0, 9};
  p.add_fragment(f);
  ASSERT_TRUE(p.add_optional_header(0x01000000, filled(8)));
  EXPECT_EQ(p.computed_flags(), 0x01000006u);
  EXPECT_EQ(p.payload_len(), 8u + 16 + 5);
  auto bytes = p.serialize(true, 0x5A5A1234);
  ASSERT_TRUE(bytes) << bytes.error().message();

  Datagram d;
  d.seq = 2;
  d.flags = 0x01000006;
  d.recipient = 0x33;
  d.key = 0x5A5A1234;
  d.section(filled(8));
  d.fragment(Frag{
      .id = 0x0300000100000001, .count = 1, .index = 0, .queue = 3, .data = {0xB1, 0xF7, 0, 0, 9}});
  EXPECT_EQ(*bytes, d.bytes());

  auto back = ParsedPacket::parse(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->expected_checksum(0x5A5A1234), back->header.checksum_);
  EXPECT_EQ(back->fragments.at(0), f);
}

TEST(OutPacket, FailedSerialisationLeavesThePacketUnchanged) {
  OutPacket p;
  ASSERT_TRUE(p.add_optional_header(0x01000000, filled(8)));  // needs encryption
  EXPECT_EQ(p.serialize(false, 0).error(), NetError::encryption_mismatch(false, true));
  EXPECT_EQ(p.serialize(true, 1).error(), NetError::zero_sequence());
  EXPECT_FALSE(p.serialized);
  EXPECT_EQ(p.header, ProtoHeader{});

  OutPacket big;
  big.header.seq_ = 1;
  for (int i = 0; i < 147; ++i) {
    Fragment f;
    f.header.size = 16 + 448;
    f.data = Bytes(448, 1);
    big.add_fragment(f);
  }
  ASSERT_GT(big.payload_len(), 0xFFFFu);
  auto refused = big.serialize(true, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), NetError::payload_too_long(147 * 464));
  EXPECT_EQ(refused.error().message(),
            "payload of 68208 bytes does not fit the 16-bit datalen_ field");
  EXPECT_FALSE(big.serialized);
  EXPECT_EQ(big.header.datalen_, 0);
}

TEST(OutPacket, ThirtyThirdSectionIsRefusedButReplacementWorks) {
  OutPacket p;
  // Bits that are not single optional-header bits still count as sections (and make the
  // packet need encryption); the limit is about the map, not the table.
  for (std::uint32_t i = 0; i < 32; ++i) {
    ASSERT_TRUE(p.add_optional_header(0x10000u + i, Bytes{static_cast<std::uint8_t>(i)}));
  }
  ASSERT_EQ(p.sections.size(), 32u);
  EXPECT_EQ(p.add_optional_header(0x40, Bytes{1}).error(), NetError::too_many_sections());
  EXPECT_EQ(p.sections.size(), 32u);
  ASSERT_TRUE(p.add_optional_header(0x10000, Bytes{0xEE}));
  EXPECT_EQ(p.sections.at(0x10000), Bytes{0xEE});
}

TEST(OutPacket, DisposableSectionsStayPlain) {
  OutPacket p;
  ASSERT_TRUE(p.add_optional_header(0x4000, u32_body(1)));
  ASSERT_TRUE(p.add_optional_header(0x1000, id_list({1})));
  EXPECT_FALSE(p.needs_encryption);
  ASSERT_TRUE(p.add_optional_header(0x08000000, Bytes(6)));
  EXPECT_TRUE(p.needs_encryption);
  EXPECT_FALSE(p.time_sensitive);
  ASSERT_TRUE(p.add_optional_header(0x02000000, Bytes(4)));
  EXPECT_TRUE(p.time_sensitive);
}

TEST(StringPacking, PstringAndAstringLayouts) {
  EXPECT_EQ(pstring_pack(Bytes{'a', 'b', 'c'}), (Bytes{3, 0, 'a', 'b', 'c', 0, 0, 0}));
  EXPECT_EQ(pstring_pack(Bytes{'a', 'b'}), (Bytes{2, 0, 'a', 'b'}));
  EXPECT_EQ(pstring_pack(Bytes{}), (Bytes{0, 0, 0, 0}));
  auto long_one = pstring_pack(Bytes(0xFFFF, 'x'));
  EXPECT_EQ(Bytes(long_one.begin(), long_one.begin() + 6), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  EXPECT_EQ(long_one.size(), 65544u);  // 6 + 65535, padded

  struct Case {
    std::size_t length;
    Bytes prefix;
  };
  for (const auto& c : std::vector<Case>{{0, {0x00}},
                                         {0x7F, {0x7F}},
                                         {0x80, {0x80, 0x80}},
                                         {0x3FFF, {0xBF, 0xFF}},
                                         {0x4000, {0xC0, 0x00, 0x00, 0x40}},
                                         {0x12345, {0xC0, 0x01, 0x45, 0x23}}}) {
    auto packed = astring_pack(Bytes(c.length, 'p'));
    ASSERT_EQ(packed.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + static_cast<long>(c.prefix.size())), c.prefix)
        << c.length;
  }
}

}  // namespace
}  // namespace ostrel::transport

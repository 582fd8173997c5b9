#include <ostrel/protocol/data_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

TEST(DataMessages, OpcodesAreTheirTableRows) {
  const std::pair<std::uint32_t, std::string_view> rows[] = {
      {DddInterrogation::OPCODE, "DDD_InterrogationMessage"},
      {DddInterrogationResponse::OPCODE, "DDD_InterrogationResponseMessage"},
      {DddBeginDdd::OPCODE, "DDD_BeginDDDMessage"},
      {DddData::OPCODE, "DDD_DataMessage"},
      {DddRequestData::OPCODE, "DDD_RequestDataMessage"},
      {DddError::OPCODE, "DDD_ErrorMessage"},
      {DddEndDdd::OPCODE, "DDD_OnEndDDD"},
      {DddPatchtimePending::OPCODE, "DDD_EndDDDMessage"},
      // The client's own extension codes have no rows.
      {DddOverlayManifest::OPCODE, ""},
      {DddBulkOffer::OPCODE, ""},
      {DddBulkDecline::OPCODE, ""},
  };
  for (const auto& [code, name] : rows) {
    EXPECT_EQ(checks::table_name(code), name) << std::hex << code;
  }
}

TEST(DataMessages, IterationListsReadUntilTheirCountIsMet) {
  struct Case {
    const char* bytes;
    std::vector<std::int32_t> ints;
    std::size_t left;
  };
  const Case cases[] = {
      {"01000000 02000000 05000000 FBFFFFFF 01000000", {-5, 1}, 0},
      {"01000000 02000000 05000000 01000000 02000000 03000000 04000000 05000000",
       {1, 2, 3, 4, 5},
       0},
      {"01000000 02000000 02000000 01000000 02000000 03000000", {1, 2}, 4},
      {"01000000 02000000 00000000 07000000", {}, 4},
  };
  for (const Case& c : cases) {
    const Bytes body = hex(c.bytes);
    Reader reader(body, 4);
    auto list = TaggedIterationList::read(reader);
    ASSERT_TRUE(list.has_value()) << c.bytes << ": " << list.error().message();
    EXPECT_EQ(list->iterations.ints, c.ints) << c.bytes;
    EXPECT_EQ(reader.remaining(), c.left) << c.bytes;
  }

  // 1 + 3 + 1 overshoots 3: the reader goes on and meets the end of the body.
  const Bytes overshoot = hex("01000000 02000000 03000000 01000000 FCFFFFFF 07000000");
  Reader reader(overshoot, 4);
  auto list = TaggedIterationList::read(reader);
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), MessageError::unexpected_eof(4 + overshoot.size(), 4, 0));
}

TEST(DataMessages, InterrogationResponseCarriesOverlayBasesOnlyUnderItsFlag) {
  DddInterrogationResponse response;
  response.client_language = 1;
  response.iters_with_keys = {{1, 2, {1, {7}}}};
  response.flags = 1;
  Digest fingerprint{};
  fingerprint[0] = 0xAB;
  fingerprint[31] = 0xCD;
  response.overlay_bases = {{1, 2, fingerprint}};
  const Bytes body =
      hex("01000000 01000000 01000000 02000000 01000000 07000000 00000000 01000000"
          "01000000 01000000 02000000 AB000000000000000000000000000000"
          "000000000000000000000000000000CD");
  checks::expect_body(response, body);
  checks::expect_cut_everywhere<DddInterrogationResponse>(body);

  // With the flag clear the list is not written, whatever it holds.
  response.flags = 0;
  auto written = write_body(response);
  ASSERT_TRUE(written.has_value());
  Bytes without_bases(body.begin(), body.begin() + 32);
  without_bases[28] = 0;
  EXPECT_EQ(*written, without_bases);

  // Bytes after a flags word of 0 are left to the trailing-byte rule.
  Bytes trailing = *written;
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
  auto read = read_body<DddInterrogationResponse>(ByteView(trailing));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), MessageError::trailing_bytes(5));
}

TEST(DataMessages, OverlayManifestFlagsSelectExactnessAndTheRecordDigest) {
  const std::string fixed =
      "01000000 02000000 0100 62 00"
      "1111111111111111111111111111111111111111111111111111111111111111"
      "05000000";
  const std::string lists = "01000000 09000000 00000000 00000000";
  const Bytes exact = hex("00000000 01000000 01000000" + fixed + "01000000" + lists);
  auto manifest = read_body<DddOverlayManifest>(ByteView(exact));
  ASSERT_TRUE(manifest.has_value()) << manifest.error().message();
  ASSERT_EQ(manifest->files.size(), 1u);
  EXPECT_TRUE(manifest->files[0].exact_iterations);
  EXPECT_EQ(manifest->files[0].base_records, std::nullopt);
  EXPECT_EQ(manifest->files[0].revisions, std::vector<std::uint32_t>{9});
  EXPECT_EQ(manifest->files[0].base_name, "b");

  const Bytes digest =
      hex("00000000 01000000 01000000" + fixed + "02000000" +
          "2222222222222222222222222222222222222222222222222222222222222222" + lists);
  auto with_digest = read_body<DddOverlayManifest>(ByteView(digest));
  ASSERT_TRUE(with_digest.has_value()) << with_digest.error().message();
  EXPECT_FALSE(with_digest->files[0].exact_iterations);
  ASSERT_TRUE(with_digest->files[0].base_records.has_value());
  EXPECT_EQ((*with_digest->files[0].base_records)[31], 0x22);
  checks::expect_body(*with_digest, digest);
  checks::expect_cut_everywhere<DddOverlayManifest>(digest);
}

TEST(DataMessages, DataIsKeptAsItCameWhateverItsStatedSize) {
  const Bytes body = hex("01000000 02000000 03000000 04000000 05000000 01 06000000 00100000 78 9C");
  auto data = read_body<DddData>(ByteView(body));
  ASSERT_TRUE(data.has_value()) << data.error().message();
  EXPECT_EQ(data->compressed, static_cast<std::uint8_t>(CompressionType::ZLib));
  EXPECT_EQ(data->version, 6u);
  EXPECT_EQ(data->data_size, 0x1000u);
  EXPECT_EQ(data->data, hex("78 9C"));
  checks::expect_body(*data, body);
}

TEST(DataMessages, BulkOfferIsThirtyTwoBytesAndHidesItsToken) {
  const Bytes body = hex("401F0000 00112233445566778899AABBCCDDEEFF 0A000000 0010000000000000");
  auto offer = read_body<DddBulkOffer>(ByteView(body));
  ASSERT_TRUE(offer.has_value()) << offer.error().message();
  EXPECT_EQ(offer->port, 8000u);
  EXPECT_EQ(offer->token[15], 0xFF);
  EXPECT_EQ(offer->bytes, 0x1000u);
  checks::expect_body(*offer, body);

  const std::string text = to_form(*offer);
  EXPECT_EQ(text, "DddBulkOffer { port: 8000, token: <16 bytes>, records: 10, bytes: 4096 }");
  EXPECT_EQ(text.find("255"), std::string::npos);

  auto cut = read_body<DddBulkOffer>(ByteView(body.data(), 31));
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error(), MessageError::unexpected_eof(28, 8, 7));
}

TEST(DataMessages, SmallMessagesHaveTheirExactBytes) {
  checks::expect_body(DddInterrogation{1, 2, 3, {1}},
                      hex("01000000 02000000 03000000 01000000 01000000"));
  checks::expect_body(DddBeginDdd{7, {{1, 2, 3, {4}, {}}}},
                      hex("07000000 01000000 01000000 02000000 03000000 01000000 04000000"
                          "00000000"));
  checks::expect_body(DddRequestData{6, 0x0A000001}, hex("06000000 0100000A"));
  checks::expect_body(DddError{6, 0x0A000001, 2}, hex("06000000 0100000A 02000000"));
  checks::expect_body(DddBulkDecline{{{1, 2, 3}}}, hex("01000000 01000000 02000000 03000000"));
  checks::expect_body(DddEndDdd{}, Bytes{});
  checks::expect_cut_everywhere<DddBeginDdd>(
      hex("07000000 01000000 01000000 02000000 03000000 01000000 04000000 00000000"));

  auto overlong = read_body<DddBulkDecline>(ByteView(hex("05000000 01000000")));
  ASSERT_FALSE(overlong.has_value());
  EXPECT_EQ(overlong.error(), MessageError::length_overrun("list count", 5, 4));
}

TEST(DataMessages, TextFormsNameEveryField) {
  EXPECT_EQ(to_form(DddError{6, 1, 2}), "DddError { resource_type: 6, resource_id: 1, error: 2 }");
  EXPECT_EQ(to_form(DddPatchtimePending{}), "DddPatchtimePending");
  EXPECT_EQ(to_form(TaggedIterationList{1, 2, {1, {7}}}),
            "TaggedIterationList { dat_file_type: 1, dat_file_id: 2, iterations: "
            "MostlyConsecutiveIntSet { iterations: 1, ints: [7] } }");
}

}  // namespace
}  // namespace ostrel::protocol

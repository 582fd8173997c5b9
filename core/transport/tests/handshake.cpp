#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/handshake.hpp>
#include <ostrel/transport/header.hpp>

#include "datagram.hpp"

namespace ostrel::transport {
namespace {

using testing::Bytes;

Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

Bytes view_bytes(const SecretBytes& s) {
  return Bytes(s.view().begin(), s.view().end());
}

TEST(Authenticator, AccountOnlyLowerCasesAsciiLettersOnly) {
  const auto auth = ConnectionAuthenticator::account_only("TeSt\xC4Z9");
  EXPECT_EQ(auth.account, "test\xC4z9");
  EXPECT_EQ(auth.type, 1u);
  auto packed = auth.pack();
  ASSERT_TRUE(packed);
  // type 1, flags 0, third 0, pstring "test\xC4z9" (2 + 7, padded to 12), two empty blobs.
  const Bytes expected = cat({{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                              {7, 0},
                              text("test\xC4z9"),
                              {0, 0, 0},
                              {0, 0, 0, 0},
                              {0, 0, 0, 0}});
  EXPECT_EQ(view_bytes(*packed), expected);
}

TEST(Authenticator, SecondNameIsWrittenOnlyWithItsFlag) {
  auto auth = ConnectionAuthenticator::account_only("a");
  auth.second_name = "b";
  auto without = auth.pack();
  auth.flags = ConnectionAuthenticator::kSecondName;
  auto with = auth.pack();
  ASSERT_TRUE(without && with);
  EXPECT_EQ(with->size(), without->size() + 4);  // pstring "b": 2 + 1 + 1 padding
}

TEST(LoginRequest, ExactBytesOfAPasswordLogin) {
  const auto auth = ConnectionAuthenticator::account_password("Tester", "hunter2");
  auto section = build_login_request(auth);
  ASSERT_TRUE(section);
  const Bytes expected_section = cat({
      {4, 0, '1', '8', '0', '2', 0, 0},  // the version as a pstring
      {36, 0, 0, 0},                     // authenticator length
      {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {6, 0},
      text("tester"),
      {0, 0, 0, 0},  // first blob, empty
      {8, 0, 0, 0},  // second blob: the password as an astring, unchanged
      {7},
      text("hunter2"),
  });
  EXPECT_EQ(view_bytes(*section), expected_section);

  testing::Datagram d;
  d.flags = 0x00010000;
  d.section(expected_section);
  EXPECT_EQ(view_bytes(login_datagram(*section)), d.bytes());

  auto parsed = ParsedPacket::parse(view_bytes(login_datagram(*section)));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->expected_checksum(0), parsed->header.checksum_);
}

TEST(LoginRequest, OtherVersionText) {
  const auto auth = ConnectionAuthenticator::account_only("x");
  auto section = build_login_request_as("0.9", auth);
  ASSERT_TRUE(section);
  const Bytes head(section->view().begin(), section->view().begin() + 8);
  EXPECT_EQ(head, (Bytes{3, 0, '0', '.', '9', 0, 0, 0}));
}

TEST(LoginRequest, OverlongAuthenticatorIsAnErrorNotALengthOfZero) {
  // The authenticator is 12 bytes, the account as a pstring (2 + n, padded to 4) and the two
  // blob lengths: with n = 0xFFCA it is exactly 0xFFE0 bytes, four more letters make it 0xFFE4.
  struct Case {
    std::size_t account_length;
    bool ok;
  };
  const std::size_t fixed = 12 + 8;
  for (const Case c : {Case{0xFFE0 - fixed - 2, true}, Case{0xFFE0 - fixed - 2 + 4, false}}) {
    const auto auth = ConnectionAuthenticator::account_only(std::string(c.account_length, 'a'));
    auto packed = auth.pack();
    ASSERT_TRUE(packed);
    auto section = build_login_request(auth);
    if (c.ok) {
      // The authenticator fits, but with the version in front the section outgrows a
      // datagram: that is refused too.
      EXPECT_EQ(packed->size(), 0xFFE0u);
      ASSERT_FALSE(section);
      EXPECT_EQ(section.error().kind, NetErrorKind::PayloadTooLong);
    } else {
      EXPECT_GE(packed->size(), 0xFFE1u);
      ASSERT_FALSE(section);
      EXPECT_EQ(section.error().kind, NetErrorKind::PayloadTooLong);
      EXPECT_EQ(section.error().value, packed->size());
    }
  }
  // The largest section that still fits a datagram is accepted.
  const std::size_t account = 0xFFE0 - 8 - 4 - fixed - 2;
  auto section =
      build_login_request(ConnectionAuthenticator::account_only(std::string(account, 'a')));
  ASSERT_TRUE(section);
  EXPECT_EQ(section->size(), 0xFFE0u);
  EXPECT_TRUE(ParsedPacket::parse(view_bytes(login_datagram(*section))));
}

TEST(LoginRequest, DiagnosticFormHidesThePassword) {
  const auto auth = ConnectionAuthenticator::account_password("tester", "hunter2");
  const std::string form = primitives::to_form(auth);
  EXPECT_EQ(form.find("hunter2"), std::string::npos);
  EXPECT_NE(form.find("<hidden 8 bytes>"), std::string::npos);
  EXPECT_NE(form.find("\"tester\""), std::string::npos);
}

TEST(LoginRequest, PacketDumpOfTheLoginDatagramHidesThePassword) {
  const auto auth = ConnectionAuthenticator::account_password("tester", "hunter2");
  auto section = build_login_request(auth);
  ASSERT_TRUE(section);
  auto parsed = ParsedPacket::parse(view_bytes(login_datagram(*section)));
  ASSERT_TRUE(parsed);
  const std::string form = primitives::to_form(*parsed);
  EXPECT_NE(form.find("LoginRequest"), std::string::npos);
  EXPECT_EQ(form.find("hunter2"), std::string::npos);
  EXPECT_EQ(form.find("104, 117, 110"), std::string::npos);  // nor its bytes as numbers
  EXPECT_EQ(primitives::to_form(*section), "<hidden 48 bytes>");
}

TEST(LoginRequest, SecretBufferIsWipedWhenReleased) {
  SecretBytes secret(4);
  ASSERT_TRUE(secret.append(Bytes{1, 2, 3, 4}));
  EXPECT_FALSE(secret.append(Bytes{5}));  // no room: nothing may be copied elsewhere
  SecretBytes moved = std::move(secret);
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(moved.size(), 4u);
  moved.clear();
  EXPECT_TRUE(moved.empty());
}

TEST(ConnectRequest, ReadsItsFieldsAndRefusesShortSections) {
  Bytes body(32, 0xEE);
  testing::Bytes fields;
  testing::le64(fields, 0x1122334455667788ull);
  testing::le32(fields, 0x00010042);
  testing::le32(fields, 0xAAAA0001);
  testing::le32(fields, 0xBBBB0002);
  std::copy(fields.begin(), fields.end(), body.begin() + 8);
  auto r = ConnectRequest::from_bytes(body);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (ConnectRequest{0x1122334455667788ull, 0x00010042, 0xAAAA0001, 0xBBBB0002}));

  body.pop_back();
  auto short_one = ConnectRequest::from_bytes(body);
  ASSERT_FALSE(short_one);
  EXPECT_EQ(short_one.error(), NetError::section_too_short(0x00040000, 32, 31));
}

TEST(Referral, PortIsBigEndianAndAddressInNetworkOrder) {
  Bytes body(32, 0);
  testing::Bytes cookie;
  testing::le64(cookie, 0xC00C1E);
  std::copy(cookie.begin(), cookie.end(), body.begin());
  body[10] = 0x1C;  // port 7304 = 0x1C88
  body[11] = 0x88;
  body[12] = 127;
  body[15] = 1;
  body[24] = 9;
  auto r = Referral::from_bytes(body);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (Referral{0xC00C1E, 7304, 0x7F000001, 9}));
  EXPECT_EQ(Referral::from_bytes(r->to_bytes()), r);
  EXPECT_EQ(Referral::from_bytes(std::span(body).first(31)).error(),
            NetError::section_too_short(0x00000800, 32, 31));
  EXPECT_EQ(ServerSwitch::from_bytes(Bytes(7, 0)).error(),
            NetError::section_too_short(0x00000100, 8, 7));
  EXPECT_EQ(ServerSwitch::from_bytes(Bytes{5, 0, 0, 0, 1, 0, 0, 0}), (ServerSwitch{5, 1}));
}

TEST(NetErrorCode, WireValuesAreElfHashesOfTheStringIds) {
  EXPECT_EQ(string_id(NetErrorCode::None), 0x2D06795u);
  EXPECT_EQ(string_id(NetErrorCode::Generic), 0xCD0B73u);
  EXPECT_EQ(string_id(NetErrorCode::InsufficientPrivilege), 0x12F0F15u);
  EXPECT_EQ(id_string(NetErrorCode::InsufficientPrivilege),
            "ID_ConnectionError_InsufficientPriveledge");
  EXPECT_EQ(primitives::to_form(NetErrorCode::ServerFull), "ServerFull");
}

TEST(NetErrorCode, PackAndUnpackEveryCode) {
  for (std::size_t i = 0; i < kNetErrorCodeCount; ++i) {
    const auto code = static_cast<NetErrorCode>(i);
    const Bytes body = pack(code);
    ASSERT_EQ(body.size(), 8u);
    EXPECT_EQ(Bytes(body.begin() + 4, body.end()), (Bytes{8, 0, 0, 0}));
    EXPECT_EQ(unpack_net_error(body), code) << name(code);
  }
  EXPECT_EQ(unpack_net_error(Bytes{0x73, 0x0B, 0xCD}), std::nullopt);
  EXPECT_EQ(unpack_net_error(Bytes{0x73, 0x0B, 0xCD, 0x00}), NetErrorCode::Generic);
  EXPECT_EQ(unpack_net_error(Bytes{1, 2, 3, 4, 8, 0, 0, 0}), std::nullopt);
}

TEST(ControlDatagram, HeaderAllZeroButTheSectionAndTheGivenFields) {
  auto d = control_datagram(0x00008000, {}, 0x42, 3);
  ASSERT_TRUE(d);
  testing::Datagram expected;
  expected.flags = 0x00008000;
  expected.recipient = 0x42;
  expected.iteration = 3;
  EXPECT_EQ(*d, expected.bytes());
}

}  // namespace
}  // namespace ostrel::transport

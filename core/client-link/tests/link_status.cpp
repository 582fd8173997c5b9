#include <gtest/gtest.h>

#include <ostrel/client-link/error.hpp>
#include <ostrel/client-link/link_status.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_link {
namespace {

using Kind = LinkStatus::Kind;

TEST(LinkStatus, DebugTextIsTheVariantWithTheFailuresCode) {
  const struct {
    LinkStatus status;
    const char* text;
  } cases[] = {
      {LinkStatus::of(Kind::Idle), "Idle"},
      {LinkStatus::of(Kind::LoginAuthenticating), "LoginAuthenticating"},
      {LinkStatus::of(Kind::LoginConnecting), "LoginConnecting"},
      {LinkStatus::of(Kind::Connected), "Connected"},
      {LinkStatus::of(Kind::Disconnected), "Disconnected"},
      {LinkStatus::failed(NetErrorCode::ClientTimedOutServer), "Failed(ClientTimedOutServer)"},
      {LinkStatus::failed(NetErrorCode::ServerFull), "Failed(ServerFull)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(primitives::to_form(c.status), c.text);
  }
  EXPECT_NE(LinkStatus::failed(NetErrorCode::ServerFull),
            LinkStatus::failed(NetErrorCode::ClientTimedOutServer));
}

TEST(LinkStatusHolder, ConnectionStatusIsTheHeartbeatsAgeAndNeverNegative) {
  namespace holder = link_status_holder;
  holder::disconnected();
  EXPECT_FALSE(holder::connection_status(LocalTime{5.0}));

  holder::on_connected(LocalTime{10.0});
  EXPECT_TRUE(holder::connected());
  EXPECT_EQ(holder::packet_loss(), 1.0f);
  EXPECT_EQ(holder::connection_status(LocalTime{10.0}), 0.0);
  EXPECT_EQ(holder::connection_status(LocalTime{12.5}), 2.5);
  // A clock read before the heartbeat was noted.
  EXPECT_EQ(holder::connection_status(LocalTime{9.0}), 0.0);

  holder::on_heartbeat(LocalTime{20.0});
  holder::on_packet_loss(0.25);
  EXPECT_EQ(holder::connection_status(LocalTime{21.0}), 1.0);
  EXPECT_EQ(holder::packet_loss(), 0.25f);

  holder::disconnected();
  EXPECT_FALSE(holder::connected());
  EXPECT_FALSE(holder::connection_status(LocalTime{21.0}));
}

TEST(ClientNetworkError, DisplaysTheSentencesThePlayerIsShown) {
  using E = ClientNetworkError;
  const transport::NetError in_use = transport::NetError::socket(98, "Address already in use");
  const std::string socket_text =
      "Couldn't create local socket.  Make sure you have a working network.: " + in_use.message();
  const struct {
    ClientNetworkError error;
    const char* text;
  } cases[] = {
      {E::invalid_address("no.such.world:9000"), "Invalid server address: no.such.world:9000"},
      {E::socket_failure(in_use), socket_text.c_str()},
      {E::of(E::Kind::InvalidAuthentication), "Invalid or corrupted authentication"},
      {E::of(E::Kind::CredentialsTooLong),
       "The account name and password are too long for this world. Together they can have at "
       "most 19 characters."},
      {E::of(E::Kind::CredentialCharacters),
       "This world takes only plain letters, numbers and punctuation in the account name and "
       "password, and no colon in the account name."},
      {E::of(E::Kind::Unsupported1999),
       "This world speaks the 1999 form of the protocol, which this build does not speak yet."},
      {E::thread_start("Resource temporarily unavailable"),
       "The patch stream could not start: Resource temporarily unavailable"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.text);
  }
}

}  // namespace
}  // namespace ostrel::client_link

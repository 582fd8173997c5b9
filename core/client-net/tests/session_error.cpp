#include <gtest/gtest.h>

#include <string>

#include <ostrel/client-net/session_error.hpp>
#include <ostrel/primitives/record_form.hpp>

// The session's one error: what it says of an outgoing message that did not leave and of an
// incoming one it refused.

namespace ostrel::client_net {
namespace {

using K = SessionError::Kind;

TEST(SessionError, EveryKindHasItsTextAndItsForm) {
  const protocol::MessageError codec = protocol::MessageError::trailing_bytes(4);
  const struct {
    SessionError error;
    std::string text;
    std::string form;
  } cases[] = {
      {SessionError::encoding(codec), codec.message(),
       "Encoding(" + primitives::to_form(codec) + ")"},
      {SessionError::not_sent(), "not sent", "NotSent"},
      {SessionError::of(K::LoginQueueIgnoresEverythingButQuentarChat),
       "the login queue takes nothing but the chat-room service's messages",
       "LoginQueueIgnoresEverythingButQuentarChat"},
      {SessionError::of(K::NoHandler), "nothing here handles the message", "NoHandler"},
      {SessionError::of(K::ShortBuffer), "the message is too short to hold its header",
       "ShortBuffer"},
      {SessionError::malformed(codec), codec.message(),
       "Malformed(" + primitives::to_form(codec) + ")"},
      {SessionError::of(K::StaleOrderedStamp),
       "the event's stamp is older than the ones already delivered", "StaleOrderedStamp"},
      {SessionError::of(K::PlayerAlreadyCreated), "the player was already created",
       "PlayerAlreadyCreated"},
      {SessionError::of(K::HeldEventEvicted), "a held event was pushed out by newer ones",
       "HeldEventEvicted"},
      {SessionError::of(K::ParkedMessageEvicted),
       "a parked object message was pushed out by newer ones", "ParkedMessageEvicted"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.text) << c.form;
    EXPECT_EQ(primitives::to_form(c.error), c.form);
  }
  EXPECT_EQ(primitives::to_form(codec), "TrailingBytes { left: 4 }");
}

}  // namespace
}  // namespace ostrel::client_net

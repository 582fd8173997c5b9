#pragma once

// The one way a model request reaches the wire: each `Request` leaves as exactly the one
// protocol message its record stands for, through the session's senders. A message the
// master opcode table sends on Weenie goes inside the game-action wrapper with the session's
// running sequence (restarted at 1 after each leave-world request of the login flow);
// ForceObjdesc, AdminGetServerVersion and SocialSendFriendsCommand go bare on Control, and
// QuentarChat goes bare on Logon. There is no state here: the wrapping, sequencing and queue
// belong to the session.

#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-net/session.hpp>

namespace ostrel::client_link {

// Whether the message was handed to the transport. A message that does not encode is logged
// at warning level with the request and the codec's reason, and dropped.
bool send_request(client_net::SessionCore& session, const client_model::Request& request);

}  // namespace ostrel::client_link

#pragma once

// Addresses the launcher asks directly, outside the game's own protocol.

#include <string_view>

namespace ostrel::launch::direct {

// Whether an address may be used as a world's published status: any secure address with a
// host and no user information, or a plain one only to this machine (localhost, 127.x.y.z,
// [::1]).
bool is_status_url(std::string_view text);

}  // namespace ostrel::launch::direct

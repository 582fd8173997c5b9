#pragma once

// The texts of two housing answers that go to the chat scroll as they are: the houses still
// for sale and a house's guest list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <ostrel/protocol/house_messages.hpp>

namespace ostrel::client_model {

// More locations than this are not listed.
inline constexpr std::int32_t kListedHouseLocations = 400;

// "There are 3 villas available.\n"
std::string available_houses_header(std::uint32_t house_type, std::int32_t count);
// Five spaces, "1.9S, 8.1E" and a line break for landscape cell coordinates.
std::string coord_line(std::int32_t x, std::int32_t y);
// "Guests:\n" and one line per guest ("  name", " *" with storage permission), then the
// roommates when asked for.
std::string har_dump(const protocol::Har& har, bool roommates);
// The guest table's entries (as indexes) in the order of its hash buckets: by id modulo the
// bucket count, keeping the received order within a bucket.
std::vector<std::size_t> guest_dump_order(
    const protocol::PackedHash<std::uint32_t, protocol::GuestInfo>& table);

}  // namespace ostrel::client_model

#pragma once

// The conversions of the login and character screens between the protocol's records and
// the interface's, and the answer to the server's data-file interrogation. Pure functions:
// the runtime's login handling and character creation call them.

#include <cstdint>
#include <optional>
#include <span>

#include <ostrel/client-contract/character_set.hpp>
#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>

namespace ostrel::client_runtime {

// The tag words the interrogation answer names each container by (first word, second word).
struct ContainerTag {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

namespace container_tag {
inline constexpr ContainerTag kPortal{0, 1};
inline constexpr ContainerTag kCell{1, 2};
inline constexpr ContainerTag kLocal{1, 3};
// "HiFi" read as a little-endian word.
inline constexpr ContainerTag kHighRes{0x69466948, 1};
// "Wrld" read as a little-endian word: the world key's hash among the overlay bases.
inline constexpr ContainerTag kWorld{0x646C7257, 0};
}  // namespace container_tag

// The interrogation's flag bit that asks about the high-resolution container.
inline constexpr std::uint32_t kAsksHighRes = 0x4;

// The character screen's list. A negative allowance becomes 0; the second flag is the
// account's expansion.
client_contract::CharacterSet character_set_from_login(const protocol::LoginCharacterSet& set);

// The finished character as the creation message carries it: version 1, checksum 0.
protocol::CharGenResult chargen_result_to_wire(const client_contract::CharGenResultData& data);

// The store's iteration sets (portal, local language, cell, and high resolution when
// `interrogation_flags` asks and the store has one), and when overlay bases are wanted their
// fingerprints, with the world key's hash when one is given.
protocol::DddInterrogationResponse ddd_interrogation_response(
    const dat::RetailDatStore& store, std::uint32_t interrogation_flags, bool want_overlay_bases,
    std::optional<std::span<const std::uint8_t>> world_key);

}  // namespace ostrel::client_runtime

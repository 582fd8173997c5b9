#pragma once

// The character list the character screen shows, as the runtime keeps it for the pre-game
// view: made from the server's list when it arrives and replaced whole by the next one.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::client_contract {

// One character of the list.
struct CharacterIdentity {
  std::string name;
  std::uint32_t id = 0;
  // How long the character stays greyed out (a character being deleted or restored).
  std::uint32_t seconds_greyed_out = 0;

  friend bool operator==(const CharacterIdentity&, const CharacterIdentity&) = default;
};

struct CharacterSet {
  std::vector<CharacterIdentity> characters;
  std::vector<CharacterIdentity> deleted;
  std::uint32_t status = 0;
  // How many characters the account may hold; never negative.
  std::int32_t allowed = 0;
  std::string account;
  // The list's three flags; the second is the account's expansion flag, the others are
  // always false in a list made from the server's.
  std::array<bool, 3> flags{};

  bool has_expansion() const { return flags[1]; }

  friend bool operator==(const CharacterSet&, const CharacterSet&) = default;
};

}  // namespace ostrel::client_contract

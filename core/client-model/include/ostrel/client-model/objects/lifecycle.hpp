#pragma once

// Pieces of the object lifecycle that stand on their own: how the instance stamps of two
// descriptions of one object compare, and the outcome of a create event.

#include <cstdint>
#include <string>
#include <variant>

#include <ostrel/primitives/ids.hpp>

namespace ostrel::client_model {

enum class StampOrder : std::uint8_t { Older, Same, Newer };

// Stamps wrap at 16 bits: an incoming stamp is newer when it is ahead by less than half the
// range, or behind by half the range or more. At exactly 0x8000 apart the numerically
// smaller incoming stamp counts as newer.
constexpr StampOrder compare_instance_stamps(std::uint16_t incoming, std::uint16_t known) {
  if (incoming == known) {
    return StampOrder::Same;
  }
  if (incoming > known) {
    return static_cast<std::uint16_t>(incoming - known) < 0x8000 ? StampOrder::Newer
                                                                 : StampOrder::Older;
  }
  return static_cast<std::uint16_t>(known - incoming) >= 0x8000 ? StampOrder::Newer
                                                                : StampOrder::Older;
}

// How long an object the server stopped describing stays before it is destroyed.
inline constexpr double kDestroyDelaySeconds = 25.0;
// A scheduled destruction is live when its queue entry matches the table within this.
inline constexpr double kDoomMatchSeconds = 0.0002;
// How often the set of visible objects is rebuilt.
inline constexpr double kVisibleRebuildSeconds = 1.0;

namespace create_outcome {
struct Instantiated {
  primitives::ObjectId id;
  bool operator==(const Instantiated&) const = default;
};
struct Merged {
  primitives::ObjectId id;
  bool operator==(const Merged&) const = default;
};
struct RefusedOlder {
  std::uint16_t incoming = 0;
  std::uint16_t known = 0;
  primitives::ObjectId id;
  bool operator==(const RefusedOlder&) const = default;
};
}  // namespace create_outcome

using CreateOutcome = std::variant<create_outcome::Instantiated, create_outcome::Merged,
                                   create_outcome::RefusedOlder>;

namespace create_outcome {
void write_form(std::string& out, const CreateOutcome& outcome);
}

}  // namespace ostrel::client_model

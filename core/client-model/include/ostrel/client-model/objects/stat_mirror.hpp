#pragma once

// Mirroring a property update into the matching field of an object's public description, so
// that what the interface shows of the object keeps in step with its qualities.

#include <cstdint>

#include <ostrel/client-model/objects/qualities.hpp>
#include <ostrel/client-model/objects/weenie.hpp>

namespace ostrel::client_model {

// Result bits of mirror_stat_update.
inline constexpr std::uint32_t kMirrorWritten = 0x1;
inline constexpr std::uint32_t kMirrorLookChanged = 0x100;
inline constexpr std::uint32_t kMirrorPlacement = 0x10000;

enum class MirrorOwner : std::uint8_t { Foreign, Owned };

// Writes the update into the description field it feeds, when there is one and the value is
// of the key's own kind: an Int, DataId, InstanceId or Bool property. The placement fields
// (wielded location, container, wielder) of an owned object are left to the move events.
// Gives kMirrorWritten when the field was written, kMirrorLookChanged when the field shows
// in the object's look (its effects or icons, or its type once the object is valid) and
// kMirrorPlacement for the container and wielder fields; 0 when nothing is mirrored.
std::uint32_t mirror_stat_update(Weenie& weenie, StatKey key, const StatValue& value,
                                 MirrorOwner owned);

}  // namespace ostrel::client_model

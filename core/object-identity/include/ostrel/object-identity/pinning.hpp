#pragma once

// What a world's overlay changes: the records its overlay layer holds or hides.

#include <ostrel/dat/container.hpp>
#include <ostrel/object-identity/index.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <memory>

namespace ostrel::object_identity {

// The ids of the overlay layer's own records (less the reserved ids) and of the
// container's records the layer hides; empty without an overlay layer.
Paced<IdSet> touched(std::shared_ptr<const dat::DatFile> file, Pace& pace);

}  // namespace ostrel::object_identity

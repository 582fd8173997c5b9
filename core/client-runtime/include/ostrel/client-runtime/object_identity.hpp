#pragma once

// The runtime's preparation of the object identity index for its current data store: the
// paced build with the time it may take per frame, the store it describes, and what the
// frame keeps of its progress. Bring-up starts the first one; the world phase steps it and
// starts a new one when the store was replaced.

#include <ostrel/dat/store.hpp>
#include <ostrel/object-identity/build.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace ostrel::client_runtime {

// The name of the index's cache folder inside the runtime's cache folder.
inline constexpr const char* kObjectIdentityFolder = "object-identity";
// While there is no world to draw, a step takes at least this long.
inline constexpr std::chrono::milliseconds kIdleIdentityBudget{8};

struct ObjectIdentityPrep {
  // The time the build may take per frame, as the caller gave it.
  std::chrono::nanoseconds budget{0};
  // When the preparation started, on the platform's monotonic clock.
  double started = 0.0;
  // The longest single step so far.
  std::chrono::nanoseconds longest{0};
  object_identity::IdentityBuild build;
  std::shared_ptr<const dat::RetailDatStore> store;
  // Set once the index is ready; the frame then no longer steps the build.
  bool done = false;

  // A preparation for the store (its cache in the file host's cache folder when
  // keep_on_disk is set and there is one), or none when the store needs no build.
  static std::optional<ObjectIdentityPrep> start(std::shared_ptr<const dat::RetailDatStore> store,
                                                 std::chrono::nanoseconds budget, bool keep_on_disk,
                                                 double now);
};

// The budget of one step: raised to 8 ms while there is no world.
std::chrono::nanoseconds identity_step_budget(std::chrono::nanoseconds budget, bool has_world);

// The info line of a finished build.
std::string identity_summary(const object_identity::IdentityBuild& build, double seconds,
                             std::chrono::nanoseconds longest);

}  // namespace ostrel::client_runtime

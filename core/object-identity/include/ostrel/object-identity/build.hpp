#pragma once

// The paced build of a data-file set's object identity index: one resumable task that the
// runtime advances a slice at a time with `step` until it gives the index. The task reads
// the index from the cache when the containers are unchanged, else works it out by
// comparing the two eras and keeps it there, then pins it to the world's overlay.

#include <ostrel/dat/store.hpp>
#include <ostrel/object-identity/cache_files.hpp>
#include <ostrel/object-identity/index.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace ostrel::object_identity {

using SharedIndex = std::shared_ptr<const ObjectIdentity>;

// What the task gives once it has finished.
struct BuildOutcome {
  ObjectIdentity index;
  std::uint64_t hashed_whole = 0;
  bool from_cache = false;
};

struct BuildResult {
  SharedIndex index;
  std::uint64_t hashed_whole = 0;
  bool from_cache = false;
};

// The index as the cache holds it (before pinning): read back when the cache file of
// `files` reads, else worked out and written there. Without a cache folder nothing is read
// or written.
Paced<BuildOutcome> load_or_build(IdentityFiles files, std::optional<std::filesystem::path> cache,
                                  Pace& pace);

class IdentityBuild {
 public:
  // A build for the store against the other era's companion containers; none when the
  // store has no object containers of the other era.
  static std::optional<IdentityBuild> for_store(const dat::RetailDatStore& store,
                                                std::optional<std::filesystem::path> cache,
                                                NowFn now = {});
  // A build with a fresh pace whose task has not run yet.
  static IdentityBuild make(dat::RetailDatStore world, dat::RetailDatStore other_objects,
                            std::optional<dat::RetailDatStore> other_interiors,
                            std::optional<std::filesystem::path> cache, NowFn now = {});

  // Runs the task for at most `budget` (plus the work up to its next tick). Gives the
  // index on the call on which the task finishes and on every later one, which no longer
  // count as steps; null while the task runs.
  SharedIndex step(Budget budget);

  std::uint64_t units() const { return pace_->units(); }
  std::uint64_t steps() const { return steps_; }
  bool finished() const { return result_.has_value(); }
  const std::optional<BuildResult>& result() const { return result_; }

 private:
  IdentityBuild(Paced<BuildOutcome> task, SharedPace pace);

  std::optional<Paced<BuildOutcome>> task_;
  std::uint64_t steps_ = 0;
  SharedPace pace_;
  std::optional<BuildResult> result_;
};

}  // namespace ostrel::object_identity

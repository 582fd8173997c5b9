#include <ostrel/client-config/files.hpp>
#include <ostrel/client-runtime/object_identity.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::client_runtime {

std::optional<ObjectIdentityPrep> ObjectIdentityPrep::start(
    std::shared_ptr<const dat::RetailDatStore> store, std::chrono::nanoseconds budget,
    bool keep_on_disk, double now) {
  std::optional<std::filesystem::path> cache;
  if (keep_on_disk) {
    if (auto folder = client_config::cache_dir()) {
      cache = *folder / kObjectIdentityFolder;
    }
  }
  auto build = object_identity::IdentityBuild::for_store(*store, std::move(cache));
  if (!build) {
    return std::nullopt;
  }
  return ObjectIdentityPrep{budget,           now,  std::chrono::nanoseconds{0}, std::move(*build),
                            std::move(store), false};
}

std::chrono::nanoseconds identity_step_budget(std::chrono::nanoseconds budget, bool has_world) {
  if (has_world) {
    return budget;
  }
  return std::max<std::chrono::nanoseconds>(budget, kIdleIdentityBudget);
}

std::string identity_summary(const object_identity::IdentityBuild& build, double seconds,
                             std::chrono::nanoseconds longest) {
  const auto& result = *build.result();
  return fmt::format(
      "object identity: {} ids and {} rooms of the other era stand for the world's, {} ({} of "
      "the files hashed whole), ready in {:.2} s over {} frames ({} units of work, longest "
      "frame's share {:.1} ms)",
      result.index->kept_ids.size(), result.index->rooms.size(),
      result.from_cache ? "read from the cache" : "worked out", result.hashed_whole, seconds,
      build.steps(), build.units(), std::chrono::duration<double, std::milli>(longest).count());
}

}  // namespace ostrel::client_runtime

#include <ostrel/client-config/files.hpp>
#include <ostrel/object-identity/build.hpp>
#include <ostrel/object-identity/comparison.hpp>
#include <ostrel/object-identity/log_targets.hpp>
#include <ostrel/object-identity/rooms.hpp>
#include <ostrel/primitives/log.hpp>

#include <span>

namespace ostrel::object_identity {

namespace log = primitives::log;
using log_targets::kObjectIdentity;

namespace {

dat::SharedDat base_of(const dat::SharedDat& file) {
  return std::make_shared<const dat::DatFile>(file->base());
}

// The task's own references: the stores may be dropped by the runtime while it runs.
struct TaskStores {
  dat::RetailDatStore world;
  dat::RetailDatStore other_objects;
  std::optional<dat::RetailDatStore> other_interiors;
};

Paced<BuildOutcome> build_task(TaskStores stores, std::optional<std::filesystem::path> cache,
                               SharedPace shared_pace) {
  Pace& pace = *shared_pace;
  IdentityFiles files{base_of(stores.world.portal()), stores.other_objects.portal(), nullptr,
                      nullptr};
  if (stores.other_interiors) {
    files.world_cell = base_of(stores.world.cell());
    files.other_cell = stores.other_interiors->cell();
  }
  BuildOutcome outcome = co_await load_or_build(files, cache, pace);
  const std::uint64_t verdicts =
      co_await outcome.index.pin_to_world_paced(stores.world.portal(), stores.world.cell(), pace);
  if (verdicts > 0) {
    log::info(kObjectIdentity,
              "object identity: {} verdict(s) keep the world's own look, which its overlay "
              "changes",
              verdicts);
  }
  co_return outcome;
}

}  // namespace

Paced<BuildOutcome> load_or_build(IdentityFiles files, std::optional<std::filesystem::path> cache,
                                  Pace& pace) {
  std::optional<CacheName> name;
  if (cache) {
    name = co_await cache_name(files, *cache, pace);
  }
  const std::uint64_t hashed_whole = name ? name->hashed_whole : 0;
  std::optional<std::filesystem::path> path;
  if (name) {
    path = *cache / name->file_name;
    co_await Tick{pace};
    if (auto text = client_config::read_to_string(*path)) {
      if (auto index = co_await ObjectIdentity::parse_paced(std::move(*text), pace)) {
        co_return BuildOutcome{std::move(*index), hashed_whole, true};
      }
    }
  }
  ObjectIdentity index = co_await build(*files.world_portal, *files.other_portal, pace);
  if (files.world_cell && files.other_cell) {
    index.rooms = co_await rooms(*files.world_cell, *files.other_cell, *files.world_portal,
                                 *files.other_portal, pace);
  }
  if (path) {
    const std::string text = co_await index.to_text_paced(pace);
    co_await Tick{pace};
    auto written = client_config::make_dirs(path->parent_path());
    if (written) {
      written = client_config::write(
          *path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    if (!written) {
      log::warn(kObjectIdentity, "the object identity cache {} was not written: {}", path->string(),
                written.error().display());
    }
  }
  co_return BuildOutcome{std::move(index), hashed_whole, false};
}

IdentityBuild::IdentityBuild(Paced<BuildOutcome> task, SharedPace pace)
    : task_(std::move(task)), pace_(std::move(pace)) {}

std::optional<IdentityBuild> IdentityBuild::for_store(const dat::RetailDatStore& store,
                                                      std::optional<std::filesystem::path> cache,
                                                      NowFn now) {
  const auto other_era = store.portal()->era() == primitives::ContainerEra::Modern
                             ? primitives::ContainerEra::Classic
                             : primitives::ContainerEra::Modern;
  auto objects = store.object_files(other_era);
  if (!objects) {
    return std::nullopt;
  }
  auto interiors = store.interior_files(other_era);
  return make(store, std::move(*objects), std::move(interiors), std::move(cache), std::move(now));
}

IdentityBuild IdentityBuild::make(dat::RetailDatStore world, dat::RetailDatStore other_objects,
                                  std::optional<dat::RetailDatStore> other_interiors,
                                  std::optional<std::filesystem::path> cache, NowFn now) {
  auto pace = std::make_shared<Pace>(std::move(now));
  auto task = build_task({std::move(world), std::move(other_objects), std::move(other_interiors)},
                         std::move(cache), pace);
  return IdentityBuild(std::move(task), std::move(pace));
}

SharedIndex IdentityBuild::step(Budget budget) {
  if (!task_) {
    return result_ ? result_->index : nullptr;
  }
  ++steps_;
  if (!run_slice(*task_, *pace_, budget)) {
    return nullptr;
  }
  BuildOutcome outcome = task_->take();
  task_.reset();
  result_ = BuildResult{std::make_shared<const ObjectIdentity>(std::move(outcome.index)),
                        outcome.hashed_whole, outcome.from_cache};
  return result_->index;
}

}  // namespace ostrel::object_identity

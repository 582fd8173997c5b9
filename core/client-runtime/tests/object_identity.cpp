#include "app_fixture.hpp"

#include <ostrel/client-config/files.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/object_identity.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "era_records.hpp"

// The object identity preparation of the runtime: started at bring-up when the scene
// settings give a budget, stepped by the world phase, replaced with the store.

namespace ostrel::client_runtime {
namespace {

using namespace std::chrono_literals;
using primitives::ContainerEra;
using primitives::DataId;
using testing::Seams;
using testing::test_config;

namespace oi = object_identity;

oi::test::Records portal_records(ContainerEra era) {
  oi::test::Records records;
  records[0x01000001] =
      oi::test::gfxobj_bytes(era, oi::test::mesh_at(0x01000001, oi::test::cube()));
  records[0x02000001] = oi::test::setup_bytes(oi::test::setup_of(0x02000001, {0x01000001}));
  return records;
}

// The runtime's cache folder as the file host gives it to this thread's tests.
std::optional<std::filesystem::path>& cache_folder() {
  static thread_local std::optional<std::filesystem::path> folder;
  return folder;
}

struct CacheHost {
  explicit CacheHost(std::optional<std::filesystem::path> folder) {
    cache_folder() = std::move(folder);
    client_config::FileHost host = client_config::DISK;
    host.cache_dir = [] { return cache_folder(); };
    client_config::set_thread_host(host);
  }
  ~CacheHost() {
    client_config::set_thread_host(std::nullopt);
    cache_folder().reset();
  }
  CacheHost(const CacheHost&) = delete;
  CacheHost& operator=(const CacheHost&) = delete;
};

struct Stores {
  oi::test::Containers containers;
  // A classic world beside a modern companion portal; `companions` off: the world alone.
  SharedStore store(bool companions = true) {
    auto portal = containers.open(ContainerEra::Classic, portal_records(ContainerEra::Classic));
    auto cell = containers.open(ContainerEra::Classic, {});
    auto classic = dat::RetailDatStore::classic_of(portal, cell).value();
    if (!companions) {
      return std::make_shared<const dat::RetailDatStore>(std::move(classic));
    }
    auto modern = containers.open(ContainerEra::Modern, portal_records(ContainerEra::Modern));
    return std::make_shared<const dat::RetailDatStore>(
        std::move(classic).beside_modern(modern, modern, nullptr).value());
  }
};

client_config::Config with_budget(std::optional<std::uint32_t> ms) {
  client_config::Config config = test_config();
  config.object_identity_ms = ms;
  return config;
}

std::unique_ptr<App> bring_up(Seams& seams, client_config::Config config, SharedStore store) {
  auto app = App::bring_up_with_store(std::move(config), std::move(store), seams.host(),
                                      std::move(seams.presentation_owned),
                                      recording_port_makers(seams.journal));
  if (!app) {
    ADD_FAILURE() << "bring-up failed: " << app.error().display();
    return nullptr;
  }
  return std::move(*app);
}

// Steps the world phase's build until it is done (at most `limit` frames).
void run_to_done(App& app, int limit = 1000) {
  for (int frame = 0; frame < limit && app.world.identity_prep && !app.world.identity_prep->done;
       ++frame) {
    app.object_identity_use_time();
  }
}

std::vector<std::string> identity_lines(const primitives::log::Capture& capture) {
  std::vector<std::string> lines;
  for (const auto& line : capture.lines()) {
    if (line.text.starts_with("object identity: ")) {
      lines.push_back(line.text);
    }
  }
  return lines;
}

TEST(ObjectIdentityPrep, NoBudgetNoPreparationEvenAfterAnotherStore) {
  Stores stores;
  Seams seams;
  auto app = bring_up(seams, with_budget(std::nullopt), stores.store());
  ASSERT_TRUE(app);
  EXPECT_FALSE(app->world.identity_prep.has_value());
  app->adopt_store_into(stores.store());
  app->object_identity_use_time();
  EXPECT_FALSE(app->world.identity_prep.has_value());
}

TEST(ObjectIdentityPrep, TheBudgetStartsABuildThatIsLoggedOfferedAndCached) {
  Stores stores;
  dattest::TempFolder folder;
  const CacheHost host(folder.path());
  const SharedStore store = stores.store();

  Seams first_seams;
  auto first = bring_up(first_seams, with_budget(5), store);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->world.identity_prep.has_value());
  EXPECT_EQ(first->world.identity_prep->budget, 5ms);
  EXPECT_EQ(first->world.identity_prep->store, store);
  primitives::log::Capture capture;
  run_to_done(*first);
  ASSERT_TRUE(first->world.identity_prep->done);
  const auto lines = identity_lines(capture);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find(", worked out (2 of the files hashed whole), ready in "),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(testing::count_of(first_seams.journal, "world_presentation.offer_object_identity 2 0"),
            1U);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "object-identity"));
  // Done: no more steps.
  const auto steps = first->world.identity_prep->build.steps();
  first->object_identity_use_time();
  EXPECT_EQ(first->world.identity_prep->build.steps(), steps);

  Seams second_seams;
  auto second = bring_up(second_seams, with_budget(5), store);
  ASSERT_TRUE(second);
  primitives::log::Capture again;
  run_to_done(*second);
  const auto second_lines = identity_lines(again);
  ASSERT_EQ(second_lines.size(), 1U);
  EXPECT_NE(second_lines[0].find(", read from the cache (0 of the files hashed whole), "),
            std::string::npos)
      << second_lines[0];
}

TEST(ObjectIdentityPrep, AStoreReplacedMidBuildGetsANewPreparation) {
  Stores stores;
  const CacheHost host(std::nullopt);
  Seams seams;
  auto app = bring_up(seams, with_budget(3), stores.store());
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->world.identity_prep.has_value());
  // One slice of nothing: the old build is under way.
  EXPECT_EQ(app->world.identity_prep->build.step(0ns), nullptr);
  const SharedStore next = stores.store();
  app->adopt_store_into(next);
  app->object_identity_use_time();
  ASSERT_TRUE(app->world.identity_prep.has_value());
  EXPECT_EQ(app->world.identity_prep->store, next);
  EXPECT_EQ(app->world.identity_prep->budget, 3ms);
  EXPECT_EQ(app->world.identity_prep->build.steps(), 1U);
}

TEST(ObjectIdentityPrep, AStoreWithoutCompanionsEndsThePreparations) {
  Stores stores;
  const CacheHost host(std::nullopt);
  Seams seams;
  auto app = bring_up(seams, with_budget(3), stores.store(false));
  ASSERT_TRUE(app);
  EXPECT_FALSE(app->world.identity_prep.has_value());

  Seams other_seams;
  auto other = bring_up(other_seams, with_budget(3), stores.store());
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->world.identity_prep.has_value());
  other->adopt_store_into(stores.store(false));
  other->object_identity_use_time();
  EXPECT_FALSE(other->world.identity_prep.has_value());
  // A later store with companions gets none either.
  other->adopt_store_into(stores.store());
  other->object_identity_use_time();
  EXPECT_FALSE(other->world.identity_prep.has_value());
}

TEST(ObjectIdentityPrep, WithoutACacheFolderTheBuildRunsWithoutCacheFiles) {
  Stores stores;
  dattest::TempFolder folder;
  for (const bool keep_on_disk : {true, false}) {
    // With keep_on_disk but no cache folder, and with a folder but keep_on_disk off.
    const CacheHost host(keep_on_disk ? std::nullopt
                                      : std::optional<std::filesystem::path>(folder.path()));
    auto prep = ObjectIdentityPrep::start(stores.store(), 2ms, keep_on_disk, 1.5);
    ASSERT_TRUE(prep.has_value());
    EXPECT_EQ(prep->started, 1.5);
    EXPECT_EQ(prep->longest, 0ns);
    EXPECT_FALSE(prep->done);
    oi::SharedIndex index;
    while (!index) {
      index = prep->build.step(1s);
    }
    EXPECT_FALSE(prep->build.result()->from_cache);
    EXPECT_EQ(prep->build.result()->hashed_whole, 0U);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ObjectIdentityPrep, TheStepBudgetIsRaisedTo8MsOnlyWithoutAWorld) {
  EXPECT_EQ(identity_step_budget(3ms, false), 8ms);
  EXPECT_EQ(identity_step_budget(3ms, true), 3ms);
  EXPECT_EQ(identity_step_budget(0ms, false), 8ms);
  EXPECT_EQ(identity_step_budget(12ms, false), 12ms);
  EXPECT_EQ(identity_step_budget(12ms, true), 12ms);
}

}  // namespace
}  // namespace ostrel::client_runtime

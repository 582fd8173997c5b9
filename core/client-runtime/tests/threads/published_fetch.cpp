#include "app_fixture.hpp"
#include "temp_folder.hpp"

#include <ostrel/client-config/files.hpp>
#include <ostrel/client-link/served_pack.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/data-sets/world_overlay.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace ostrel::client_runtime {
namespace {

namespace link = client_link;
using testing::Seams;
using testing::test_config;
using Bytes = std::vector<std::uint8_t>;

// Keeps every thread the App asks for until the test runs them, each on a real named thread
// that the test waits for, so that the order of two worlds' fetches is the test's.
struct HeldThreads {
  std::vector<std::pair<std::string, std::function<void()>>> pending;
  std::vector<std::string> started;
  bool refuse = false;

  link::StartThread starter() {
    return
        [this](std::string name, std::function<void()> body) -> std::expected<void, std::string> {
          if (refuse) {
            return std::unexpected("no threads left");
          }
          started.push_back(name);
          pending.emplace_back(std::move(name), std::move(body));
          return {};
        };
  }
  // Runs the oldest held thread to its end; the threads it starts are held in turn.
  void run_one() {
    auto [name, body] = std::move(pending.front());
    pending.erase(pending.begin());
    primitives::thread::start(name, std::move(body)).join();
  }
  void run_all() {
    while (!pending.empty()) {
      run_one();
    }
  }
};

class NotedTravel final : public TravelPort {
 public:
  explicit NotedTravel(std::vector<std::string>* notes) : notes_(notes) {}
  const StoreFiles& store_files() const override { return files_; }
  void set_published(std::string portals) override { notes_->push_back("set " + portals); }
  void forget_published() override { notes_->push_back("forget"); }

 private:
  std::vector<std::string>* notes_;
  StoreFiles files_;
};

// The cache folder the file host of the test thread answers.
std::filesystem::path& test_cache() {
  static std::filesystem::path cache;
  return cache;
}

struct Published {
  dattest::TempFolder cache;
  Seams seams;
  HeldThreads threads;
  std::vector<std::string> travel;
  std::vector<double> waits;
  std::map<std::string, std::vector<std::expected<std::string, std::string>>> documents;
  std::map<std::string, Bytes> packs;
  std::vector<std::string> asked;
  std::mutex asked_mutex;
  std::unique_ptr<App> app;

  Published() {
    test_cache() = cache.path();
    client_config::FileHost host = client_config::DISK;
    host.cache_dir = [] { return std::optional<std::filesystem::path>(test_cache()); };
    client_config::set_thread_host(host);
  }
  ~Published() { client_config::set_thread_host(std::nullopt); }

  void bring_up(client_config::Config config) {
    PortMakers makers = recording_port_makers(seams.journal);
    makers.travel = [this](StoreFiles) { return std::make_unique<NotedTravel>(&travel); };
    auto made = App::bring_up_with_store(std::move(config), nullptr, seams.host(),
                                         std::move(seams.presentation_owned), makers);
    ASSERT_TRUE(made) << made.error().display();
    app = std::move(*made);
    app->session.start_thread = threads.starter();
    app->session.fetch_wait = [this](double seconds) { waits.push_back(seconds); };
    app->session.text_fetch_hook = std::make_shared<link::TextFetch>(
        [this](std::string_view address) -> std::expected<std::string, std::string> {
          std::lock_guard lock(asked_mutex);
          asked.emplace_back(address);
          auto& queue = documents[std::string(address)];
          if (queue.empty()) {
            return std::unexpected("HTTP 404");
          }
          auto answer = queue.front();
          if (queue.size() > 1) {
            queue.erase(queue.begin());
          }
          return answer;
        });
    app->session.fetch_hook = std::make_shared<FetchHook>(
        [this](std::string_view address, std::uint64_t) -> std::expected<Bytes, std::string> {
          const auto found = packs.find(std::string(address));
          if (found == packs.end()) {
            return std::unexpected("HTTP 404");
          }
          return found->second;
        });
  }

  // A world at `host` whose status document names places, portals and (with `pack`) an art
  // pack.
  void publish(const std::string& host, std::optional<Bytes> pack) {
    const std::string origin = "http://" + host;
    std::string status = R"({"places":"/places","portals":"/portals")";
    if (pack) {
      status += fmt::format(R"(,"art_pack":{{"path":"/pack.dat","sha256":"{}","bytes":{}}})",
                            link::served_pack::sha256_hex(*pack), pack->size());
      packs[origin + "/pack.dat"] = *pack;
    }
    status += "}";
    documents[origin + "/status"] = {status};
    documents[origin + "/places?version=2"] = {"places of " + host};
    documents[origin + "/portals"] = {"portals of " + host};
  }

  static client_config::Config world(const std::string& host) {
    client_config::Config config = test_config();
    // The world is chosen, not connected to.
    config.connect = false;
    config.host = host;
    config.port = 9000;
    config.world_status = "http://" + host + "/status";
    return config;
  }

  void choose(const std::string& host) {
    app->config = world(host);
    app->fetch_map_places();
  }

  std::optional<WorldPack> pack() { return app->session.world_pack->copy(); }
};

TEST(PublishedFetch, AWorldsPlacesPortalsAndPackArriveInTheirSlots) {
  Published p;
  const Bytes pack_bytes(4096, 0x5A);
  p.publish("a.example", pack_bytes);
  p.bring_up(Published::world("a.example"));
  p.app->fetch_map_places();
  ASSERT_EQ(p.pack()->state, link::PackState{link::PackState::Waiting{}});
  p.threads.run_all();
  EXPECT_EQ(p.threads.started, (std::vector<std::string>{"World Published", "World Art Pack"}));

  const std::filesystem::path folder = link::served_pack::folder(
      p.cache.path(), data_sets::world_overlay::folder_name("a.example", 9000));
  const std::string digest = link::served_pack::sha256_hex(pack_bytes);
  const auto pack = p.pack();
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->key, data_sets::world_overlay::address_key(p.app->config));
  EXPECT_EQ(pack->state, (link::PackState{link::PackState::Obtained{
                             folder / (digest.substr(0, 16) + ".dat"), digest}}));

  // The frame's poll hands the texts on.
  p.app->take_published();
  ASSERT_TRUE(p.app->session.pregame.published_places);
  EXPECT_EQ(*p.app->session.pregame.published_places, "places of a.example");
  EXPECT_EQ(p.travel, (std::vector<std::string>{"forget", "set portals of a.example"}));
  // Taken: a second poll hands nothing on again.
  p.app->take_published();
  EXPECT_EQ(p.travel.size(), 2U);
}

TEST(PublishedFetch, WithoutAnAddressOrAHookNothingStartsAndThePackIsNone) {
  {
    Published p;
    client_config::Config config = test_config();
    config.connect = false;
    config.host = "far.example";
    config.world_status.reset();
    p.bring_up(config);
    p.app->fetch_map_places();
    EXPECT_TRUE(p.threads.started.empty());
    EXPECT_EQ(p.pack()->state, link::PackState{link::PackState::None{}});
  }
  {
    Published p;
    p.bring_up(Published::world("a.example"));
    p.app->session.text_fetch_hook.reset();
    p.app->fetch_map_places();
    EXPECT_TRUE(p.threads.started.empty());
    EXPECT_EQ(p.pack()->state, link::PackState{link::PackState::None{}});
  }
}

TEST(PublishedFetch, AWorldChosenLaterWinsOverAFetchStillRunning) {
  Published p;
  p.publish("a.example", Bytes(100, 1));
  p.publish("b.example", std::nullopt);
  p.bring_up(Published::world("a.example"));
  p.choose("a.example");
  p.choose("b.example");
  // A's fetch ends after B was chosen: its places and its pack result go nowhere.
  p.threads.run_one();
  p.threads.run_all();
  p.app->take_published();
  ASSERT_TRUE(p.app->session.pregame.published_places);
  EXPECT_EQ(*p.app->session.pregame.published_places, "places of b.example");
  const auto pack = p.pack();
  EXPECT_EQ(pack->key, data_sets::world_overlay::address_key(p.app->config));
  EXPECT_EQ(pack->state, link::PackState{link::PackState::None{}});
  EXPECT_EQ(p.travel, (std::vector<std::string>{"forget", "forget", "set portals of b.example"}));
}

TEST(PublishedFetch, APublishedNavigationOverrideKeepsThePortals) {
  Published p;
  p.publish("a.example", std::nullopt);
  client_config::Config config = Published::world("a.example");
  config.nav_published = "my-portals.json";
  p.bring_up(config);
  const auto portals_before = p.app->session.published_navigation;
  p.app->fetch_map_places();
  p.threads.run_all();
  EXPECT_EQ(p.app->session.published_navigation, portals_before);
  EXPECT_FALSE(p.app->session.published_navigation->copy());
  EXPECT_TRUE(p.travel.empty());
  EXPECT_EQ(std::count(p.asked.begin(), p.asked.end(), "http://a.example/portals"), 0);
  p.app->take_published();
  EXPECT_EQ(*p.app->session.pregame.published_places, "places of a.example");
}

TEST(PublishedFetch, AThreadThatCannotStartLeavesThePackNone) {
  Published p;
  p.publish("a.example", std::nullopt);
  p.bring_up(Published::world("a.example"));
  p.threads.refuse = true;
  primitives::log::Capture capture;
  p.app->fetch_map_places();
  EXPECT_EQ(capture.texts(log_targets::kApp),
            std::vector<std::string>{"what the world publishes is not fetched: no threads left"});
  EXPECT_EQ(p.pack()->state, link::PackState{link::PackState::None{}});
}

TEST(PublishedFetch, ABusyThenSilentWorldSettlesToNone) {
  Published p;
  p.bring_up(Published::world("a.example"));
  p.documents["http://a.example/status"] =
      std::vector<std::expected<std::string, std::string>>(10, std::unexpected("HTTP 503"));
  p.app->fetch_map_places();
  p.threads.run_all();
  EXPECT_EQ(p.waits, std::vector<double>(9, 3.0));
  EXPECT_EQ(p.pack()->state, link::PackState{link::PackState::None{}});
  EXPECT_FALSE(p.app->session.published_places->copy());
}

TEST(PublishedFetch, APackThatIsNotTheOfferIsRefused) {
  Published p;
  p.publish("a.example", Bytes(64, 7));
  p.packs["http://a.example/pack.dat"][0] ^= 1;
  p.bring_up(Published::world("a.example"));
  primitives::log::Capture capture;
  p.app->fetch_map_places();
  p.threads.run_all();
  const std::string refusal =
      "what http://a.example/pack.dat sent is not the pack the world's status named";
  EXPECT_EQ(p.pack()->state, link::PackState{link::PackState::Refused{refusal}});
  EXPECT_EQ(capture.texts(log_targets::kApp),
            std::vector<std::string>{"the art pack the world serves is refused: " + refusal +
                                     "; the world is drawn with the base pack alone"});
}

}  // namespace
}  // namespace ostrel::client_runtime

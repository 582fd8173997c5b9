// What the chosen world publishes beside its status address, fetched in the background and
// handed back through slots that the frame polls. The main thread never waits on a fetch; a
// fetch for a world that is no longer chosen writes into slots nobody reads, and its pack
// result is dropped because the pack's key names another world.

#include <ostrel/client-config/files.hpp>
#include <ostrel/client-link/weenie_list.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/data-sets/world_overlay.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/thread.hpp>

#include <chrono>
#include <cmath>
#include <thread>

namespace ostrel::client_runtime {

namespace log = primitives::log;
namespace link = client_link;

void settle_pack(link::Guarded<WorldPack>& pack, std::string_view key, link::PackState state) {
  pack.with([&](std::optional<WorldPack>& held) {
    if (held && held->key == key) {
      held->state = std::move(state);
    }
  });
}

namespace {

void sleep_seconds(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) {
    primitives::thread::invariant_failed("a published fetch was asked to wait a negative time");
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Everything the "World Published" thread works with; the slots and the pack are shared with
// the main thread.
struct PublishedFetch {
  std::string index_address;
  bool portals = false;
  std::shared_ptr<link::TextFetch> text;
  std::shared_ptr<FetchHook> bytes;
  SharedWorldPack pack;
  std::string key;
  std::optional<std::filesystem::path> folder;
  std::shared_ptr<PublishedSlot> places;
  std::shared_ptr<PublishedSlot> portal_slot;
  link::StartThread start;
  link::published::Wait wait;
};

void obtain_pack(const link::PackOffer& offer, const std::filesystem::path& folder,
                 const FetchHook& bytes, link::Guarded<WorldPack>& pack, std::string_view key) {
  auto kept = link::served_pack::obtain(offer, folder, bytes);
  if (kept) {
    settle_pack(pack, key, {link::PackState::Obtained{std::move(*kept), offer.sha256}});
    return;
  }
  log::warn(log_targets::kApp,
            "the art pack the world serves is refused: {}; the world is drawn with the base "
            "pack alone",
            kept.error());
  settle_pack(pack, key, {link::PackState::Refused{std::move(kept.error())}});
}

void offer_pack(const PublishedFetch& fetch, std::string_view index_text) {
  const auto offer = link::served_pack::offer(fetch.index_address, index_text);
  if (!offer || !fetch.folder || !fetch.bytes || !*fetch.bytes) {
    settle_pack(*fetch.pack, fetch.key, {link::PackState::None{}});
    return;
  }
  auto started =
      fetch.start("World Art Pack",
                  [offer = *offer, folder = *fetch.folder, bytes = fetch.bytes, pack = fetch.pack,
                   key = fetch.key] { obtain_pack(offer, folder, *bytes, *pack, key); });
  if (!started) {
    log::warn(log_targets::kApp, "the art pack the world serves is not fetched: {}",
              started.error());
    // Nothing will settle the pack otherwise.
    settle_pack(*fetch.pack, fetch.key, {link::PackState::None{}});
  }
}

void read_published(const PublishedFetch& fetch) {
  bool offered = false;
  const auto read = link::published::read_with(fetch.index_address, fetch.portals, *fetch.text,
                                               fetch.wait, [&](std::string_view index_text) {
                                                 if (!offered) {
                                                   offered = true;
                                                   offer_pack(fetch, index_text);
                                                 }
                                               });
  if (!offered) {
    settle_pack(*fetch.pack, fetch.key, {link::PackState::None{}});
  }
  if (read.places) {
    fetch.places->put(*read.places);
  }
  if (read.portals) {
    fetch.portal_slot->put(*read.portals);
  }
}

}  // namespace

void App::fetch_map_places() {
  // 1 to 3. Fresh slots: a fetch still running for the world before writes into the old ones.
  session.pregame.published_places.reset();
  session.published_places = std::make_shared<PublishedSlot>();
  const bool portals = !config.nav_published.has_value();
  if (portals) {
    session.published_navigation = std::make_shared<PublishedSlot>();
    player.travel->forget_published();
  }

  // 4 and 5.
  const std::string key = data_sets::world_overlay::address_key(config);
  std::optional<std::filesystem::path> folder;
  if (const auto cache = client_config::cache_dir()) {
    folder = link::served_pack::folder(
        *cache, data_sets::world_overlay::folder_name(config.host, config.port));
  }

  // 6.
  session.world_pack->with(
      [&](std::optional<WorldPack>& pack) { pack = WorldPack{key, {link::PackState::Waiting{}}}; });

  // 7 to 9.
  const std::optional<std::string_view> status =
      config.world_status ? std::optional<std::string_view>(*config.world_status) : std::nullopt;
  const auto index = link::weenie_list::beside_status(status, config.host, config.port, "status");
  if (!session.text_fetch_hook || !*session.text_fetch_hook || !index) {
    settle_pack(*session.world_pack, key, {link::PackState::None{}});
    return;
  }
  PublishedFetch fetch{
      *index,
      portals,
      session.text_fetch_hook,
      session.fetch_hook,
      session.world_pack,
      key,
      std::move(folder),
      session.published_places,
      session.published_navigation,
      session.start_thread,
      session.fetch_wait ? session.fetch_wait : link::published::Wait(sleep_seconds)};
  auto started = session.start_thread("World Published",
                                      [fetch = std::move(fetch)] { read_published(fetch); });
  if (!started) {
    log::warn(log_targets::kApp, "what the world publishes is not fetched: {}", started.error());
    // Nothing would ever settle the pack: it would wait for good.
    settle_pack(*session.world_pack, key, {link::PackState::None{}});
  }
}

void App::take_published() {
  if (auto places = session.published_places->take()) {
    session.pregame.published_places = std::make_shared<const std::string>(std::move(*places));
  }
  if (auto portals = session.published_navigation->take()) {
    if (std::optional<std::string> refused =
            player.travel->publish_navigation(std::move(*portals))) {
      log::warn(log_targets::kApp, "--nav-published: {}", *refused);
    }
  }
}

}  // namespace ostrel::client_runtime

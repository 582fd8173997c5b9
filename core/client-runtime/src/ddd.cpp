// The App's side of a world's data exchange: the interrogation answered, the patch's records
// routed to the data patcher, the bulk stream started or declined, the world's overlay laid
// again when its manifest names other base files or another folder, and the store reopened
// over the patched files when the exchange ends. A refused world ends the session with its
// text on the disconnected screen.

#include <ostrel/client-link/bulk_patch.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/login_conversions.hpp>
#include <ostrel/data-sets/assets.hpp>
#include <ostrel/data-sets/world_overlay.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

#include <span>

namespace ostrel::client_runtime {

namespace log = primitives::log;
namespace overlay = data_sets::world_overlay;
using client_contract::DddEventKind;
using primitives::to_form;

namespace {

// The answer's flag bit that takes the patch as one bulk stream.
constexpr std::uint32_t kTakesBulkStream = 0x8;
// The highest port a bulk offer may name.
constexpr std::uint32_t kLastPort = 65535;

// "[(0, 1, 5), (1, 2, 3)]": each list's container words and its iteration count.
std::string lists_form(const protocol::DddInterrogationResponse& response) {
  std::string out = "[";
  bool first = true;
  for (const auto* lists : {&response.iters_with_keys, &response.iters_without_keys}) {
    for (const protocol::TaggedIterationList& list : *lists) {
      out += first ? "" : ", ";
      first = false;
      out += fmt::format("({}, {}, {})", list.dat_file_type, list.dat_file_id,
                         list.iterations.iterations);
    }
  }
  out += "]";
  return out;
}

std::string changed_names(const std::set<data_sets::Slot>& changed) {
  std::string out;
  for (const data_sets::Slot slot : changed) {
    out += out.empty() ? "" : ", ";
    out += data_sets::base_name_of(slot);
  }
  return out;
}

}  // namespace

void App::handle_ddd_event(const client_net::DddEvent& event) {
  // 0. A refused world's events are only logged.
  if (session.ddd_patcher && session.ddd_patcher->refusal()) {
    log::debug(log_targets::kApp, "DDD {} after the world's data was refused", to_form(event));
    return;
  }
  if (const auto* interrogation = std::get_if<client_net::ddd::Interrogation>(&event)) {
    ddd_interrogation(*interrogation);
    return;
  }
  std::visit(
      [&](const auto& arm) {
        using Arm = std::decay_t<decltype(arm)>;
        if constexpr (std::is_same_v<Arm, client_net::ddd::Begin>) {
          ddd_begin(arm.message);
        } else if constexpr (std::is_same_v<Arm, client_net::ddd::Data>) {
          ddd_data(*arm.message);
        } else if constexpr (std::is_same_v<Arm, client_net::ddd::Error>) {
          ddd_error(arm.message);
        } else if constexpr (std::is_same_v<Arm, client_net::ddd::End>) {
          ddd_end();
        } else if constexpr (std::is_same_v<Arm, client_net::ddd::PatchtimePending>) {
          ddd_patchtime_pending();
        } else if constexpr (std::is_same_v<Arm, client_net::ddd::OverlayManifest>) {
          ddd_overlay_manifest(*arm.message);
        } else if constexpr (std::is_same_v<Arm, client_net::ddd::BulkOffer>) {
          ddd_bulk_offer(arm.message);
        }
      },
      event);
  // 9.
  log::debug(log_targets::kApp, "DDD {}", to_form(event));
}

void App::ddd_interrogation(const client_net::ddd::Interrogation& interrogation) {
  const protocol::DddInterrogation& asked = interrogation.message;
  // 1. The high-resolution container, granted by the product id's bit of value 4.
  if ((asked.product_id & kAsksHighRes) != 0) {
    if (auto granted = store->grant_highres()) {
      log::debug(log_targets::kApp, "0xF7E5 product id {:#x} grants client_highres.dat: {}",
                 asked.product_id, *granted ? "opened" : "no such file");
    } else {
      log::warn(log_targets::kApp, "client_highres.dat did not open: {}",
                granted.error().message());
    }
    if (session.ddd_patcher) {
      session.ddd_patcher->set_bases(*store);
    }
  }

  // 2 and 3.
  const std::optional<std::string> laid = overlay::laid_world(*store);
  const bool has_target = session.ddd_patcher && session.ddd_patcher->target().has_value();
  std::optional<std::span<const std::uint8_t>> world_key;
  if (laid) {
    world_key = std::span(reinterpret_cast<const std::uint8_t*>(laid->data()), laid->size());
  }
  protocol::DddInterrogationResponse response =
      ddd_interrogation_response(*store, asked.product_id, has_target, world_key);
  if (config.bulk_patch && has_target) {
    response.flags |= kTakesBulkStream;
  }

  // 4 and 5.
  log::debug(log_targets::kApp, "0xF7E6 answering with {} iteration list(s): {}",
             response.iters_with_keys.size() + response.iters_without_keys.size(),
             lists_form(response));
  if (session.link) {
    session.link->client.session().send_bare(response);
  }

  // 6 and 7.
  session.patch_phase = 1;
  if (session.ddd_patcher) {
    session.ddd_patcher->answered_for(laid);
  }
  session.ddd_events.push_back({DddEventKind::InterrogationAnswered, 0});
  log::debug(log_targets::kApp, "DDD Interrogation({})", to_form(asked));
}

void App::ddd_begin(const protocol::DddBeginDdd& begin) {
  if (!session.ddd_patcher) {
    return;
  }
  const data_sets::BeginOutcome outcome = session.ddd_patcher->on_begin(begin);
  session.patch_phase = session.ddd_patcher->refusal() ? 2 : 3;
  if (outcome.end_due && session.link) {
    session.link->client.session().send_bare(protocol::DddEndDdd{});
  }
  if (outcome.bytes_expected != 0) {
    session.ddd_events.push_back({DddEventKind::PatchBegun, outcome.bytes_expected});
  }
}

void App::ddd_data(const protocol::DddData& data) {
  if (!session.ddd_patcher) {
    return;
  }
  const data_sets::DataResult result = session.ddd_patcher->on_data(data);
  if (result.end_due && session.link) {
    session.link->client.session().send_bare(protocol::DddEndDdd{});
  }
  std::string outcome;
  data_sets::write_form(outcome, result.outcome);
  log::debug(log_targets::kApp, "DDD applied {}", outcome);
  session.ddd_events.push_back({DddEventKind::RecordApplied, data.data.size()});
}

void App::ddd_error(const protocol::DddError& error) {
  if (session.ddd_patcher) {
    session.ddd_patcher->on_error(error);
  }
}

void App::ddd_end() {
  if (!session.ddd_patcher) {
    return;
  }
  session.pending_logon_record = session.ddd_patcher->on_end();
  session.patch_phase = 4;
  session.data_exchange_finished = true;
  session.ddd_events.push_back({DddEventKind::ExchangeEnded, 0});
}

void App::ddd_patchtime_pending() {
  session.ddd_events.push_back({DddEventKind::PatchTimePending, 0});
}

void App::ddd_bulk_offer(const protocol::DddBulkOffer& offer) {
  if (session.link && offer.port <= kLastPort) {
    transport::SocketAddress address = session.link->client.server();
    address.port = static_cast<std::uint16_t>(offer.port);
    if (auto started = client_link::BulkDownload::start(address, offer.token)) {
      log::info(log_targets::kApp, "the patch comes as a stream from {}: {} records, {} kB",
                address.to_string(), offer.records, offer.bytes / 1024);
      session.bulk_download.reset();
      session.bulk_download.emplace(std::move(*started));
      return;
    }
  }
  log::warn(log_targets::kApp, "the patch stream cannot be opened; it comes as 0xF7E2s");
  if (session.link && session.ddd_patcher) {
    session.link->client.session().send_bulk_decline(
        protocol::DddBulkDecline{session.ddd_patcher->pending_wire()});
  }
}

void App::ddd_overlay_manifest(const protocol::DddOverlayManifest& manifest) {
  if (!session.ddd_patcher) {
    return;
  }
  data_sets::DddPatcher& patcher = *session.ddd_patcher;
  // The world's overlay must be laid again when the manifest moved the patcher to another
  // world's folder, or named other base files than the store's.
  const auto folder_of = [&]() -> std::optional<std::filesystem::path> {
    if (!patcher.target()) {
      return std::nullopt;
    }
    return patcher.target()->folder.dir();
  };
  const auto folder_before = folder_of();
  const auto layout_before = patcher.manifest_layout();
  patcher.on_manifest(manifest);
  if (patcher.refusal()) {
    return;
  }
  const auto layout = patcher.manifest_layout();
  const bool layout_changed = layout.has_value() && layout != layout_before;
  if (folder_of() == folder_before && !layout_changed) {
    return;
  }

  // 8.1. The base: the files in the era the overlay was made over, or those without any
  // overlay.
  std::expected<dat::RetailDatStore, std::string> base = std::unexpected(std::string());
  if (layout_changed) {
    auto opened =
        data_sets::assets::open_world_files(config.dat_dir, config.classic_dat_dir, *layout);
    if (opened) {
      base = std::move(*opened);
    } else {
      base = std::unexpected(opened.error().message());
    }
    session.adopted_store.reset();
  } else if (session.adopted_store) {
    base = dat::RetailDatStore(*session.adopted_store);
  } else {
    base = dat::RetailDatStore(*store).without_overlay();
  }

  // 8.2.
  if (!base) {
    log::warn(log_targets::kApp, "the files the world's overlay was made over did not open: {}",
              base.error());
    patcher.refuse_for(data_sets::Refusal::of(data_sets::Refusal::Kind::Unreadable));
    return;
  }

  // 8.3.
  std::optional<dat::OverlayDir> folder;
  if (patcher.target()) {
    folder = patcher.target()->folder;
  }
  auto laid = overlay::lay_folder(std::move(*base), folder, overlay::blocklist(config),
                                  overlay::keeper_of(config));
  if (laid.refusal) {
    patcher.refuse_for(*laid.refusal);
    return;
  }
  adopt_store_into(std::make_shared<const dat::RetailDatStore>(std::move(laid.store)));
  session.tables_reload_due = true;
}

void App::invalidate_after_ddd(const std::set<data_sets::Slot>& changed) {
  auto reopened = reopen_store_noting();
  if (!reopened) {
    if (session.ddd_patcher) {
      session.ddd_patcher->refuse_for(reopened.error());
    }
    return;
  }
  adopt_store_into(std::make_shared<const dat::RetailDatStore>(std::move(*reopened)));
  reload_store_tables();
  if (world.world_state->has_world()) {
    reset_world_view();
    log::info(log_targets::kApp, "the world is built again from the patched files");
  }
  log::info(log_targets::kApp, "DDD reopened the dat files; {} changed", changed_names(changed));
}

bool App::finish_ddd_exchange() {
  // 10.
  if (session.tables_reload_due) {
    session.tables_reload_due = false;
    reload_store_tables();
  }

  // 11.
  if (auto record = std::exchange(session.pending_logon_record, std::nullopt)) {
    log::info(log_targets::kApp,
              "DDD finished -- {} applied, {} refused, {} stale, {} still pending, {} file(s) "
              "changed",
              record->applied, record->refused, record->older, record->pending,
              record->written.size());
    if (!record->written.empty()) {
      invalidate_after_ddd(record->written);
    }
  }

  // 12.
  if (session.pregame.entering_character || !session.ddd_patcher ||
      !session.ddd_patcher->refusal()) {
    return false;
  }
  const data_sets::Refusal refusal = session.ddd_patcher->refusal()->refusal;
  session.data_exchange_finished = false;
  if (!session.pregame.disconnect_notice) {
    end_session_refused(refusal);
  }
  if (config.enter_world || !config.ui) {
    session.login_progress = 3;
  }
  return true;
}

void App::end_session_refused(const data_sets::Refusal& refusal) {
  const std::string text = refusal.message();
  log::warn(log_targets::kApp, "the world's data is refused and the session ends: {}", text);
  if (session.link) {
    const client_link::LogOffCount count = session.link->log_off_server();
    log::debug(log_targets::kApp, "goodbye: {} of {} datagram(s) sent", count.written, count.built);
  }
  session.pregame.disconnect_text = text;
  session.pregame.disconnect_notice = client_contract::disconnect::OverlayRefused{text};
}

}  // namespace ostrel::client_runtime

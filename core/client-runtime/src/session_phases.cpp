// The frame's session phases: the UI queue, the network read, the Logon queue with the patch
// stream, and the packets; and the session's queues that the asset-cache and world phases
// take. There is no network thread: the socket is read in the network
// phase and written in the packets phase of the same frame.

#include <ostrel/client-config/connect_failure.hpp>
#include <ostrel/client-link/link_status.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/data_messages.hpp>

#include <algorithm>
#include <utility>

namespace ostrel::client_runtime {

namespace log = primitives::log;
using client_platform::Shell;
using primitives::LocalTime;
using primitives::ServerTime;

namespace {

client_net::SessionCore* session_of(SessionRoad& road) {
  return road.link ? &road.link->client.session() : nullptr;
}

// Twice the share of the packets sent that were sent again; 0 when nothing was sent.
double packet_loss_of(const transport::TrafficCounters& counters) {
  if (counters.packets_sent == 0) {
    return 0.0;
  }
  return 2.0 * static_cast<double>(counters.packets_resent) /
         static_cast<double>(counters.packets_sent);
}

}  // namespace

void App::ui_queue_phase(Shell& shell) {
  const double now = frame.timer.time.value;
  deliver_session_events(shell, now);
  while (session.link && session.link->client.session().process_next_ui(ServerTime{now})) {
    deliver_session_events(shell, now);
  }
  world.interaction->registered_systems_use_time(session_of(session), now);
  if (shell.has_input_layer()) {
    shell.apply_input_notice(
        client_platform::InputNotice::targeting(world.interaction->target_mode()));
  }
}

void App::read_network() {
  if (!session.link) {
    return;
  }
  const double now = frame.timer.time.value;
  client_link::NetLink& link = *session.link;
  client_link::ClientNetwork& network = link.client;
  const client_platform::Clock& clock = *platform.clock;
  link.receive_use_time(frame.timer.clock, ServerTime{now},
                        [&clock] { return LocalTime{clock.monotonic_secs()}; });

  if (network.take_just_connected()) {
    client_link::link_status_holder::on_connected(LocalTime{now});
  }
  const bool form_1999 = network.session().transport().link_1999() != nullptr;
  const bool heartbeat =
      form_1999 ? network.take_heartbeat_due() : std::exchange(network.net().stats_ready, false);
  if (heartbeat) {
    client_link::link_status_holder::on_heartbeat(LocalTime{now});
    client_link::link_status_holder::on_packet_loss(
        form_1999 ? 0.0 : packet_loss_of(network.net().counters()));
  }
  if (!form_1999) {
    if (std::optional<double> server_time = network.net().server_time()) {
      frame.timer.set_time(clock, ServerTime{*server_time});
    }
  }
}

bool App::connect_failure_use_time() {
  if (!session.link) {
    return true;
  }
  const client_link::LinkStatus status = session.link->client.status();
  if (status.kind != client_link::LinkStatus::Kind::Failed) {
    return true;
  }
  const auto code = static_cast<std::uint8_t>(status.code);
  if (code >= transport::kNetErrorCodeCount || code == session.last_net_error) {
    return true;
  }
  client_config::ConnectFailure failure =
      client_config::connect_failure::connect_failure(status.code, *store);
  log::warn(log_targets::kApp, "net error {}", transport::id_string(status.code));
  log::warn(log_targets::kApp, "{}: {}", failure.title, failure.text);
  session.last_net_error = code;
  if (!config.front_door) {
    platform.dialog->show_modal(failure.text);
    session.connect_failure = std::move(failure);
    platform.pump.state.quit_asked = true;
    frame.run_state = RunState::Stopped;
    return false;
  }
  session.last_connect_failure_text = failure.text;
  frame.end_session_requested = true;
  return true;
}

void App::login_events_phase(Shell& shell) {
  const double now = frame.timer.time.value;
  while (session.link && session.link->client.session().process_next_logon()) {
    deliver_session_events(shell, now);
  }
  // The HUD's chat lines go to the plugin hook's list only while a hook is installed.
  (void)apply_hud_events({}, now);
  apply_bulk_records();
  process_logon_event_queue(shell, {});
}

void App::cache_queue(Shell& shell) {
  const double now = frame.timer.time.value;
  while (session.link && session.link->client.session().process_next_cache()) {
    deliver_session_events(shell, now);
  }
}

void App::world_object_queue(Shell& shell) {
  const double now = frame.timer.time.value;
  while (session.link &&
         session.link->client.session().process_next_world_object(ServerTime{now})) {
    deliver_session_events(shell, now);
  }
}

void App::apply_bulk_records() {
  if (!session.bulk_download || !session.ddd_patcher) {
    return;
  }
  client_link::BulkDownload& stream = *session.bulk_download;
  data_sets::DddPatcher& patcher = *session.ddd_patcher;
  const auto t0 = session.bulk_work_clock.now();
  while (true) {
    if (std::optional<protocol::DddData> record = stream.next_record()) {
      const data_sets::DataResult applied = patcher.on_data(*record);
      if (applied.end_due && session.link) {
        if (auto end = protocol::write_blob(protocol::DddEndDdd{}); end) {
          session.link->client.session().transmit(primitives::NetQueue::ClientCache, false, *end);
        }
      }
      std::string outcome;
      data_sets::write_form(outcome, applied.outcome);
      log::debug(log_targets::kApp, "DDD applied {}", outcome);
      session.ddd_events.push_back(
          {client_contract::DddEventKind::RecordApplied, record->data.size()});
      if (session.bulk_work_clock.now() - t0 < session.bulk_work_budget) {
        continue;
      }
      return;
    }
    if (stream.state() == client_link::BulkDownload::State::Running) {
      return;
    }
    break;
  }
  const client_link::BulkProgress progress = stream.progress();
  const bool broke = stream.state() == client_link::BulkDownload::State::Failed;
  const std::string failure = stream.failure();
  session.bulk_download.reset();
  std::vector<protocol::PendingRecord> pending = patcher.pending_wire();
  if (!broke && pending.empty()) {
    const double mib = static_cast<double>(progress.bytes) / 1048576.0;
    log::info(log_targets::kApp, "the patch stream brought {} records, {} MiB in {} s ({} MiB/s)",
              progress.records, mib, progress.seconds, mib / std::max(progress.seconds, 0.001));
  } else if (!broke) {
    log::warn(log_targets::kApp,
              "the patch stream ended with {} records still pending; they come as 0xF7E2s",
              pending.size());
  } else {
    log::warn(log_targets::kApp,
              "the patch stream broke after {} records ({}); the {} still pending come as "
              "0xF7E2s",
              progress.records, failure, pending.size());
  }
  if (!pending.empty() && session.link) {
    session.link->client.session().send_bulk_decline(protocol::DddBulkDecline{std::move(pending)});
  }
}

void App::packets_phase() {
  if (session.link) {
    session.link->packet_controller_use_time(frame.timer.clock);
  }
}

}  // namespace ostrel::client_runtime

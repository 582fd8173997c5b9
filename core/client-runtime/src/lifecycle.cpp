// A session's start and end, the launcher's switch of data files, and the one place where a
// newly opened store is handed to every part that holds one.

#include <ostrel/client-link/link_status.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/data-sets/assets.hpp>
#include <ostrel/data-sets/patcher.hpp>
#include <ostrel/data-sets/world_overlay.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/world-data/command_numbering.hpp>

#include <fmt/format.h>

namespace ostrel::client_runtime {

namespace log = primitives::log;
namespace overlay = data_sets::world_overlay;

namespace {

// Paths compared component by component: a trailing or repeated separator changes nothing.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return (a / "").lexically_normal().compare((b / "").lexically_normal()) == 0;
}

bool same_folder(const std::optional<std::filesystem::path>& a,
                 const std::optional<std::filesystem::path>& b) {
  if (!a || !b) {
    return a.has_value() == b.has_value();
  }
  return same_folder(*a, *b);
}

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lowered;
}

// Whether a session with `next` must open its data files afresh rather than keep `open`.
bool must_reopen(const client_config::Config& running, const client_config::Config& next,
                 const dat::RetailDatStore& open) {
  if (!same_folder(running.dat_dir, next.dat_dir) ||
      !same_folder(running.classic_dat_dir, next.classic_dat_dir)) {
    return true;
  }
  const auto played = data_sets::assets::world_set(running);
  const auto wanted = data_sets::assets::world_set(next);
  if (played != wanted) {
    return true;
  }
  return wanted.has_value() && open.container_era() != *wanted;
}

}  // namespace

void App::adopt_store_into(SharedStore next) {
  world.anim_assets = std::make_shared<world_data::DatAnimAssets>(next);
  world.object_stream->use_store(next, world_data::command_numbering::of_store(*next));
  if (session.ddd_patcher && session.ddd_patcher->target()) {
    session.ddd_patcher->set_bases(*next);
  }
  store = std::move(next);
  ++store_generation;
}

std::expected<void, StartupError> App::use_data_files(
    const std::filesystem::path& dat_dir,
    const std::optional<std::filesystem::path>& classic_dat_dir) {
  // 1 and 2.
  if (session.link) {
    return {};
  }
  if (same_folder(config.dat_dir, dat_dir) &&
      same_folder(config.classic_dat_dir, classic_dat_dir)) {
    return {};
  }
  // 3 and 4.
  client_config::Config next = config;
  next.dat_dir = dat_dir;
  next.classic_dat_dir = classic_dat_dir;
  auto opened = data_sets::assets::open_store_noting(next);
  if (!opened) {
    return std::unexpected(StartupError::data_files(opened.error().message()));
  }
  // 5 and 6: a refused overlay leaves the store as it opened.
  config = std::move(next);
  session.adopted_store.reset();
  adopt_store_into(std::make_shared<const dat::RetailDatStore>(std::move(opened->store)));
  apply_world_facts();
  reload_store_tables();
  // 7.
  log::info(log_targets::kApp, "the data files of {} opened", config.dat_dir.string());
  return {};
}

std::expected<void, StartupError> App::prepare_session(client_platform::Shell& shell,
                                                       const SessionStart& start) {
  // 1. Explore mode has no state of its own in the App yet; ending it is ending the session.
  if (session.link) {
    end_session(shell);
  }

  // 2 and 3.
  client_config::Config next = config.without_world_switches();
  for (const auto& [name, value] : start.world_switches) {
    if (auto applied = next.apply_world_switch(name, value); !applied) {
      return std::unexpected(StartupError::config(applied.error()));
    }
  }

  // 4.
  next.host = start.host;
  next.port = start.port;
  next.account_key = ascii_lower(start.account);
  next.account = start.account;
  next.vg_password = start.password;
  next.connect = true;
  next.plugin_policy = start.plugin_policy;
  next.dat_dir = start.dat_dir;
  next.classic_dat_dir = start.classic_dat_dir;

  // 5 to 7.
  bool reopen = must_reopen(config, next, *store);
  if (!reopen && overlay::start_world(next) != overlay::laid_world(*store)) {
    reopen = true;
  }
  if (!reopen) {
    config = std::move(next);
    apply_world_facts();
  } else {
    auto opened = data_sets::assets::open_store_noting(next);
    if (!opened) {
      return std::unexpected(StartupError::data_files(opened.error().message()));
    }
    if (opened->refusal) {
      return std::unexpected(StartupError::data_files(
          fmt::format("the world's overlay is refused: {}", opened->refusal->message())));
    }
    config = std::move(next);
    session.adopted_store.reset();
    adopt_store_into(std::make_shared<const dat::RetailDatStore>(std::move(opened->store)));
    apply_world_facts();
    reload_store_tables();
    log::info(log_targets::kApp, "the data files of {} opened", config.dat_dir.string());
  }

  // 8 and 9.
  session.ddd_patcher.emplace(overlay::patcher(*store, config));
  fetch_map_places();

  // 10.
  session.connect_failure.reset();
  session.character_request_pending = false;
  session.character_request_value = 0xFF;
  return {};
}

std::expected<void, StartupError> App::begin_session(client_platform::Shell& shell,
                                                     const SessionStart& start) {
  // 1 to 4.
  OSTREL_TRY_VOID(prepare_session(shell, start));
  const std::uint32_t stamp = login_stamp_now();
  auto link = connect_session_link(config, *store, stamp);
  if (!link) {
    return std::unexpected(std::move(link.error()));
  }
  // 5 to 7.
  world.interaction->set_extensions({});
  session.link.emplace(std::move(*link));
  log::info(log_targets::kApp, "session begun: {} on {}:{}", config.account_name(), config.host,
            config.port);
  return {};
}

void App::end_session(client_platform::Shell& shell) {
  // 1 and 2.
  if (session.link) {
    client_link::NetLink& link = *session.link;
    link.client.session().log_off();
    const client_link::LogOffCount count = link.log_off_server();
    log::info(log_targets::kApp, "session ended: 0x8000 Disconnect to {} of {} connection(s)",
              count.written, count.built);
  }
  session.link.reset();
  config.vg_password.clear();
  config.retail.zone_ticket.clear();
  client_link::link_status_holder::disconnected();

  // 3 and 4.
  world.object_stream->apply_event(client_net::event::LoggedOff{}, frame.timer.time.value);
  world.object_stream->end_session();
  reset_world_view();

  // 5 and 6.
  if (world.audio) {
    world.audio->end_world();
  }
  world.interaction->on_end_character_session();

  // 7 and 8.
  player.movement->clear_all_commands();
  player.movement = port_makers.make_movement();
  player.teleport = port_makers.make_teleport();
  world.hud = port_makers.make_hud();
  world.dialogs = port_makers.make_dialogs();

  // 9.
  session.pregame = session.pregame.after_session();

  // 10.
  session.bulk_download.reset();
  session.last_connect_failure_text.reset();
  session.connect_failure.reset();
  session.character_request_pending = false;
  session.character_request_value = 0xFF;
  session.pending_logon_record.reset();
  session.patch_phase = 0;
  session.data_exchange_finished = false;
  session.tables_reload_due = false;
  session.ddd_events.clear();
  frame.end_session_requested = false;

  // 11 and 12.
  player.spell_table.reset();
  player.travel->end_session();
  session.pending_session_events.clear();
  hooks.chat_lines.clear();
  hooks.wire_messages.clear();

  // 13 and 14.
  apply_world_facts();
  load_store_tables();
  shell.session_ended(*this);
}

}  // namespace ostrel::client_runtime

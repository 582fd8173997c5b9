#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/data-sets/assets.hpp>
#include <ostrel/data-sets/patcher.hpp>
#include <ostrel/data-sets/world_overlay.hpp>
#include <ostrel/primitives/log.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ostrel::client_runtime {

namespace log = primitives::log;
using client_platform::Size;

void write_form(std::string& out, const EdgeRect& rect) {
  out += fmt::format("EdgeRect {{ left: {}, top: {}, right: {}, bottom: {} }}", rect.left, rect.top,
                     rect.right, rect.bottom);
}

std::optional<std::string> process_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

OpenedSize opened_size(std::uint32_t resolution, Size window_size) {
  const std::uint32_t width = resolution >> 16;
  const std::uint32_t height = resolution & 0xFFFF;
  if (width >= 800 && height >= 600 && window_size == Size{width, height}) {
    return {{800, 600}, true};
  }
  return {window_size, false};
}

float slow_frame_threshold(std::optional<float> hitch_ms, std::optional<std::string> variable) {
  constexpr float kDefault = 100.0F;
  if (hitch_ms) {
    return *hitch_ms;
  }
  if (!variable) {
    return kDefault;
  }
  std::string_view text = *variable;
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  // Decimal digits, a point, a sign and an exponent only: no hexadecimal, no words.
  const bool decimal = !text.empty() && text.find_first_not_of("0123456789.+-eE") == text.npos;
  const std::string copy(text);
  char* end = nullptr;
  const auto value = decimal ? static_cast<float>(std::strtod(copy.c_str(), &end)) : -1.0F;
  // A negative threshold would call every frame slow, and one that is not finite would switch
  // the check off unnoticed.
  if (!decimal || end != copy.c_str() + copy.size() || !std::isfinite(value) || value < 0.0F) {
    return kDefault;
  }
  return value;
}

EdgeRect worked_out_window_rect(Size opened, const client_contract::MonitorMetrics& metrics) {
  static constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto clamp = [](std::uint32_t side) { return std::min<std::int64_t>(side, kMax); };
  // In 64 bits, so that no sum of a huge size and the borders overflows.
  const std::int64_t outer_width = clamp(opened.width) + 2 * std::int64_t{metrics.side_border};
  const std::int64_t outer_height = std::int64_t{metrics.caption} + clamp(opened.height) +
                                    2 * std::int64_t{metrics.bottom_border};
  std::int64_t left = metrics.monitor_x - outer_width / 2 + metrics.monitor_w / 2;
  std::int64_t top = metrics.monitor_y - outer_height / 2 + metrics.monitor_h / 2;
  if (metrics.use_work_area) {
    const std::int64_t work_left = metrics.work_x;
    const std::int64_t work_top = metrics.work_y;
    const std::int64_t work_right = work_left + metrics.work_w;
    const std::int64_t work_bottom = work_top + metrics.work_h;
    if (metrics.work_w < outer_width) {
      left = work_left - metrics.side_border;
    } else {
      if (left + outer_width > work_right) {
        left = (work_right - work_left) - outer_width;
      }
      left = std::max(left, work_left);
    }
    if (metrics.work_h < outer_height) {
      top = work_top;
    } else {
      if (top + outer_height > work_bottom) {
        top = (work_bottom - work_top) - outer_height;
      }
      top = std::max(top, work_top);
    }
  }
  const auto edge = [](std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  };
  return {edge(left), edge(top), edge(left + outer_width), edge(top + outer_height)};
}

StoreFiles travel_store_files(const client_config::Config& config) {
  if (config.nav_store) {
    return {std::filesystem::path(*config.nav_store), ""};
  }
  std::optional<std::filesystem::path> folder;
  if (config.prefs_path.has_parent_path()) {
    folder = config.prefs_path.parent_path();
  }
  return {std::move(folder), "navigation-"};
}

std::uint32_t login_stamp_now() {
  const auto since = client_platform::system_unix_time();
  if (!since) {
    return 0;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*since);
  const auto nanos = *since - seconds;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds.count()) * 1000U) +
         static_cast<std::uint32_t>(nanos.count() / 1'000'000);
}

namespace {

const std::string& password_text(const client_config::Config& config) {
  return config.retail.zone_ticket.empty() ? config.vg_password : config.retail.zone_ticket;
}

}  // namespace

std::expected<client_link::NetLink, StartupError> connect_session_link(
    const client_config::Config& config, const dat::RetailDatStore& store,
    std::uint32_t login_stamp) {
  const auto ports = config.connect_ports();
  if (!ports) {
    return std::unexpected(StartupError::config(ports.error()));
  }
  const auto [port, bind_port] = *ports;
  if (config.wire_1999) {
    auto link = client_link::NetLink::connect_1999(
        config.host, port, bind_port, config.account_name(), password_text(config),
        client_link::kc1999::login_iterations(store), client_link::kc1999::world_name_1999(config));
    if (!link) {
      return std::unexpected(StartupError::network(link.error()));
    }
    return std::move(*link);
  }
  auto link = client_link::NetLink::connect(config.host, port, bind_port, config.account_name(),
                                            password_text(config), login_stamp);
  if (!link) {
    return std::unexpected(StartupError::network(link.error()));
  }
  link->client.set_logon_version(config.logon_version);
  return std::move(*link);
}

namespace {

client_contract::MonitorMetrics metrics_base(const client_platform::FrameMetrics& frame) {
  client_contract::MonitorMetrics base;
  base.side_border = frame.side;
  base.caption = frame.caption;
  base.bottom_border = frame.bottom;
  return base;
}

EdgeRect edges_of(const client_platform::WindowRect& rect) {
  return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

void note_pack(const client_platform::PresentResult& opened, std::string_view which) {
  if (!opened) {
    log::warn(log_targets::kApp, "the {} pack did not open: {}", which, opened.error().display());
  }
}

}  // namespace

std::expected<std::unique_ptr<App>, StartupError> App::bring_up_with_store(
    client_config::Config config, SharedStore store, Host host,
    std::unique_ptr<client_platform::Presentation> presentation, const PortMakers& ports) {
  // 1. The login size and its hold.
  const OpenedSize opened = opened_size(config.resolution, {config.size.width, config.size.height});
  const bool connecting = config.connect && (!config.account_key.empty() || !config.host.empty());

  // 2. The account and the host a connection at start needs.
  if (connecting) {
    if (auto checked = config.require_account_and_host(); !checked) {
      log::error(log_targets::kApp, "{}", checked.error());
      return std::unexpected(StartupError::config(checked.error()));
    }
  }

  // 3. The data store.
  SharedStore shared;
  SharedStore adopted;
  std::optional<data_sets::Refusal> refusal;
  if (store) {
    auto laid = data_sets::world_overlay::lay_over_noting(*store, config);
    refusal = std::move(laid.refusal);
    shared = laid.store.has_overlay()
                 ? std::make_shared<const dat::RetailDatStore>(std::move(laid.store))
                 : store;
    adopted = std::move(store);
  } else {
    auto laid = data_sets::assets::open_store_noting(config);
    if (!laid) {
      return std::unexpected(StartupError::data_files(laid.error().message()));
    }
    refusal = std::move(laid->refusal);
    shared = std::make_shared<const dat::RetailDatStore>(std::move(laid->store));
  }

  // 4. The connection at start.
  std::optional<client_link::NetLink> link;
  if (connecting && !refusal) {
    auto connected = connect_session_link(config, *shared, login_stamp_now());
    if (!connected) {
      return std::unexpected(std::move(connected.error()));
    }
    link.emplace(std::move(*connected));
  }

  // 5. The platform.
  const std::uint8_t start_mode =
      (!link && config.headless && !refusal && !config.front_door) ? 1 : 2;
  client_platform::Platform made;
  if (host.platform) {
    made = std::move(*host.platform);
    host.platform.reset();
  } else if (config.headless) {
    const auto choice = client_platform::choose_clock({.real_time = config.real_time,
                                                       .simulated_time = config.simulated_time,
                                                       .connects = connecting});
    made = client_platform::Platform::headless_with(choice, opened.size.width, opened.size.height);
  } else if (host.open_platform) {
    auto opened_platform = host.open_platform(config);
    if (!opened_platform) {
      return std::unexpected(std::move(opened_platform.error()));
    }
    made = std::move(*opened_platform);
  } else {
    return std::unexpected(StartupError::start_failed(std::string(kNoWindowYet)));
  }
  client_platform::WindowHost& window = *made.window;

  // 6. Window placement.
  const Size placed =
      restore_window_place(window, WindowPlace::of(config),
                           opened.login_size_hold ? OpeningSize::Chosen : OpeningSize::Given,
                           config.size.width, config.size.height);

  // 7. The window measures.
  const Size presented = window.client_size();
  const client_platform::FrameMetrics frame_metrics =
      window.frame_metrics().value_or(client_platform::FrameMetrics{});
  std::optional<EdgeRect> window_rect;
  if (window.has_window()) {
    if (const auto rect = window.window_rect()) {
      window_rect = edges_of(*rect);
    }
  } else {
    window_rect =
        worked_out_window_rect(opened.size, window.screen_metrics(metrics_base(frame_metrics)));
  }

  // 8. The presentation, with the saved render preferences and the packs.
  if (!presentation) {
    if (!host.device_presentation) {
      return std::unexpected(
          StartupError::start_failed("graphics engine: no renderer in this build"));
    }
    auto device = host.device_presentation(window, presented.width, presented.height, config);
    if (!device) {
      return std::unexpected(std::move(device.error()));
    }
    presentation = std::move(*device);
  }
  auto world_presentation = ports.make_world_presentation();
  world_presentation->use_saved_render_preferences(config.render);
  if (config.base_pack) {
    note_pack(presentation->open_base_pack(*config.base_pack), "base");
  }
  if (config.art_pack) {
    note_pack(presentation->open_art_pack(*config.art_pack), "art");
  }

  // 9 to 12. The animation assets, the object stream, the data patcher, travel.
  auto anim_assets = std::make_shared<world_data::DatAnimAssets>(shared);
  auto object_stream = ports.make_object_stream(shared);
  auto ddd_patcher = data_sets::world_overlay::patcher(*shared, config);
  auto travel = ports.make_travel(travel_store_files(config));

  // 13. The object-identity preparation, when the scene settings give it a budget.
  std::optional<ObjectIdentityPrep> identity_prep;
  if (const auto budget = config.scene_config().object_identity_budget) {
    identity_prep = ObjectIdentityPrep::start(shared, *budget, true, made.clock->monotonic_secs());
  }

  // 14. The slow-frame threshold.
  const auto variable =
      host.variable ? host.variable("OSTREL_HITCH_MS") : process_variable("OSTREL_HITCH_MS");
  const float threshold = slow_frame_threshold(config.hitch_ms, variable);

  // 15. Assembly.
  std::unique_ptr<App> app(new App());
  app->starting_size = config.size;
  app->store = shared;
  app->world.identity_prep = std::move(identity_prep);

  Platform& platform = app->platform;
  platform.window = std::move(made.window);
  platform.clock = std::move(made.clock);
  platform.pacer = std::move(made.pacer);
  platform.dialog = std::move(made.dialog);
  platform.pump.state.active = config.headless;
  platform.pump.state.minimized = !config.headless;
  platform.presentation = std::move(presentation);
  platform.opened_window_size = opened.size;
  platform.placed_window_size = placed;
  platform.presented_size = presented;
  platform.window_rect = window_rect;
  platform.frame_metrics = frame_metrics;
  platform.login_size_hold = opened.login_size_hold;
  platform.presented_sync = config.sync_to_refresh;

  app->frame.start_instant = platform.clock->monotonic_secs();
  app->frame.start_mode = start_mode;

  SessionRoad& session = app->session;
  session.link = std::move(link);
  session.ddd_patcher.emplace(std::move(ddd_patcher));
  session.adopted_store = std::move(adopted);

  WorldSide& world = app->world;
  world.world_state = ports.make_world_state();
  world.world_presentation = std::move(world_presentation);
  world.object_stream = std::move(object_stream);
  world.anim_assets = std::move(anim_assets);
  world.interaction = ports.make_interaction();
  world.dialogs = ports.make_dialogs();
  world.hud = ports.make_hud();

  PlayerSide& player = app->player;
  player.movement = ports.make_movement();
  player.travel = std::move(travel);
  player.teleport = ports.make_teleport();

  app->diagnostics.records = ports.make_diagnostics();
  app->port_makers = ports;
  app->diagnostics.slow_frame_threshold_ms = threshold;
  app->config = std::move(config);

  // 16. A refused world's data ends the session before the first frame.
  if (refusal) {
    app->end_session_refused(*refusal);
  }

  // 17.
  return app;
}

App::~App() {
  release();
}

void App::release() {
  // In the order the components were declared, which is not the order of the sub-records.
  config = {};
  platform.pump = {};
  platform.clock.reset();
  platform.pacer.reset();
  frame.frame_events = FrameEvents{};
  platform.presentation.reset();
  world.world_presentation.reset();
  world.world_state.reset();
  store.reset();
  platform.window.reset();
  player.movement.reset();
  player.mouse_steering.clear();
  session.link.reset();
  player.travel.reset();
  session.pending_session_events.clear();
  session.published_places.reset();
  session.published_navigation.reset();
  session.fetch_hook.reset();
  session.text_fetch_hook.reset();
  platform.dialog.reset();
  session.connect_failure.reset();
  world.object_stream.reset();
  frame.scripted_preferences.clear();
  frame.scripted_actions.clear();
  frame.perf_capture_requests.clear();
  diagnostics.records.reset();
  world.interaction.reset();
  world.dialogs.reset();
  world.audio.reset();
  session.pregame = {};
  session.bulk_download.reset();
  session.ddd_patcher.reset();
  session.pending_logon_record.reset();
  session.adopted_store.reset();
  world.hud.reset();
  world.taboo_table.reset();
  player.spell_table.reset();
  player.teleport.reset();
  world.anim_assets.reset();
  session.population_listener.reset();
  hooks = {};
  session.last_connect_failure_text.reset();
}

// Window events and presentation changes

void App::handle_window_event(const client_platform::WindowEvent& event, std::uint32_t tick) {
  using client_platform::WindowEvent;
  const auto* focused = std::get_if<WindowEvent::Focused>(&event.form);
  const auto* resized = std::get_if<WindowEvent::Resized>(&event.form);
  client_platform::WindowHost& window = *platform.window;

  if (focused != nullptr && !focused->focused) {
    player.explore_keys.fill(false);
    player.movement->lose_keyboard_focus();
    player.movement->steer_held_again();
    // Mouse look ends with the focus (a mouse turn of the character stops drifting), and the
    // cursor it held is forgotten.
    if (platform.mouse_look_held) {
      mouse_look_button(false);
    }
  }
  const bool whole_resize = resized != nullptr && resized->width != 0 && resized->height != 0;
  if ((whole_resize || std::holds_alternative<WindowEvent::Other>(event.form)) &&
      !platform.presented_full_screen) {
    if (const auto metrics = window.frame_metrics()) {
      platform.frame_metrics = *metrics;
    }
  }
  if (resized != nullptr) {
    platform.window_minimized = resized->width == 0 || resized->height == 0;
    if (whole_resize) {
      restart_rendering_system(*platform.presentation, resized->width, resized->height);
      if (window.player_sizes_window() && !platform.presented_full_screen &&
          !window.full_screen_of_its_own()) {
        platform.player_window_size = window.window_size_of({resized->width, resized->height});
      }
    }
  }
  platform.pump.on_window_event(event, tick);
  if (focused != nullptr && world.audio) {
    world.audio->set_focus(focused->focused);
  }
}

void App::change_presentation() {
  client_platform::WindowHost& window = *platform.window;
  client_platform::Presentation& presentation = *platform.presentation;
  const bool want = platform.pump.full_screen_wanted;
  const bool was = platform.presented_full_screen;

  if (window.player_sizes_window() && want && !was &&
      Size{config.size.width, config.size.height} == platform.presented_size) {
    const Size kept = window.window_size_of(presentation.size());
    config.size = {kept.width, kept.height};
  }
  const Size configured{config.size.width, config.size.height};
  platform.presented_full_screen = want;
  platform.presented_size = configured;
  platform.presented_sync = config.sync_to_refresh;
  presentation.set_presentation_sync(want, config.sync_to_refresh);
  const auto metrics = window.screen_metrics(metrics_base(platform.frame_metrics));

  std::optional<EdgeRect> current = platform.window_rect;
  if (window.has_window()) {
    current.reset();
    if (const auto rect = window.window_rect()) {
      current = edges_of(*rect);
    }
  }
  std::optional<EdgeRect> rect;
  if (was && !want) {
    rect = platform.saved_window_rect;
    platform.saved_window_rect.reset();
  } else if (!was && want) {
    platform.saved_window_rect = current;
  } else if (!was && !want) {
    rect = current;
  }
  constexpr std::uint32_t kMax = std::numeric_limits<std::int32_t>::max();
  std::optional<std::pair<std::int32_t, std::int32_t>> corner;
  if (rect) {
    corner = std::pair{rect->left, rect->top};
  }
  const auto placement = client_contract::change_presentation_placement(
      want, true, std::min(configured.width, kMax),
      static_cast<std::int32_t>(std::min(configured.height, kMax)), corner, metrics);
  platform.window_rect = EdgeRect{placement.x, placement.y, placement.x + placement.width,
                                  placement.y + placement.height};
  // No placement this client makes is topmost.
  constexpr bool kTopmost = false;

  if (!window.has_window()) {
    restart_rendering_system(presentation, configured.width, configured.height);
    return;
  }
  if (want) {
    window.set_borderless_fullscreen(true);
    window.set_topmost(kTopmost);
    const Size client = window.client_size();
    restart_rendering_system(presentation, client.width, client.height);
    return;
  }
  window.set_borderless_fullscreen(false);
  if ((placement.style & 0x80000000U) == 0) {
    window.set_decorations(true);
  }
  window.set_topmost(kTopmost);
  const Size granted = window.request_inner_size(configured);
  window.set_outer_position(placement.x, placement.y);
  if (window.player_sizes_window() && !window.full_screen_of_its_own()) {
    platform.player_window_size = window.window_size_of(granted);
  }
  restart_rendering_system(presentation, granted.width, granted.height);
}

void App::restart_rendering_system(client_platform::Presentation& presentation, std::uint32_t width,
                                   std::uint32_t height) {
  if (width == 0 || height == 0 || presentation.size() == Size{width, height}) {
    return;
  }
  if (auto resized = presentation.resize(width, height); !resized) {
    log::warn(log_targets::kDisplay, "presentation change: {}", resized.error().display());
  }
}

}  // namespace ostrel::client_runtime

// The UI's requests: the App serves travel, the barber window's live preview and the chat
// alert itself; every other request passes the HUD model, which takes the placement
// requests, and goes on to the interaction layer, whose preference requests go to audio and
// then to the presentation's device preferences.

#include <ostrel/client-runtime/app.hpp>

#include <type_traits>
#include <utility>
#include <variant>

namespace ostrel::client_runtime {

namespace ur = client_contract::ui_request;
using client_contract::UiRequest;
using client_platform::TravelAllow;
using client_platform::TravelRequest;
using client_platform::TravelTarget;

client_platform::TravelRequest ui_travel_request(const UiRequest& request, std::uint64_t serial) {
  const std::uint64_t id = serial | kUiTripBit;
  auto make = [id](const auto& asked, auto form) {
    form.id = id;
    form.target = TravelTarget{TravelTarget::Place{asked.target}};
    // The switches in order: portals, spells (only with recalls), recalls, recalls.
    form.allow =
        TravelAllow{asked.portals, asked.spells && asked.recalls, asked.recalls, asked.recalls};
    return TravelRequest{std::move(form)};
  };
  if (const auto* go = std::get_if<ur::TravelGo>(&request)) {
    return make(*go, TravelRequest::Go{});
  }
  if (const auto* plan = std::get_if<ur::TravelPlan>(&request)) {
    return make(*plan, TravelRequest::Plan{});
  }
  return TravelRequest{TravelRequest::Cancel{id, "stopped"}};
}

std::vector<UiRequest> App::run_request(UiRequest request, const UiRequestCallback& callback,
                                        double now) {
  client_model::World& model = world.object_stream->world();
  HudPort& hud = *world.hud;
  InteractionPort& interaction = *world.interaction;

  // The era features, as the UI phase keeps them each frame.
  const primitives::EraFeatures features = hud.era_features();
  interaction.set_era_features(features, hud.era_flag());
  model.set_era_features(features);

  if (std::holds_alternative<ur::TravelGo>(request) ||
      std::holds_alternative<ur::TravelPlan>(request)) {
    ++player.travel_request_serial;
    player.travel->request(ui_travel_request(request, player.travel_request_serial));
    return {};
  }
  if (std::holds_alternative<ur::TravelStop>(request)) {
    // Only a trip the UI started; plugins' and typed commands' trips go on.
    if (std::optional<client_platform::TripFacts> trip = player.travel->trip();
        trip && (trip->id & kUiTripBit) != 0) {
      player.travel->request(TravelRequest{TravelRequest::Cancel{trip->id, "stopped"}});
    }
    return {};
  }
  if (const auto* effect = std::get_if<ur::BarberLocalEffect>(&request)) {
    if (SceneMutPort* scene = world.world_presentation->scene_mut(*world.world_state)) {
      scene->replace_player_particle_script(effect->value);
    }
    return {};
  }
  if (const auto* table = std::get_if<ur::BarberLocalMotionTable>(&request)) {
    if (SceneMutPort* scene = world.world_presentation->scene_mut(*world.world_state)) {
      scene->replace_player_motion_table(table->value);
    }
    return {};
  }
  if (std::holds_alternative<ur::ChatAlert>(request)) {
    if (world.audio) {
      world.audio->play_alert();
    }
    return {};
  }

  std::vector<UiRequest> requests;
  requests.push_back(std::move(request));
  hud.consume_placement_requests(requests, model, now);
  if (requests.empty()) {
    return {};
  }

  // The interaction layer's copies.
  WorldStatePort& state = *world.world_state;
  std::optional<primitives::Position> position;
  if (state.has_world() && state.has_character()) {
    position = state.character_position();
  }
  interaction.set_character_position(position);
  interaction.set_selection(hud.selection());
  interaction.set_coordinates(hud.coordinates());

  interaction.queue(std::move(requests));
  std::vector<UiRequest> preferences =
      interaction.run_ui_requests_with_chat_focus(model, hud.chat_entry_focus(), callback, now);
  if (world.audio) {
    preferences = world.audio->apply_preference_requests(std::move(preferences));
  }
  return platform.presentation->apply_device_preference_requests(std::move(preferences));
}

}  // namespace ostrel::client_runtime

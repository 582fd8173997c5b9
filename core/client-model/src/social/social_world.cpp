#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

// The allegiance tree.

std::uint32_t World::handle_allegiance_update(const protocol::AllegianceUpdate& update) {
  return client_model::handle_allegiance_update(allegiance, allegiance_updates, chat,
                                                objects.player, update);
}

bool World::allegiance_info_response(
    ObjectId target,
    const std::vector<std::pair<std::optional<ObjectId>, protocol::AllegianceData>>& members) {
  return client_model::allegiance_info_response(scroll, target, members);
}

AllegianceRosterIds World::allegiance_roster_ids() const {
  return client_model::allegiance_roster_ids(allegiance, objects.player);
}

bool World::is_allegiance_member(ObjectId id) const {
  if (!objects.player)
    return false;
  const Weenie* object = objects.weenie(id);
  const Weenie* me = objects.weenie(*objects.player);
  if (object == nullptr || me == nullptr)
    return false;
  const std::optional<ObjectId>& monarch = object->pwd.monarch;
  return monarch && *monarch != ObjectId{} && me->pwd.monarch == monarch;
}

void World::swear_allegiance(RequestSink& requests, ObjectId target) {
  client_model::swear_allegiance(requests, target);
}

void World::break_allegiance(RequestSink& requests, ObjectId target) {
  client_model::break_allegiance(requests, target);
}

std::optional<ObjectId> World::break_allegiance_from_patron(RequestSink& requests) {
  return client_model::break_allegiance_from_patron(allegiance, objects.player, requests);
}

void World::allegiance_update_request(RequestSink& requests, bool on) {
  client_model::allegiance_update_request(requests, on);
}

// The chess game.

void World::begin_game(RequestSink& requests, ObjectId game) {
  minigame.on_begin_game(requests, game);
}

bool World::minigame_button(RequestSink& requests, std::uint32_t button) {
  return minigame.on_button(requests, button);
}

bool World::minigame_board_press(RequestSink& requests, std::uint32_t square) {
  return minigame.on_board_press(requests, square);
}

void World::minigame_quit_answer(RequestSink& requests, bool yes) {
  minigame.recv_try_to_quit_game(requests, yes);
}

bool World::recv_join_game_response(ObjectId game, std::int32_t team) {
  return minigame.recv_join_game_response(game, team);
}

bool World::recv_start_game(ObjectId game, std::int32_t first) {
  return minigame.recv_start_game(game, first);
}

bool World::recv_move_response(ObjectId game, std::int32_t result) {
  return minigame.recv_move_response(game, result);
}

bool World::recv_opponent_turn(ObjectId game, const protocol::GameMoveData& move) {
  return minigame.recv_opponent_turn(game, move);
}

bool World::recv_opponent_stalemate(ObjectId game, bool on) {
  return minigame.recv_opponent_stalemate(game, on);
}

bool World::recv_game_over(ObjectId game, std::int32_t winner) {
  return minigame.recv_game_over(game, winner);
}

std::size_t World::drain_minigame_text() {
  return minigame.drain_minigame_text(scroll);
}

// The fellowship.

void World::create_fellowship(RequestSink& requests, std::string name, bool share) {
  FellowshipContext context{requests, scroll, chat, objects.player};
  fellowship.create_fellowship(context, std::move(name), share, era_features.fellowship_options);
}

void World::leave_fellowship(RequestSink& requests, bool disband) {
  FellowshipContext context{requests, scroll, chat, objects.player};
  fellowship.leave_fellowship(context, disband);
}

bool World::dismiss_fellow(RequestSink& requests, ObjectId target) {
  FellowshipContext context{requests, scroll, chat, objects.player};
  return fellowship.dismiss_fellow(context, target);
}

bool World::recruit_fellow(RequestSink& requests, ObjectId target) {
  FellowshipContext context{requests, scroll, chat, objects.player};
  std::optional<std::uint32_t> bitfield;
  if (const Weenie* w = objects.weenie(target))
    bitfield = w->pwd.bitfield;
  return fellowship.recruit_fellow(context, target, bitfield);
}

bool World::assign_fellow_leader(RequestSink& requests, ObjectId target) {
  FellowshipContext context{requests, scroll, chat, objects.player};
  return fellowship.assign_fellow_leader(context, target);
}

std::uint32_t World::fellowship_toggle_openness(RequestSink& requests) {
  FellowshipContext context{requests, scroll, chat, objects.player};
  return fellowship.toggle_openness(context, era_features.fellowship_open);
}

void World::fellowship_update_request(RequestSink& requests, bool on) {
  FellowshipState::update_request(requests, on);
}

bool World::is_fellow(ObjectId id) const {
  return fellowship.is_fellow(id);
}

FellowshipUpdateResult World::recv_fellowship_full_update(const protocol::Fellowship& message) {
  return fellowship.recv_full_update(chat, message);
}

bool World::recv_fellowship_update_fellow(ObjectId id, const rules::Fellow& fellow) {
  return fellowship.recv_update_fellow(chat, id, fellow);
}

bool World::recv_fellowship_member_left(ObjectId id, std::int64_t now_seconds) {
  return fellowship.recv_member_left(chat, objects.player, id, now_seconds);
}

void World::recv_fellowship_disband() {
  fellowship.recv_disband(chat);
}

}  // namespace ostrel::client_model

#include <ostrel/client-model/social/fellowship.hpp>

namespace ostrel::client_model {

namespace {

void refuse(FellowshipContext& c, const char* text) {
  c.scroll.add_feedback_to_scroll(text, kChatError, 0,
                                  Feedback{client_contract::feedback_kind::Local{},
                                           client_contract::FeedbackSeverity::Warning});
}

rules::Fellow from_wire(const protocol::Fellow& w) {
  return rules::Fellow{w.name,           w.level,           w.cp_cache,    w.lum_cache,
                       w.share_loot,     w.max_health,      w.max_stamina, w.max_mana,
                       w.current_health, w.current_stamina, w.current_mana};
}

}  // namespace

void FellowshipState::create_fellowship(FellowshipContext& c, std::string name, bool share,
                                        bool era_fellowship_options) const {
  const bool shared = share || !era_fellowship_options;
  c.sink.send(protocol::FellowshipCreate{.name = std::move(name), .share_xp = shared ? 1 : 0});
}

void FellowshipState::leave_fellowship(FellowshipContext& c, bool disband) const {
  if (!disband && fellowship && c.player && fellowship->leader == *c.player) {
    for (const auto& [id, fellow] : fellowship->members) {
      if (id != fellowship->leader) {
        assign_fellow_leader(c, id);
        break;
      }
    }
  }
  c.sink.send(protocol::FellowshipQuitRequest{.disband = disband ? 1 : 0});
}

bool FellowshipState::dismiss_fellow(FellowshipContext& c, ObjectId target) const {
  if (!fellowship)
    return false;
  if (!fellowship->is_fellow(target)) {
    refuse(c, "That person is not in your fellowship");
    return false;
  }
  if (c.player && target == *c.player) {
    refuse(c, "You can't dismiss yourself");
    return false;
  }
  c.sink.send(protocol::FellowshipDismiss{.target = target});
  return true;
}

bool FellowshipState::recruit_fellow(FellowshipContext& c, ObjectId target,
                                     std::optional<std::uint32_t> target_bitfield) const {
  if (!fellowship || !target_bitfield || (*target_bitfield & 8) == 0)
    return false;
  if (fellowship->is_fellow(target)) {
    refuse(c, c.player && target == *c.player ? "You can't recruit yourself"
                                              : "That person is already in your fellowship");
    return false;
  }
  c.sink.send(protocol::FellowshipRecruit{.target = target});
  return true;
}

bool FellowshipState::assign_fellow_leader(FellowshipContext& c, ObjectId target) const {
  if (!fellowship)
    return false;
  if (!fellowship->is_fellow(target)) {
    refuse(c, "That person is not in the fellowship.");
    return false;
  }
  if (c.player && target == *c.player) {
    refuse(c, "You are already the leader");
  } else {
    c.sink.send(protocol::FellowshipAssignNewLeader{.target = target});
  }
  return true;
}

std::uint32_t FellowshipState::toggle_openness(FellowshipContext& c, bool era_fellowship_open) {
  if (!era_fellowship_open || !fellowship)
    return 2;
  fellowship->open_fellow = !fellowship->open_fellow;
  c.sink.send(protocol::FellowshipChangeFellowOpenness{.open = fellowship->open_fellow ? 1 : 0});
  return fellowship->open_fellow ? 1 : 0;
}

void FellowshipState::update_request(RequestSink& sink, bool on) {
  sink.send(protocol::FellowshipUpdateRequest{.on = on ? 1 : 0});
}

bool FellowshipState::is_fellow(ObjectId id) const {
  return fellowship && fellowship->is_fellow(id);
}

FellowshipUpdateResult FellowshipState::recv_full_update(ChatState& chat,
                                                         const protocol::Fellowship& message) {
  rules::Fellowship next;
  next.name = message.name;
  next.leader = message.leader;
  next.share_xp = message.share_xp != 0;
  next.even_xp_split = message.even_xp_split != 0;
  next.open_fellow = message.open_fellow != 0;
  next.locked = message.locked != 0;
  for (const auto& [id, fellow] : message.members.entries)
    next.members.try_emplace(id, from_wire(fellow));
  for (const auto& [id, when] : message.fellows_departed.entries)
    next.fellows_departed.try_emplace(id, when);
  FellowshipUpdateResult result;
  result.created = !fellowship.has_value();
  result.leader_changed = fellowship && fellowship->leader != next.leader;
  fellowship = std::move(next);
  chat.set_talk_focus_enabled(TalkFocus::Fellowship, true);
  return result;
}

bool FellowshipState::recv_update_fellow(ChatState& chat, ObjectId id,
                                         const rules::Fellow& fellow) {
  if (!fellowship)
    return false;
  const bool added = fellowship->members.insert_or_assign(id, fellow).second;
  fellowship->recalculate_even_xp_splitting();
  chat.set_talk_focus_enabled(TalkFocus::Fellowship, true);
  return added;
}

bool FellowshipState::recv_member_left(ChatState& chat, std::optional<ObjectId> player, ObjectId id,
                                       std::int64_t now_seconds) {
  if (player && id == *player) {
    recv_disband(chat);
    return true;
  }
  if (fellowship)
    fellowship->remove_fellow(id, now_seconds);
  return false;
}

void FellowshipState::recv_disband(ChatState& chat) {
  fellowship.reset();
  chat.set_talk_focus_enabled(TalkFocus::Fellowship, false);
}

}  // namespace ostrel::client_model

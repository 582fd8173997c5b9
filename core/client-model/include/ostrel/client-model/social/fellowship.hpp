#pragma once

// The fellowship the character belongs to, as the server last sent it, and the fellowship
// requests with the checks made before sending. Refusals go to the chat scroll as local
// warnings.

#include <cstdint>
#include <optional>

#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/fellowship_messages.hpp>
#include <ostrel/rules/advancement.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

struct FellowshipUpdateResult {
  bool created = false;
  bool leader_changed = false;
  bool operator==(const FellowshipUpdateResult&) const = default;
};

// What a fellowship operation needs around it.
struct FellowshipContext {
  RequestSink& sink;
  Scroll& scroll;
  ChatState& chat;
  std::optional<ObjectId> player;
};

struct FellowshipState {
  std::optional<rules::Fellowship> fellowship;

  // `share` is forced on when the era has no fellowship options.
  void create_fellowship(FellowshipContext& c, std::string name, bool share,
                         bool era_fellowship_options) const;
  void leave_fellowship(FellowshipContext& c, bool disband) const;
  bool dismiss_fellow(FellowshipContext& c, ObjectId target) const;
  // `target_bitfield` is the target's description bitfield, none when it is not known.
  bool recruit_fellow(FellowshipContext& c, ObjectId target,
                      std::optional<std::uint32_t> target_bitfield) const;
  bool assign_fellow_leader(FellowshipContext& c, ObjectId target) const;
  // 0 or 1, the new openness; 2 when nothing was done.
  std::uint32_t toggle_openness(FellowshipContext& c, bool era_fellowship_open);
  static void update_request(RequestSink& sink, bool on);
  bool is_fellow(ObjectId id) const;

  FellowshipUpdateResult recv_full_update(ChatState& chat, const protocol::Fellowship& message);
  bool recv_update_fellow(ChatState& chat, ObjectId id, const rules::Fellow& fellow);
  bool recv_member_left(ChatState& chat, std::optional<ObjectId> player, ObjectId id,
                        std::int64_t now_seconds);
  void recv_disband(ChatState& chat);
};

}  // namespace ostrel::client_model

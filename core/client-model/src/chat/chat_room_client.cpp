#include <ostrel/client-model/chat/chat_room_client.hpp>

#include <array>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/log_targets.hpp>
#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

namespace {

constexpr auto kLogTarget = log_targets::kQuentar;

// The order in which a received room id is matched against the room types.
constexpr std::array<std::uint32_t, 10> kReceiveOrder = {1, 2, 3, 4, 5, 10, 6, 7, 8, 9};

bool listening(std::uint32_t room_type, const ChatOptionWords& options, bool zurado) {
  switch (room_type) {
    case 1:
      return (options.options & kHearAllegianceChat) != 0;
    case 2:
      return (options.options2 & kHearGeneralChat) != 0;
    case 3:
      return (options.options2 & kHearTradeChat) != 0;
    case 4:
      return (options.options2 & kHearLfgChat) != 0;
    case 5:
      return (options.options2 & kHearRoleplayChat) != 0;
    case 6:
      return (options.options2 & kHearSocietyChat) != 0;
    case 10:
      return zurado;
    default:
      return false;
  }
}

std::uint32_t room_of(const ChatState& chat, std::uint32_t room_type) {
  auto found = chat.chat_rooms.find(room_type);
  return found == chat.chat_rooms.end() ? 0 : found->second;
}

// UTF-8 text as host 8-bit bytes.
std::optional<primitives::cp1252::Bytes> to_host(const ChatState& chat, std::string_view text) {
  return chat.text_conversion->narrow(primitives::cp1252::to_utf16(text));
}

// A name goes into tell-link markup; the characters that end or split the markup, and line
// breaks, have no place in a player's name, so a name holding one is refused.
bool is_linkable_name(std::string_view name) {
  return name.find_first_of("<>:\r\n") == std::string_view::npos;
}

std::string_view cut_at_nul(std::string_view text) {
  auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

void append_bytes(primitives::cp1252::Bytes& out, std::string_view ascii) {
  out.insert(out.end(), ascii.begin(), ascii.end());
}

bool receive_response(ChatState& chat, Scroll& scroll, const protocol::RoomResponse& response) {
  auto found = chat.quentar_client.pending.find(response.context);
  if (found == chat.quentar_client.pending.end()) {
    return true;
  }
  protocol::SendToRoomById sent = std::move(found->second);
  chat.quentar_client.pending.erase(found);
  if (response.result != 0) {
    scroll.add_text_to_scroll(
        fmt::format("Failed to send text: [{}] to room {:X}.\n", sent.text, sent.room),
        kChatDefault, 0);
  }
  return true;
}

bool receive_event(ChatState& chat, Scroll& scroll, const protocol::RoomEvent& event) {
  if (event.extra.size() < 4) {
    return false;
  }
  const ObjectId sender{primitives::le::u32(event.extra, 0)};
  const std::string_view name = cut_at_nul(event.name);
  const std::string_view text = cut_at_nul(event.text);

  auto host_text = to_host(chat, text);
  if (!host_text) {
    return false;
  }
  if (!is_message_safe(primitives::cp1252::decode(*host_text))) {
    return true;
  }
  if (chat.is_squelched(sender, "", kChatAllChannels)) {
    return true;
  }
  std::uint32_t room_type = 0;
  for (std::uint32_t candidate : kReceiveOrder) {
    if (room_of(chat, candidate) == event.room) {
      room_type = candidate;
      break;
    }
  }
  if (room_type == 0) {
    return true;
  }
  if (!is_linkable_name(name)) {
    ++chat.quentar_client.refused_sender_names;
    primitives::log::debug(kLogTarget,
                           "a chat-room line from 0x{:08X} was dropped: its sender name holds "
                           "tell-link markup or a line break",
                           sender.value);
    return true;
  }
  std::uint32_t scroll_type = 32;
  if (room_type == 1 || room_type == 10) {
    scroll_type = kChatAllegiance;
  } else if (room_type >= 2 && room_type <= 5) {
    scroll_type = room_type + 25;
  }
  auto channel_bytes = to_host(chat, chat_room_channel_name(room_type));
  auto sender_bytes = to_host(chat, name);
  if (!channel_bytes || !sender_bytes) {
    return false;
  }
  primitives::cp1252::Bytes line;
  append_bytes(line, "[");
  line.insert(line.end(), channel_bytes->begin(), channel_bytes->end());
  append_bytes(line, "] <Tell:IIDString:0:");
  line.insert(line.end(), sender_bytes->begin(), sender_bytes->end());
  append_bytes(line, ">");
  line.insert(line.end(), sender_bytes->begin(), sender_bytes->end());
  append_bytes(line, "<\\Tell> says, \"");
  line.insert(line.end(), host_text->begin(), host_text->end());
  append_bytes(line, "\"");
  auto widened = chat.text_conversion->widen(line);
  if (!widened) {
    return false;
  }
  auto shown = chat_text::from_utf16(*widened);
  if (!shown) {
    return false;
  }
  scroll.add_feedback_to_scroll(*shown, scroll_type, 0, ordinary_feedback());
  return true;
}

}  // namespace

bool SpamGate::attempt(std::int32_t now) {
  const std::int32_t previous = last_spam_check;
  last_spam_check = now;
  if (previous == 0) {
    return true;
  }
  const std::int64_t elapsed = static_cast<std::int64_t>(now) - previous;
  if (elapsed >= static_cast<std::int64_t>(chat_message_count) + 1) {
    chat_message_count = 0;
    return true;
  }
  const std::int64_t count = static_cast<std::int64_t>(chat_message_count) + 1 - elapsed;
  chat_message_count = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, INT32_MAX));
  return false;
}

std::string_view chat_room_channel_name(std::uint32_t room_type) {
  static constexpr std::string_view kNames[] = {
      "",        "Allegiance",     "General",      "Trade",         "LFG",   "Roleplay",
      "Society", "Celestial Hand", "Eldrytch Web", "Radiant Blood", "Zurado"};
  return room_type < std::size(kNames) ? kNames[room_type] : std::string_view();
}

std::optional<std::uint32_t> chat_room_type_of(TalkFocus focus) {
  switch (focus) {
    case TalkFocus::Allegiance:
      return 1;
    case TalkFocus::General:
      return 2;
    case TalkFocus::Trade:
      return 3;
    case TalkFocus::Lfg:
      return 4;
    case TalkFocus::Roleplay:
      return 5;
    case TalkFocus::Society:
      return 6;
    case TalkFocus::Zurado:
      return 10;
    default:
      return std::nullopt;
  }
}

bool send_quentar_chat(ChatState& chat, Scroll& scroll, RequestSink& sink,
                       std::optional<primitives::ObjectId> player, const ChatOptionWords& options,
                       TalkFocus focus, bool explicit_room, std::string_view text,
                       std::uint32_t window, std::int32_t now) {
  auto focus_type = chat_room_type_of(focus);
  if (!focus_type) {
    return false;
  }
  const std::uint32_t room = room_of(chat, *focus_type);
  // Plain talk on a world channel's focus goes to that room but is marked and named as
  // allegiance talk; the room commands and the Zurado focus use the room's own type.
  const std::uint32_t wire_type = (explicit_room || focus == TalkFocus::Zurado) ? *focus_type : 1;
  if (room == 0 || !chat.using_quentar_chat) {
    scroll.add_text_to_scroll("Quentar chat is not available.\n", kChatDefault, window);
    return false;
  }
  if (!listening(wire_type, options, chat.is_zurado)) {
    scroll.add_text_to_scroll(fmt::format("You are not listening to the {} channel!\n",
                                          chat_room_channel_name(wire_type)),
                              kChatDefault, 0);
    return true;
  }
  if (text.empty() || !is_message_safe(text)) {
    return false;
  }
  if (!chat.quentar_spam.attempt(now)) {
    scroll.add_text_to_scroll("You must wait 0s before communicating again!", kChatDefault, window);
    return false;
  }
  if (!chat.quentar_client.ready) {
    scroll.add_text_to_scroll(
        fmt::format("Failed to send text to channel: {}\n", chat_room_channel_name(wire_type)),
        kChatDefault, window);
    return false;
  }
  auto bytes = primitives::cp1252::encode(text);
  if (!bytes) {
    return false;
  }
  auto units = chat.text_conversion->widen(*bytes);
  if (!units) {
    return false;
  }
  auto converted = chat_text::from_utf16(*units);
  if (!converted) {
    return false;
  }
  auto& client = chat.quentar_client;
  ++client.context;
  protocol::SendToRoomById message;
  message.context = client.context;
  message.room = room;
  message.text = std::move(*converted);
  message.extra = protocol::ExtraBlob::speaker(player ? player->value : 0, wire_type);
  client.pending.insert_or_assign(client.context, message);
  while (client.pending.size() > kQuentarPendingLimit) {
    auto oldest = client.pending.begin();
    if (oldest->first == client.context) {
      ++oldest;
    }
    client.pending.erase(oldest);
    ++client.pending_evicted;
  }
  sink.send(std::move(message));
  return true;
}

bool recv_quentar_packet(ChatState& chat, Scroll& scroll, const protocol::IncomingPacket& packet) {
  if (packet.kce_overstated_extent) {
    ++chat.quentar_client.extent_discrepancies;
  }
  if (const auto* response = std::get_if<protocol::RoomResponse>(&packet.payload.value)) {
    return receive_response(chat, scroll, *response);
  }
  if (const auto* event = std::get_if<protocol::RoomEvent>(&packet.payload.value)) {
    return receive_event(chat, scroll, *event);
  }
  return false;
}

bool recv_quentar_chat(ChatState& chat, Scroll& scroll, protocol::ByteView body) {
  if (!chat.quentar_client.ready) {
    return true;
  }
  auto packet = protocol::decode_incoming(body);
  if (!packet) {
    return false;
  }
  return recv_quentar_packet(chat, scroll, *packet);
}

void ChatState::recv_chat_room_tracker(const protocol::ChatRoomMembership& membership) {
  chat_rooms = {
      {1, membership.allegiance_room},     {2, membership.general_room},
      {3, membership.trade_room},          {4, membership.lfg_room},
      {5, membership.roleplay_room},       {6, membership.society_room},
      {7, membership.society_celhan_room}, {8, membership.society_eldweb_room},
      {9, membership.society_radblo_room}, {10, membership.zurado_room},
  };
  const bool on = membership.allegiance_room != 0;
  const auto index = static_cast<std::size_t>(TalkFocus::Allegiance);
  enabled[index] = on;
  if (is_zurado) {
    menu_enabled[index] = false;
  } else {
    update_menu_flag(TalkFocus::Allegiance, on);
  }
  talk_focus_notices.push_back(TalkFocusNotice{TalkFocus::Allegiance, on, is_zurado});
}

void ChatState::preserve_quentar_provider_from(ChatState& old) {
  using_quentar_chat = old.using_quentar_chat;
  text_conversion = old.text_conversion;
  quentar_client = std::exchange(old.quentar_client, QuentarClient{});
  quentar_spam = std::exchange(old.quentar_spam, SpamGate{});
  chat_rooms = std::exchange(old.chat_rooms, {});
}

void write_form(std::string& out, const QuentarClient& client) {
  std::vector<std::uint32_t> pending;
  for (const auto& [context, message] : client.pending) {
    pending.push_back(context);
  }
  primitives::RecordForm(out, "QuentarClient")
      .field("ready", client.ready)
      .field("context", client.context)
      .field("pending", pending)
      .field("extent_discrepancies", client.extent_discrepancies)
      .end();
}

void write_form(std::string& out, const SpamGate& gate) {
  primitives::RecordForm(out, "SpamGate")
      .field("last_spam_check", gate.last_spam_check)
      .field("chat_message_count", gate.chat_message_count)
      .end();
}

}  // namespace ostrel::client_model

#include <ostrel/client-platform/frame_hook.hpp>
#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/comms_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/trade_messages.hpp>

#include <algorithm>
#include <type_traits>

namespace ostrel::client_platform {

using client_net::SessionEvent;
using primitives::RecordForm;
namespace event = client_net::event;

namespace {

constexpr std::string_view kNotInUse = "3rd party API not in use.";
constexpr std::string_view kUnknown = "Unknown";
// The chat-room service's messages, in both directions.
constexpr std::uint32_t kChatRoomOpcode = 0xF7DE;

bool is_line_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_word_space(char c) {
  return c == ' ' || c == '\t';
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), ascii_lower);
  return out;
}

void append_u32(protocol::Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

protocol::Bytes opcode_then(std::uint32_t opcode, const protocol::Bytes& body) {
  protocol::Bytes out;
  out.reserve(body.size() + 4);
  append_u32(out, opcode);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

template <class T>
std::optional<WireMessage> encoded(const T& message) {
  protocol::Result<protocol::Bytes> bytes = protocol::write_blob(message);
  if (!bytes) {
    return std::nullopt;
  }
  return WireMessage{std::move(*bytes), true};
}

// A game event's fields, as the session keeps them after the event type.
template <class T>
std::optional<T> read_event(const protocol::Bytes& body) {
  protocol::Result<T> read = protocol::read_body_padded<T>(body, protocol::kEventHeaderLen);
  if (!read) {
    return std::nullopt;
  }
  return std::move(*read);
}

std::optional<frame_hook::Outcome> outcome_of(const SessionEvent& session_event) {
  using frame_hook::Outcome;
  if (const auto* failure = std::get_if<event::CharacterError>(&session_event)) {
    return Outcome{Outcome::LoginFailed{failure->code}};
  }
  const auto* message = std::get_if<event::UiMessage>(&session_event);
  if (message == nullptr) {
    return std::nullopt;
  }
  switch (message->opcode) {
    case protocol::ItemUseDone::OPCODE:
      if (auto m = read_event<protocol::ItemUseDone>(message->body)) {
        return Outcome{Outcome::UseDone{m->failure_type}};
      }
      break;
    case protocol::CommunicationWeenieError::OPCODE:
      if (auto m = read_event<protocol::CommunicationWeenieError>(message->body)) {
        return Outcome{Outcome::WeenieError{m->error_type}};
      }
      break;
    case protocol::CommunicationWeenieErrorWithString::OPCODE:
      if (auto m = read_event<protocol::CommunicationWeenieErrorWithString>(message->body)) {
        return Outcome{Outcome::WeenieError{m->error_type}};
      }
      break;
    case protocol::CharacterServerSaysAttemptFailed::OPCODE:
      if (auto m = read_event<protocol::CharacterServerSaysAttemptFailed>(message->body)) {
        return Outcome{Outcome::AttemptFailed{m->object, m->reason}};
      }
      break;
    case protocol::TradeTradeFailure::OPCODE:
      if (auto m = read_event<protocol::TradeTradeFailure>(message->body)) {
        return Outcome{Outcome::TradeFailed{m->item, m->reason}};
      }
      break;
    case protocol::CombatHandleAttackDoneEvent::OPCODE:
      if (auto m = read_event<protocol::CombatHandleAttackDoneEvent>(message->body)) {
        return Outcome{Outcome::AttackDone{m->error}};
      }
      break;
    case protocol::CombatHandleCommenceAttackEvent::OPCODE:
      if (read_event<protocol::CombatHandleCommenceAttackEvent>(message->body)) {
        return Outcome{Outcome::AttackCommenced{}};
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

void write_form(std::string& out, const ExtensionCommand& command) {
  RecordForm(out, "ExtensionCommand")
      .field("verb", command.verb)
      .field("rest", command.rest)
      .field("words", command.words)
      .end();
}

std::string_view name(SessionPhase phase) {
  switch (phase) {
    case SessionPhase::Offline:
      return "Offline";
    case SessionPhase::Connecting:
      return "Connecting";
    case SessionPhase::CharacterSelect:
      return "CharacterSelect";
    case SessionPhase::Entering:
      return "Entering";
    case SessionPhase::InWorld:
      return "InWorld";
    case SessionPhase::Disconnected:
      return "Disconnected";
  }
  return "SessionPhase(?)";
}

void write_form(std::string& out, SessionPhase phase) {
  out += name(phase);
}

SessionPhase phase_of(const std::optional<client_net::SessionState>& state) {
  using Kind = client_net::SessionState::Kind;
  if (!state) {
    return SessionPhase::Offline;
  }
  switch (state->kind) {
    case Kind::Connected:
    case Kind::Patching:
      return SessionPhase::Connecting;
    case Kind::CharacterSelect:
      return SessionPhase::CharacterSelect;
    case Kind::EnteringWorld:
      return SessionPhase::Entering;
    case Kind::Playable:
      return SessionPhase::InWorld;
    case Kind::Disconnected:
      return SessionPhase::Disconnected;
  }
  return SessionPhase::Disconnected;
}

const std::shared_ptr<const SessionFacts>& SessionFacts::shared_default() {
  static const std::shared_ptr<const SessionFacts> facts = std::make_shared<const SessionFacts>();
  return facts;
}

std::string_view name(NavKey key) {
  switch (key) {
    case NavKey::Forward:
      return "Forward";
    case NavKey::Backward:
      return "Backward";
    case NavKey::StrafeLeft:
      return "StrafeLeft";
    case NavKey::StrafeRight:
      return "StrafeRight";
    case NavKey::TurnLeft:
      return "TurnLeft";
    case NavKey::TurnRight:
      return "TurnRight";
    case NavKey::Walk:
      return "Walk";
    case NavKey::Jump:
      return "Jump";
  }
  return "NavKey(?)";
}

void write_form(std::string& out, const NavRequest& request) {
  std::visit(
      [&out](const auto& form) {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, NavRequest::Heading>) {
          primitives::write_wrapped(out, "Heading", form.degrees);
        } else if constexpr (std::is_same_v<T, NavRequest::Autorun>) {
          primitives::write_wrapped(out, "Autorun", form.on);
        } else if constexpr (std::is_same_v<T, NavRequest::Key>) {
          RecordForm(out, "Key").field("key", name(form.key)).field("down", form.down).end();
        } else {
          out += "JumpRelease";
        }
      },
      request.form);
}

void write_form(std::string& out, const SessionRequest& request) {
  switch (request.kind) {
    case SessionRequest::Kind::LogOn:
      primitives::write_wrapped(out, "LogOn", request.character);
      return;
    case SessionRequest::Kind::LogOff:
      out += "LogOff";
      return;
    case SessionRequest::Kind::Quit:
      out += "Quit";
      return;
  }
}

PluginQueryAnswer PluginQueryAnswer::not_in_use(std::string_view name) {
  return {std::string(name), std::string(kUnknown), std::string(kUnknown), std::string(kUnknown),
          false};
}

void write_form(std::string& out, const PluginQueryAnswer& answer) {
  RecordForm(out, "PluginQueryAnswer")
      .field("name", answer.name)
      .field("author", answer.author)
      .field("email", answer.email)
      .field("webpage", answer.webpage)
      .field("success", answer.success)
      .end();
}

std::optional<WireMessage> WireMessage::from_received(const SessionEvent& session_event) {
  return std::visit(
      [](const auto& e) -> std::optional<WireMessage> {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, event::CharacterSet>) {
          return encoded(*e.set);
        } else if constexpr (std::is_same_v<T, event::WorldInfo>) {
          return encoded(e.info);
        } else if constexpr (std::is_same_v<T, event::CharGenVerification>) {
          return encoded(*e.response);
        } else if constexpr (std::is_same_v<T, event::PlayerDescription>) {
          return encoded(*e.description);
        } else if constexpr (std::is_same_v<T, event::QuentarChat>) {
          return WireMessage{opcode_then(kChatRoomOpcode, e.body), true};
        } else if constexpr (std::is_same_v<T, event::UiMessage> ||
                             std::is_same_v<T, event::WorldObjectMessage>) {
          return WireMessage{opcode_then(e.opcode, e.body), true};
        } else {
          return std::nullopt;
        }
      },
      session_event);
}

namespace frame_hook {

void write_form(std::string& out, const Outcome& outcome) {
  std::visit(
      [&out](const auto& form) {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, Outcome::UseDone>) {
          primitives::write_wrapped(out, "UseDone", form.failure);
        } else if constexpr (std::is_same_v<T, Outcome::WeenieError>) {
          primitives::write_wrapped(out, "WeenieError", form.code);
        } else if constexpr (std::is_same_v<T, Outcome::AttemptFailed>) {
          RecordForm(out, "AttemptFailed")
              .field("object", form.object)
              .field("reason", form.reason)
              .end();
        } else if constexpr (std::is_same_v<T, Outcome::TradeFailed>) {
          RecordForm(out, "TradeFailed")
              .field("object", form.object)
              .field("reason", form.reason)
              .end();
        } else if constexpr (std::is_same_v<T, Outcome::LoginFailed>) {
          primitives::write_wrapped(out, "LoginFailed", form.code);
        } else if constexpr (std::is_same_v<T, Outcome::AttackDone>) {
          primitives::write_wrapped(out, "AttackDone", form.error);
        } else {
          out += "AttackCommenced";
        }
      },
      outcome.form);
}

}  // namespace frame_hook

std::variant<protocol::AdminQueryPluginListResponse, protocol::AdminQueryPluginResponseSend>
AuditReply::response() const {
  if (const auto* list = std::get_if<PluginList>(&form)) {
    return protocol::AdminQueryPluginListResponse{list->context, list->text};
  }
  const auto& plugin = std::get<Plugin>(form);
  return protocol::AdminQueryPluginResponseSend{plugin.context,      plugin.answer.success ? 1 : 0,
                                                plugin.answer.name,  plugin.answer.author,
                                                plugin.answer.email, plugin.answer.webpage};
}

void write_form(std::string& out, const AuditReply& reply) {
  if (const auto* list = std::get_if<AuditReply::PluginList>(&reply.form)) {
    RecordForm(out, "PluginList").field("context", list->context).field("text", list->text).end();
    return;
  }
  const auto& plugin = std::get<AuditReply::Plugin>(reply.form);
  RecordForm(out, "Plugin").field("answer", plugin.answer).field("context", plugin.context).end();
}

const NoPlaces& NoPlaces::shared() {
  static const NoPlaces places;
  return places;
}

namespace {

const NoTravelStatus& no_travel_status() {
  static const NoTravelStatus status;
  return status;
}

}  // namespace

HookFrame::HookFrame(const client_contract::GameView& view, const client_model::World& world,
                     const client_model::CommandInterp& interp,
                     std::vector<client_contract::ChatMessage> chat,
                     std::vector<ExtensionCommand> claimed, double now, double clock)
    : view(view),
      world(world),
      interp(interp),
      chat(std::move(chat)),
      claimed(std::move(claimed)),
      facts(SessionFacts::shared_default()),
      places(NoPlaces::shared()),
      travel_status(no_travel_status()),
      now(now),
      clock(clock) {}

void HookFrame::session_request(std::uint8_t kind, std::uint32_t value) {
  switch (kind) {
    case 0:
      session_.push_back({SessionRequest::Kind::LogOn, value});
      return;
    case 1:
      session_.push_back({SessionRequest::Kind::LogOff, 0});
      return;
    case 2:
      session_.push_back({SessionRequest::Kind::Quit, 0});
      return;
    default:
      return;
  }
}

void HookFrame::hide_chat(std::uint64_t index) {
  if (index >= chat.size() || std::ranges::find(hidden_, index) != hidden_.end()) {
    return;
  }
  hidden_.push_back(index);
}

void write_form(std::string& out, const FrameHook& hook) {
  out += hook.form();
}

std::optional<std::pair<std::string, std::string>> command_verb(std::string_view line) {
  while (!line.empty() && is_line_space(line.front())) {
    line.remove_prefix(1);
  }
  while (!line.empty() && is_line_space(line.back())) {
    line.remove_suffix(1);
  }
  if (line.empty() || (line.front() != '@' && line.front() != '/')) {
    return std::nullopt;
  }
  line.remove_prefix(1);
  const std::size_t separator = line.find_first_of(" \t");
  std::string_view verb = line.substr(0, separator);
  std::string_view rest;
  if (separator != std::string_view::npos) {
    rest = line.substr(separator + 1);
    while (!rest.empty() && is_word_space(rest.front())) {
      rest.remove_prefix(1);
    }
  }
  while (!verb.empty() && verb.back() == ',') {
    verb.remove_suffix(1);
  }
  if (verb.empty()) {
    return std::nullopt;
  }
  return std::pair{ascii_lowered(verb), std::string(rest)};
}

std::optional<ExtensionCommand> claim_line(std::string_view line,
                                           std::span<const std::string> claimed,
                                           const client_model::CommandInterp& interp) {
  std::optional<std::pair<std::string, std::string>> verb = command_verb(line);
  if (!verb || interp.lookup(verb->first) != nullptr) {
    return std::nullopt;
  }
  const bool found = std::ranges::any_of(claimed, [&verb](const std::string& candidate) {
    return ascii_lowered(candidate) == verb->first;
  });
  if (!found) {
    return std::nullopt;
  }
  std::vector<std::string> words = client_model::find_all_words(verb->second);
  return ExtensionCommand{std::move(verb->first), std::move(verb->second), std::move(words)};
}

std::optional<std::string> submitted_line(const primitives::HostEncoding& encoding,
                                          std::string_view line) {
  const std::u16string units = primitives::cp1252::to_utf16(line);
  std::optional<primitives::cp1252::Bytes> bytes = encoding.narrow(units);
  if (!bytes) {
    return std::nullopt;
  }
  return primitives::cp1252::decode(*bytes);
}

std::optional<AuditReply> audit_reply(const SessionEvent& session_event, FrameHook* hook) {
  const auto* message = std::get_if<event::UiMessage>(&session_event);
  if (message == nullptr) {
    return std::nullopt;
  }
  switch (message->opcode) {
    case protocol::AdminQueryPluginList::OPCODE: {
      std::optional<protocol::AdminQueryPluginList> query =
          read_event<protocol::AdminQueryPluginList>(message->body);
      if (!query) {
        return std::nullopt;
      }
      std::optional<std::string> list = hook != nullptr ? hook->plugin_list() : std::nullopt;
      return AuditReply{
          AuditReply::PluginList{query->context, list ? std::move(*list) : std::string(kNotInUse)}};
    }
    case protocol::AdminQueryPlugin::OPCODE: {
      std::optional<protocol::AdminQueryPlugin> query =
          read_event<protocol::AdminQueryPlugin>(message->body);
      if (!query) {
        return std::nullopt;
      }
      std::optional<PluginQueryAnswer> answer =
          hook != nullptr ? hook->plugin_query(query->plugin_name) : std::nullopt;
      return AuditReply{AuditReply::Plugin{
          answer ? std::move(*answer) : PluginQueryAnswer::not_in_use(query->plugin_name),
          query->context}};
    }
    default:
      return std::nullopt;
  }
}

std::vector<frame_hook::Outcome> outcomes_of(std::span<const SessionEvent> events) {
  std::vector<frame_hook::Outcome> out;
  for (const SessionEvent& session_event : events) {
    if (std::optional<frame_hook::Outcome> outcome = outcome_of(session_event)) {
      out.push_back(std::move(*outcome));
    }
  }
  return out;
}

}  // namespace ostrel::client_platform

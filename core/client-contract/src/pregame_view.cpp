#include <array>
#include <ostrel/client-contract/pregame_view.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ostrel::client_contract {

std::optional<DddEvent> DddEvent::of(std::uint64_t kind, std::uint64_t value) {
  if (kind >= kDddEventKindCount) {
    return std::nullopt;
  }
  return DddEvent{.kind = static_cast<DddEventKind>(kind), .value = value};
}

void write_form(std::string& out, DddEventKind kind) {
  static constexpr std::array<std::string_view, kDddEventKindCount> kNames{
      "InterrogationAnswered", "PatchTimePending", "PatchBegun", "RecordApplied", "ExchangeEnded"};
  const auto index = static_cast<std::uint64_t>(kind);
  if (index < kDddEventKindCount) {
    out += kNames[index];
  } else {
    primitives::write_wrapped(out, "DddEventKind", index);
  }
}

void write_form(std::string& out, const DddEvent& event) {
  std::string kind;
  write_form(kind, event.kind);
  primitives::RecordForm(out, "DddEvent").raw_field("kind", kind).field("value", event.value).end();
}

void disconnect::write_form(std::string& out, const DisconnectNotice& notice) {
  std::visit(
      [&out](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, CharacterError>) {
          primitives::write_wrapped(out, "CharacterError", n.code);
        } else if constexpr (std::is_same_v<T, ServerDied>) {
          out += "ServerDied";
        } else if constexpr (std::is_same_v<T, Booted>) {
          primitives::write_wrapped(out, "Booted", n.reason);
        } else if constexpr (std::is_same_v<T, Banned>) {
          primitives::RecordForm(out, "Banned")
              .field("expiry", n.expiry)
              .field("reason", n.reason)
              .end();
        } else if constexpr (std::is_same_v<T, Net>) {
          primitives::write_wrapped(out, "Net", n.failure);
        } else {
          primitives::write_wrapped(out, "OverlayRefused", n.reason);
        }
      },
      notice);
}

void game_phase::write_form(std::string& out, const GamePhase& phase) {
  static constexpr std::array<std::string_view, std::variant_size_v<GamePhase>> kNames{
      "Connecting",    "Patching", "CharacterSelect", "CharacterCreation",
      "EnteringWorld", "InWorld",  "LoggingOff",      "Disconnected"};
  out += kNames[phase.index()];
  if (const auto* disconnected = std::get_if<Disconnected>(&phase)) {
    out += '(';
    disconnect::write_form(out, disconnected->notice);
    out += ')';
  }
}

void write_form(std::string& out, const ShellStartWords& words) {
  primitives::RecordForm(out, "ShellStartWords")
      .field("started", words.started)
      .field("audio_seed", words.audio_seed)
      .field("audio_readback", words.audio_readback)
      .end();
}

bool PregameView::note_disconnect(std::string text, DisconnectNotice notice) {
  // The first disconnecting event of a session is the one the player is shown; a later one
  // (a booting followed by the connection dropping) would hide the reason.
  if (disconnect_text) {
    return false;
  }
  disconnect_text = std::move(text);
  disconnect_notice = std::move(notice);
  return true;
}

bool PregameView::refused() const {
  return disconnect_notice &&
         std::holds_alternative<disconnect::OverlayRefused>(*disconnect_notice);
}

void PregameView::receive_character_set(CharacterSet set) {
  account_has_expansion = set.has_expansion();
  character_set = std::move(set);
  character_set_received = true;
  // The screens only compare generations, so the counter may wrap.
  ++character_set_generation;
}

void PregameView::receive_chargen_response(std::uint32_t code) {
  chargen_response = code;
  ++chargen_response_generation;
}

bool same_phase(const GamePhase& a, const GamePhase& b) {
  if (a.index() != b.index()) {
    return false;
  }
  const auto* left = std::get_if<game_phase::Disconnected>(&a);
  const auto* right = std::get_if<game_phase::Disconnected>(&b);
  return left == nullptr || left->notice == right->notice;
}

std::optional<GamePhase> ShownPhase::show(GamePhase next) {
  if (same_phase(phase, next)) {
    return std::nullopt;
  }
  auto before = std::exchange(phase, std::move(next));
  // The screens only compare counts, so the counter may wrap.
  ++changes;
  return before;
}

PregameView PregameView::after_session() const {
  PregameView view;
  view.world_rules = world_rules;
  view.shell_start = shell_start;
  return view;
}

}  // namespace ostrel::client_contract

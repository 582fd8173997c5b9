#include <array>
#include <ostrel/client-contract/pregame_view.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <string_view>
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

std::optional<GamePhase> PregameView::show_phase(GamePhase next) {
  if (phase == next) {
    return std::nullopt;
  }
  auto before = std::exchange(phase, std::move(next));
  ++phase_changes;
  return before;
}

PregameView PregameView::after_session() const {
  PregameView view;
  view.world_rules = world_rules;
  view.shell_start = shell_start;
  return view;
}

}  // namespace ostrel::client_contract

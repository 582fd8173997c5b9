#pragma once

// The small shared types through which the runtime and the UI tell each other about the
// state of play: feedback lines, the phase of play, pre-game actions, plugin questions, the
// spell-bar notices, the HUD panels and the disconnection texts.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostrel/primitives/ids.hpp>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::client_contract {

using primitives::ObjectId;

namespace feedback_kind {
struct Ordinary {
  friend bool operator==(const Ordinary&, const Ordinary&) = default;
};
struct Local {
  friend bool operator==(const Local&, const Local&) = default;
};
// The server's failure code that produced the line.
struct NumericFailure {
  std::uint32_t code = 0;
  friend bool operator==(const NumericFailure&, const NumericFailure&) = default;
};
struct ServerTransient {
  friend bool operator==(const ServerTransient&, const ServerTransient&) = default;
};
}  // namespace feedback_kind

using FeedbackKind = std::variant<feedback_kind::Ordinary, feedback_kind::Local,
                                  feedback_kind::NumericFailure, feedback_kind::ServerTransient>;

enum class FeedbackSeverity : std::uint8_t { Information, Warning };

// How a line in the chat scroll came about.
struct Feedback {
  FeedbackKind kind;
  std::optional<FeedbackSeverity> severity;
  friend bool operator==(const Feedback&, const Feedback&) = default;
};

void write_form(std::string& out, const Feedback& feedback);

// Why the session ended.
namespace disconnect {
struct CharacterError {
  std::uint32_t code = 0;
  friend bool operator==(const CharacterError&, const CharacterError&) = default;
};
struct ServerDied {
  friend bool operator==(const ServerDied&, const ServerDied&) = default;
};
struct Booted {
  std::optional<std::string> reason;
  friend bool operator==(const Booted&, const Booted&) = default;
};
struct Banned {
  std::int32_t expiry = 0;  // seconds the ban still runs; 0 or less: no end
  std::string reason;
  friend bool operator==(const Banned&, const Banned&) = default;
};
struct Net {
  std::string failure;
  friend bool operator==(const Net&, const Net&) = default;
};
struct OverlayRefused {
  std::string reason;
  friend bool operator==(const OverlayRefused&, const OverlayRefused&) = default;
};
}  // namespace disconnect

using DisconnectNotice =
    std::variant<disconnect::CharacterError, disconnect::ServerDied, disconnect::Booted,
                 disconnect::Banned, disconnect::Net, disconnect::OverlayRefused>;

namespace game_phase {
struct Connecting {};
struct Patching {};
struct CharacterSelect {};
struct CharacterCreation {};
struct EnteringWorld {};
struct InWorld {};
struct LoggingOff {};
struct Disconnected {
  DisconnectNotice notice;
};
}  // namespace game_phase

using GamePhase =
    std::variant<game_phase::Connecting, game_phase::Patching, game_phase::CharacterSelect,
                 game_phase::CharacterCreation, game_phase::EnteringWorld, game_phase::InWorld,
                 game_phase::LoggingOff, game_phase::Disconnected>;

namespace character_action {
struct LogOn {
  ObjectId character;
};
struct Delete {
  ObjectId character;
};
struct Restore {
  ObjectId character;
};
}  // namespace character_action

using CharacterAction =
    std::variant<character_action::LogOn, character_action::Delete, character_action::Restore>;

// The finished character as the server's creation message carries it.
struct CharGenResultData {
  std::uint32_t heritage_group = 0;
  std::uint32_t gender = 0;
  std::int32_t eyes_strip = 0;
  std::int32_t nose_strip = 0;
  std::int32_t mouth_strip = 0;
  std::int32_t hair_color = 0;
  std::int32_t eye_color = 0;
  std::int32_t hair_style = 0;
  std::int32_t headgear_style = 0;
  std::uint32_t headgear_color = 0;
  std::int32_t shirt_style = 0;
  std::uint32_t shirt_color = 0;
  std::int32_t trousers_style = 0;
  std::uint32_t trousers_color = 0;
  std::int32_t footwear_style = 0;
  std::uint32_t footwear_color = 0;
  double skin_shade = 0.0;
  double hair_shade = 0.0;
  double headgear_shade = 0.0;
  double shirt_shade = 0.0;
  double trousers_shade = 0.0;
  double footwear_shade = 0.0;
  std::int32_t template_num = 0;
  std::int32_t strength = 0;
  std::int32_t endurance = 0;
  std::int32_t coordination = 0;
  std::int32_t quickness = 0;
  std::int32_t focus = 0;
  std::int32_t self_ = 0;
  std::int32_t slot = 0;
  std::uint32_t class_id = 0;
  std::vector<std::int32_t> skill_advancement_classes;
  std::string name;
  std::uint32_t start_area = 0;
  std::int32_t is_admin = 0;
  std::int32_t is_envoy = 0;
  friend bool operator==(const CharGenResultData&, const CharGenResultData&) = default;
};

namespace chargen_action {
struct SendCharGenResult {
  std::shared_ptr<const CharGenResultData> result;
};
struct LogOn {
  ObjectId character;
};
}  // namespace chargen_action

using CharGenAction = std::variant<chargen_action::SendCharGenResult, chargen_action::LogOn>;

// A question the plugin host puts to the player.
struct HostQuestion {
  std::string title;
  std::string subject;
  std::string body;
  std::vector<std::string> choices;
  std::string accept_label;
  std::optional<std::string> refuse_label;
  std::uint64_t id = 0;
  bool flag = false;
  friend bool operator==(const HostQuestion&, const HostQuestion&) = default;
};

// The one question the UI keeps; answers whether the dialog must be reset.
struct HostQuestionSlot {
  std::optional<HostQuestion> current;
  bool offer(std::optional<HostQuestion> question);
};

namespace magic_notice {
struct CastCurrentSpell {};
struct PreviousSpell {};
struct NextSpell {};
struct FirstSpell {};
struct LastSpell {};
struct PreviousTab {};
struct NextTab {};
struct FirstTab {};
struct LastTab {};
struct UseSlot {
  std::size_t index = 0;  // 0 to 11
};
}  // namespace magic_notice

using MagicNotice =
    std::variant<magic_notice::CastCurrentSpell, magic_notice::PreviousSpell,
                 magic_notice::NextSpell, magic_notice::FirstSpell, magic_notice::LastSpell,
                 magic_notice::PreviousTab, magic_notice::NextTab, magic_notice::FirstTab,
                 magic_notice::LastTab, magic_notice::UseSlot>;

// The spell-bar notice an input action gives, or none for another action.
std::optional<MagicNotice> magic_notice_for(std::string_view action_name);

struct NoticeInbox {
  std::vector<MagicNotice> notices;
  void emit(MagicNotice notice) { notices.push_back(std::move(notice)); }
};

struct SpewTrace {
  std::uint64_t first = 0;
  bool flag = false;
  std::uint64_t second = 0;
};

// How the HUD model hands some chat traffic to the UI's panels.
class HudPanels {
 public:
  virtual ~HudPanels() = default;
  virtual bool spew_offer(std::uint8_t message_type, std::string_view text,
                          const Feedback& feedback) = 0;
  virtual SpewTrace spew_trace() const = 0;
  virtual void spew_clear_pending() = 0;
  virtual void abuse_response(std::uint32_t value) = 0;
};

class DizozozHudPanels final : public HudPanels {
 public:
  std::optional<std::uint32_t> abuse;

  bool spew_offer(std::uint8_t, std::string_view, const Feedback&) override { return false; }
  SpewTrace spew_trace() const override { return {}; }
  void spew_clear_pending() override {}
  void abuse_response(std::uint32_t value) override { abuse = value; }
};

// "%s" markers replaced by the arguments in order; a missing marker leaves its argument
// unused.
std::string sprintf(std::string_view format, std::span<const std::string_view> arguments);

// The ban text; the support address is a setting.
std::string account_banned_message(std::int32_t expiry, std::string_view reason,
                                   std::int64_t now_unix, std::int32_t local_offset,
                                   std::string_view support_address);
std::string account_booted_message(const std::optional<std::string>& reason);

}  // namespace ostrel::client_contract

#pragma once

// Running one typed chat line against the World: the interpreter classifies it, the world's
// availability rules and the 1999 protocol form's gaps refuse what the world lacks, and the
// command id goes to the handler that serves it. Handler results are carried out here (lines
// into the chat scroll, player options, requests); what only the runtime can do (asking
// yes/no questions, the sky and report commands at drawing time, tells, emotes and the chat
// rooms) comes back in the result.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/client-model/character/player_system.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/commands/script_file.hpp>
#include <ostrel/client-model/commands/sky_commands.hpp>
#include <ostrel/client-model/commands/waypoint.hpp>
#include <ostrel/primitives/time.hpp>

namespace ostrel::client_model {

class World;
class RequestSink;
enum class TalkFocus : std::uint32_t;

inline constexpr std::string_view kNotValidCommandText = "That is not a valid command.";

// The protocol form of the connection.
enum class WireForm : std::uint8_t { Later, Of1999 };
// Who keeps the friends list: the client mirrors the server's list, or old servers keep it
// and take friends commands.
enum class FriendsKeeper : std::uint8_t { Client, Server };

// Who serves a command id.
enum class CommandServer : std::uint8_t {
  // The general handlers: afk, channels, consent, recalls and the rest.
  General,
  House,
  Allegiance,
  Friends,
  Help,
  // Parsed here, applied by the runtime at drawing time: sky, fog, waypoints, reports.
  ClientParser,
  // Script files.
  LoadFile,
  // The chat log copy.
  ChatLog,
  // The interaction layer itself: tells, emotes, chat rooms, squelches and the interface.
  Runtime,
};

// The server of a command id (0 to 76); ids no table row carries belong to the runtime.
CommandServer command_server(std::uint8_t id);

struct ChatLineSetup {
  // The chat window the line was typed in, and the talk focus at the time.
  std::uint32_t window = 1;
  TalkFocus focus{1};
  WireForm wire = WireForm::Later;
  FriendsKeeper friends = FriendsKeeper::Client;
  // The runner of script files; without it @loadfile goes to the runtime.
  ScriptRunner* scripts = nullptr;
  ScriptOrigin origin = ScriptOrigin::Typed;
  // The chat log folder; without it @log goes to the runtime.
  std::optional<std::filesystem::path> chat_log_folder;
};

// A yes/no question; yes calls confirm_die, confirm_lifestone_death or confirm_house_abandon.
enum class ChatQuestionKind : std::uint8_t { Die, LifestoneDeath, HouseAbandon };
struct ChatQuestion {
  ChatQuestionKind kind = ChatQuestionKind::Die;
  std::string_view text;
  friend bool operator==(const ChatQuestion&, const ChatQuestion&) = default;
};

// @report and @minreport.
struct ReportAsk {
  bool minimal = false;
  friend bool operator==(const ReportAsk&, const ReportAsk&) = default;
};
// @perfcapture.
struct CaptureAsk {
  std::uint32_t seconds = 0;
  friend bool operator==(const CaptureAsk&, const CaptureAsk&) = default;
};

using ClientCommand = std::variant<TimeOfDayCommand, WeatherCommand, CloudsCommand, MoonCommand,
                                   FogCommand, WaypointCommand, ReportAsk, CaptureAsk>;

// A client command for the drawing-time step, answered into the window it came from.
struct QueuedClientCommand {
  ClientCommand command;
  std::uint32_t window = 0;
  friend bool operator==(const QueuedClientCommand&, const QueuedClientCommand&) = default;
};

// Something only the runtime can carry out.
struct RuntimeCommand {
  ChatOutcome::Command command;
  std::uint32_t window = 0;
  friend bool operator==(const RuntimeCommand&, const RuntimeCommand&) = default;
};
// Talk on a chat-room focus: the chat-room service sends it.
struct RuntimeTalk {
  std::string text;
  TalkFocus focus{1};
  friend bool operator==(const RuntimeTalk&, const RuntimeTalk&) = default;
};

struct ChatLineResult {
  ChatOutcome outcome;
  // The command's server; none for lines that were not commands.
  std::optional<CommandServer> served_by;
  // The world does not offer the command.
  bool refused = false;
  std::optional<QueuedClientCommand> client_command;
  std::optional<RuntimeCommand> runtime_command;
  std::optional<RuntimeTalk> runtime_talk;
  std::vector<ChatQuestion> questions;
  // Settings outside the model that a changed player option drives.
  std::vector<OptionSideEffect> side_effects;
  // Refusals of the friends commands by the served game's failure code; their lines are
  // printed into window 0 in the game's own words.
  std::vector<std::uint32_t> failure_codes;
  // Requests sent, and lines of chat type 26 printed.
  std::uint32_t requests = 0;
  std::uint32_t error_lines = 0;

  friend bool operator==(const ChatLineResult&, const ChatLineResult&) = default;
};

// The selected object when it is another player with a name: (true, id); otherwise false
// with the selected id, 0 when nothing is selected.
std::pair<bool, ObjectId> selected_chat_player(const World& world);

// Classifies and carries out one typed line.
ChatLineResult run_chat_line(World& world, CommandInterp& interp, std::string_view line,
                             const ChatLineSetup& setup, RequestSink& requests,
                             primitives::ServerTime now);

// Carries out a classified command: the gates, then its server.
ChatLineResult run_chat_command(World& world, const CommandInterp& interp,
                                const ChatOutcome::Command& command, const ChatLineSetup& setup,
                                RequestSink& requests, primitives::ServerTime now);

}  // namespace ostrel::client_model

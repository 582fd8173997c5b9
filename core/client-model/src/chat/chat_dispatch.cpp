#include <ostrel/client-model/chat/chat_dispatch.hpp>

#include <expected>
#include <type_traits>
#include <utility>

#include <ostrel/client-contract/failure_texts.hpp>
#include <ostrel/client-model/chat/chat_command.hpp>
#include <ostrel/client-model/chat/chat_commands.hpp>
#include <ostrel/client-model/chat/chat_log_command.hpp>
#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/commands/admin_commands.hpp>
#include <ostrel/client-model/commands/command_availability.hpp>
#include <ostrel/client-model/commands/help_topics.hpp>
#include <ostrel/client-model/commands/report_commands.hpp>
#include <ostrel/client-model/housing/house_commands.hpp>
#include <ostrel/client-model/objects/names.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-model/social/allegiance_commands.hpp>
#include <ostrel/client-model/social/friends.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/channel_messages.hpp>
#include <ostrel/protocol/comms_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>

namespace ostrel::client_model {

namespace {

// The public description's bit that marks a player character.
constexpr std::uint32_t kPlayerBit = 0x8;

using Words = std::span<const std::string>;
using GeneralHandler = ChatCommand (*)(World&, RequestSink&, Words);

// The handler of each id that a general or house handler serves.
GeneralHandler chat_command_handler(std::uint8_t id) {
  switch (id) {
    case 0:
      return do_afk;
    case 1:
      return do_age;
    case 5:
      return do_birth;
    case 7:
      return do_chat_toggle;
    case 8:
      return do_channel_list;
    case 10:
      return do_consent;
    case 13:
      return do_die;
    case 15:
      return do_emote_list;
    case 16:
      return do_endurance;
    case 29:
      return do_channel_index;
    case 33:
      return do_lifestone;
    case 34:
      return do_lifestone_death;
    case 42:
      return do_marketplace;
    case 49:
      return do_no_tell;
    case 50:
      return do_channel_off;
    case 52:
      return do_channel_on;
    case 54:
      return do_permit;
    case 55:
      return do_pk_arena;
    case 56:
      return do_pkl_arena;
    case 57:
      return do_pk_lite;
    case 67:
      return do_speaker;
    case 26:
      return do_house;
    case 27:
      return do_house_recall;
    case 28:
      return do_house_available_list;
    case 41:
      return do_mansion_recall;
    default:
      return nullptr;
  }
}

// Prints handler lines into the scroll and counts the refusals among them.
class Printer {
 public:
  Printer(World& world, ChatLineResult& result) : world_(world), result_(result) {}

  void line(std::string_view text, std::uint32_t chat_type, std::uint32_t window) {
    if (chat_type == kChatError) {
      ++result_.error_lines;
      world_.scroll.add_feedback_to_scroll(text, chat_type, window,
                                           Feedback{client_contract::feedback_kind::Local{},
                                                    client_contract::FeedbackSeverity::Warning});
    } else {
      world_.scroll.add_text_to_scroll(text, chat_type, window);
    }
  }

  // The served game's own line for a failure code, worded as the failure event would be.
  void failure(std::uint32_t code) {
    const auto message = client_contract::handle_failure_event_in(code, "", world_.world_rules);
    if (!message) {
      return;
    }
    if (message->ty == kChatError) {
      ++result_.error_lines;
    }
    world_.scroll.add_feedback_to_scroll(message->body, message->ty, message->window,
                                         message->feedback);
  }

 private:
  World& world_;
  ChatLineResult& result_;
};

// Changes a player option the way the interaction layer does: the option words change and
// each immediate change goes out as PlayerOptionChanged.
void set_player_option(World& world, RequestSink& requests, ChatLineResult& result,
                       std::uint32_t option, bool on, primitives::ServerTime now) {
  const OptionChange change = world.player_system.set_option(option, on, now);
  for (const auto& [number, value] : change.immediate) {
    requests.send(protocol::CharacterPlayerOptionChangedEvent{number, value ? 1U : 0U});
    ++result.requests;
  }
  if (change.side_effect) {
    result.side_effects.push_back(*change.side_effect);
  }
}

void carry_out(World& world, RequestSink& requests, const ChatCommand& command,
               std::uint32_t window, ChatLineResult& result, primitives::ServerTime now) {
  Printer print(world, result);
  for (const auto& [text, chat_type] : command.said) {
    print.line(text, chat_type, window);
  }
  for (const auto& [text, chat_type] : command.failed) {
    print.line(text, chat_type, 0);
  }
  if (command.option) {
    set_player_option(world, requests, result, command.option->first, command.option->second, now);
  }
  if (command.confirm_die) {
    result.questions.push_back({ChatQuestionKind::Die, *command.confirm_die});
  }
  if (command.confirm_lifestone_death) {
    result.questions.push_back(
        {ChatQuestionKind::LifestoneDeath, *command.confirm_lifestone_death});
  }
  if (command.confirm_house_abandon) {
    result.questions.push_back({ChatQuestionKind::HouseAbandon, *command.confirm_house_abandon});
  }
  result.requests += command.requests;
  if (!command.valid) {
    print.line(kNotValidCommandText, kChatError, window);
  }
}

void carry_out(World& world, RequestSink& requests, const AllegianceCommand& command,
               std::uint32_t window, ChatLineResult& result, primitives::ServerTime now) {
  if (command.hear_allegiance_chat) {
    set_player_option(world, requests, result, kHearAllegianceChatOption,
                      *command.hear_allegiance_chat, now);
  }
  Printer print(world, result);
  for (const auto& [text, chat_type] : command.lines) {
    print.line(text, chat_type, window);
  }
  result.requests += command.requests_sent;
  if (!command.handled) {
    print.line(kNotValidCommandText, kChatError, window);
  }
}

void carry_out(World& world, const FriendsOutcome& outcome, std::uint32_t window,
               ChatLineResult& result) {
  Printer print(world, result);
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, FriendsOutcome::Lines>) {
          for (const auto& text : value.lines) {
            print.line(text, kChatDefault, window);
          }
        } else if constexpr (std::is_same_v<T, FriendsOutcome::Message>) {
          print.line(value.text, kChatError, window);
        } else if constexpr (std::is_same_v<T, FriendsOutcome::Cleared>) {
          print.line(kFriendsClearedText, kChatDefault, window);
          ++result.requests;
        } else if constexpr (std::is_same_v<T, FriendsOutcome::Failure>) {
          result.failure_codes.push_back(value.code);
          print.failure(value.code);
        } else {
          ++result.requests;
        }
      },
      outcome.value);
}

FriendsOutcome run_friends(World& world, RequestSink& requests, const ChatOutcome::Command& command,
                           FriendsKeeper keeper) {
  const Words args = command.args;
  if (keeper == FriendsKeeper::Server) {
    if (command.id == 20) {
      return do_friends_on_server(world, requests, args);
    }
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.emplace_back(command.id == 21 ? "add" : "remove");
    words.insert(words.end(), args.begin(), args.end());
    return do_friends_on_server(world, requests, words);
  }
  switch (command.id) {
    case 21:
      return do_friends_add(world, requests, args);
    case 22:
      return do_friends_remove(world, requests, args);
    default:
      return do_friends(world, requests, args);
  }
}

AllegianceCommand run_allegiance(World& world, RequestSink& requests,
                                 const ChatOutcome::Command& command) {
  const Words args = command.args;
  switch (command.id) {
    case 3:
      return do_allegiance_broadcast(world, requests, args);
    case 4:
      return do_allegiance_hometown(world, requests, args);
    case 48:
      return do_motd(world, requests, args);
    default:
      return do_allegiance(world, requests, args);
  }
}

// The parsers of the client's own commands: the parsed command, or the error text.
std::expected<ClientCommand, std::string> parse_client_command(
    const ChatOutcome::Command& command) {
  const auto& words = command.args;
  const auto wrap = [](auto parsed) -> std::expected<ClientCommand, std::string> {
    if (!parsed) {
      return std::unexpected(parsed.error());
    }
    return ClientCommand(*parsed);
  };
  switch (command.id) {
    case 71:
      return wrap(tod::parse(words));
    case 76:
      return wrap(weather::parse(words));
    case 9:
      return wrap(clouds::parse(words));
    case 45:
      return wrap(moon::parse(words));
    case 47:
      return wrap(fog::parse(words));
    case 46:
      return wrap(waypoint::parse(join_args(words)));
    case 60:
    case 44: {
      const bool minimal = command.id == 44;
      OSTREL_TRY_VOID(minimal ? report::parse_min_report(words) : report::parse_report(words));
      return ClientCommand(ReportAsk{minimal});
    }
    default: {
      auto seconds = OSTREL_TRY(report::parse_capture(words));
      return ClientCommand(CaptureAsk{seconds});
    }
  }
}

// The world's and the connection's refusals, before any handler runs.
bool command_refused(const World& world, const ChatOutcome::Command& command, WireForm wire) {
  const auto& features = world.era_features;
  if (!command_available(features, command.id)) {
    return true;
  }
  if (wire == WireForm::Of1999 && !command_on_1999_wire(command.id)) {
    return true;
  }
  if (command.id == 2) {
    if (wire == WireForm::Of1999 && !command.args.empty() &&
        !allegiance_subcommand_on_1999_wire(command.args[0])) {
      return true;
    }
    if (!allegiance_command_available(features, command.args)) {
      return true;
    }
  }
  if (command.id == 26 && !command.args.empty() &&
      !house_subcommand_available(features, command.args[0])) {
    return true;
  }
  return false;
}

void send_talk(RequestSink& requests, ChatLineResult& result, std::string text) {
  requests.send(protocol::CommunicationTalk{std::move(text)});
  ++result.requests;
}

void run_server_line(World& world, std::string_view text, const ChatLineSetup& setup,
                     RequestSink& requests, ChatLineResult& result) {
  if (setup.wire == WireForm::Later) {
    send_talk(requests, result, std::string(text));
    return;
  }
  On1999 rewritten = admin_on_1999(text);
  if (std::holds_alternative<On1999::Unavailable>(rewritten.value)) {
    result.refused = true;
    Printer(world, result).line(kCommandNotAvailableText, kChatError, setup.window);
  } else if (const auto* lines = std::get_if<On1999::Lines>(&rewritten.value)) {
    for (const auto& line : lines->lines) {
      send_talk(requests, result, line);
    }
  } else {
    send_talk(requests, result, std::string(text));
  }
}

// The channel bits of the focuses that speak on an allegiance or fellowship channel.
std::optional<std::uint32_t> focus_channel(TalkFocus focus) {
  switch (focus) {
    case TalkFocus::Fellowship:
      return 0x800;
    case TalkFocus::Patron:
      return 0x2000;
    case TalkFocus::Monarch:
      return 0x4000;
    case TalkFocus::Vassals:
      return 0x1000;
    default:
      return std::nullopt;
  }
}

void run_talk(World& world, const ChatOutcome::Talk& talk, RequestSink& requests,
              ChatLineResult& result) {
  if (talk.focus == TalkFocus::All) {
    send_talk(requests, result, talk.text);
  } else if (talk.focus == TalkFocus::Selected) {
    // Without a target to speak to the line is dropped.
    if (world.chat.last_speakable_target) {
      requests.send(
          protocol::CommunicationTalkDirect{talk.text, *world.chat.last_speakable_target});
      ++result.requests;
    }
  } else if (const auto channel = focus_channel(talk.focus)) {
    requests.send(protocol::CommunicationChannelBroadcast{*channel, talk.text});
    ++result.requests;
  } else {
    result.runtime_talk = RuntimeTalk{talk.text, talk.focus};
  }
}

}  // namespace

CommandServer command_server(std::uint8_t id) {
  switch (id) {
    case 26:
    case 27:
    case 28:
    case 41:
      return CommandServer::House;
    case 2:
    case 3:
    case 4:
    case 48:
      return CommandServer::Allegiance;
    case 20:
    case 21:
    case 22:
      return CommandServer::Friends;
    case 25:
      return CommandServer::Help;
    case 9:
    case 45:
    case 47:
    case 71:
    case 76:
    case 44:
    case 46:
    case 53:
    case 60:
      return CommandServer::ClientParser;
    case 36:
      return CommandServer::LoadFile;
    case 40:
      return CommandServer::ChatLog;
    default:
      return chat_command_handler(id) != nullptr ? CommandServer::General : CommandServer::Runtime;
  }
}

ChatLineResult run_chat_command(World& world, const CommandInterp& interp,
                                const ChatOutcome::Command& command, const ChatLineSetup& setup,
                                RequestSink& requests, primitives::ServerTime now) {
  ChatLineResult result;
  result.outcome.value = command;
  const CommandServer server = command_server(command.id);
  result.served_by = server;
  const std::uint32_t window = setup.window;
  if (command_refused(world, command, setup.wire)) {
    result.refused = true;
    Printer(world, result).line(kCommandNotAvailableText, kChatError, window);
    return result;
  }
  switch (server) {
    case CommandServer::General:
    case CommandServer::House:
      carry_out(world, requests, chat_command_handler(command.id)(world, requests, command.args),
                window, result, now);
      break;
    case CommandServer::Allegiance:
      carry_out(world, requests, run_allegiance(world, requests, command), window, result, now);
      break;
    case CommandServer::Friends:
      carry_out(world, run_friends(world, requests, command, setup.friends), window, result);
      break;
    case CommandServer::Help: {
      HelpScope scope = HelpScope::of(world.era_features, interp.commands);
      if (setup.wire == WireForm::Of1999) {
        scope = HelpScope::on_1999_wire(std::move(scope), interp.commands);
      }
      Printer print(world, result);
      for (const auto& [text, chat_type] : do_help_in(interp, command.args, scope)) {
        print.line(text, chat_type, window);
      }
      break;
    }
    case CommandServer::ClientParser: {
      auto parsed = parse_client_command(command);
      if (!parsed) {
        Printer(world, result).line(parsed.error(), kChatError, window);
      } else {
        result.client_command = QueuedClientCommand{std::move(*parsed), window};
      }
      break;
    }
    case CommandServer::LoadFile:
      if (setup.scripts == nullptr) {
        result.runtime_command = RuntimeCommand{command, window};
      } else if (auto refusal = setup.scripts->start(command.args, window, setup.origin)) {
        Printer(world, result).line(refusal->text, refusal->chat_type, refusal->window);
      }
      break;
    case CommandServer::ChatLog:
      if (!setup.chat_log_folder) {
        result.runtime_command = RuntimeCommand{command, window};
      } else {
        const LogCommandLine line =
            run_log_command(world.scroll, command.args, window, *setup.chat_log_folder);
        Printer(world, result).line(line.text, line.chat_type, window);
      }
      break;
    case CommandServer::Runtime:
      result.runtime_command = RuntimeCommand{command, window};
      break;
  }
  return result;
}

ChatLineResult run_chat_line(World& world, CommandInterp& interp, std::string_view line,
                             const ChatLineSetup& setup, RequestSink& requests,
                             primitives::ServerTime now) {
  ChatOutcome outcome;
  // The 1999 server speaks on the general channel through its own "@g" line; the interpreter
  // never sees such a line.
  std::optional<std::string> general;
  if (setup.wire == WireForm::Of1999) {
    general = general_chat_1999(line);
  }
  if (general) {
    outcome.value = ChatOutcome::Server{"@g " + *general};
  } else {
    outcome = interp.on_chat_command(line, setup.window, setup.focus);
  }

  if (const auto* command = outcome.command()) {
    return run_chat_command(world, interp, *command, setup, requests, now);
  }
  ChatLineResult result;
  if (const auto* server = outcome.server()) {
    run_server_line(world, server->text, setup, requests, result);
  } else if (const auto* talk = outcome.talk()) {
    run_talk(world, *talk, requests, result);
  }
  result.outcome = std::move(outcome);
  return result;
}

std::pair<bool, ObjectId> selected_chat_player(const World& world) {
  if (!world.selected) {
    return {false, ObjectId{}};
  }
  const ObjectId id = *world.selected;
  if (world.objects.player && *world.objects.player == id) {
    return {false, id};
  }
  const Weenie* weenie = world.objects.weenie(id);
  if (weenie == nullptr || (weenie->pwd.bitfield & kPlayerBit) == 0) {
    return {false, id};
  }
  std::optional<std::string> material;
  if (weenie->pwd.material_type) {
    material = world.material_name(*weenie->pwd.material_type);
  }
  if (display_name(*weenie, NameForm::Singular, material).empty()) {
    return {false, id};
  }
  return {true, id};
}

}  // namespace ostrel::client_model

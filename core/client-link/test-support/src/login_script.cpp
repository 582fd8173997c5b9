#include <ostrel/client-link/testing/login_script.hpp>

#include <algorithm>
#include <random>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-link/bulk_patch.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/extension_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/opcodes.hpp>
#include <ostrel/protocol/order.hpp>
#include <ostrel/transport/header.hpp>

namespace ostrel::client_link::testing {

namespace flag = transport::flag;
using primitives::ObjectId;

namespace {

// The portal file's place on the wire.
constexpr std::uint32_t kPortalType = 0;
constexpr std::uint32_t kPortalId = 1;
constexpr std::uint32_t kFirstPatchedId = 0x06000F01;
constexpr std::size_t kPatchedRecords = 4;
// How long the script waits, on the driver's clock, for the client to end the patch before
// it goes on with the character list.
constexpr double kPatchEndWait = 10.0;
// The answer's flag that asks for the bulk stream.
constexpr std::uint32_t kTakesStream = 0x8;
// The character error for an entry as a character the account does not hold.
constexpr std::uint32_t kNotListed = 1;

std::string_view message_name(std::uint32_t opcode) {
  switch (opcode) {
    case protocol::DddBulkOffer::OPCODE:
      return "DDD_BulkOffer";
    case protocol::DddBulkDecline::OPCODE:
      return "DDD_BulkDecline";
    case protocol::DddOverlayManifest::OPCODE:
      return "DDD_OverlayManifest";
    case protocol::VelmirExtensions::OPCODE:
      return "Extensions";
    default:
      break;
  }
  const protocol::OpcodeInfo* info = protocol::opcode_info(opcode);
  return info != nullptr ? info->name : std::string_view("unnamed");
}

// The opcode of a client message, looking through the game action's wrapper.
std::uint32_t inner_opcode(const ClientMessage& message) {
  const std::uint32_t opcode = message.opcode();
  if (opcode == protocol::kGameActionOpcode && message.payload.size() >= 12) {
    return primitives::le::u32(message.payload, 8);
  }
  return opcode;
}

template <protocol::Message T>
std::expected<T, std::string> read_client(const ClientMessage& message) {
  if (message.payload.size() < 4) {
    return std::unexpected("a message without an opcode");
  }
  auto record = protocol::read_body_padded<T>(
      protocol::ByteView(message.payload).subspan(protocol::kBareHeaderLen));
  if (!record) {
    return std::unexpected(record.error().message());
  }
  return std::move(*record);
}

BulkToken fresh_token() {
  BulkToken token{};
  std::random_device source;
  for (auto& byte : token) {
    byte = static_cast<std::uint8_t>(source());
  }
  return token;
}

}  // namespace

std::vector<protocol::DddData> patch_records() {
  std::vector<protocol::DddData> out;
  for (std::size_t i = 0; i < kPatchedRecords; ++i) {
    protocol::DddData record;
    record.dat_file_type = kPortalType;
    record.dat_file_id = kPortalId;
    record.resource_type = 0;
    record.resource_id = kFirstPatchedId + static_cast<std::uint32_t>(i);
    record.iteration = kPatchIteration;
    record.version = 1;
    // Each record's own bytes and length, so that records mixed up show.
    record.data.resize(48 + 16 * i);
    std::uint32_t state = record.resource_id;
    for (auto& byte : record.data) {
      state = state * 1103515245U + 12345U;
      byte = static_cast<std::uint8_t>(state >> 16);
    }
    record.data_size = static_cast<std::uint32_t>(record.data.size() + 4);
    out.push_back(std::move(record));
  }
  return out;
}

protocol::DddBeginDdd patch_begin() {
  protocol::DddBeginDdd begin;
  protocol::PatchRevision revision;
  revision.dat_file_type = kPortalType;
  revision.dat_file_id = kPortalId;
  revision.iteration = kPatchIteration;
  for (const auto& record : patch_records()) {
    revision.ids_to_download.push_back(record.resource_id);
    begin.data_expected += record.data_size;
  }
  begin.revisions.push_back(std::move(revision));
  return begin;
}

protocol::LoginCharacterSet script_characters(const ScriptOptions& options) {
  protocol::LoginCharacterSet set;
  if (!options.no_characters) {
    set.characters = {{kAlpha, "Alpha", 0}, {kBeta, "beta", 0}};
  }
  set.num_allowed_characters = 5;
  set.account = options.account;
  return set;
}

std::string_view stage_name(LoginScript::Stage stage) {
  using Stage = LoginScript::Stage;
  switch (stage) {
    case Stage::AwaitLogin:
      return "waiting for the login";
    case Stage::AwaitAcknowledgement:
      return "waiting for the connect acknowledgement";
    case Stage::AwaitInterrogationAnswer:
      return "waiting for the answer to the data interrogation";
    case Stage::AwaitPatchEnd:
      return "waiting for the end of the patch";
    case Stage::AwaitEnterRequest:
      return "waiting for the request to enter the world";
    case Stage::AwaitEnterWorld:
      return "waiting for the character to enter as";
    case Stage::InWorld:
      return "waiting in the world for the log-off";
    case Stage::AwaitGoodbye:
      return "waiting for the goodbye";
    case Stage::Done:
      return "done";
  }
  return "done";
}

LoginScript::LoginScript(TestWorld& world, ScriptOptions options, Log log)
    : world_(world), options_(std::move(options)), log_(std::move(log)) {}

LoginScript::~LoginScript() {
  finish_stream();
}

bool LoginScript::played_to_end() const {
  if (options_.net_error) {
    return ending_ == Ending::NetErrorSent;
  }
  return ending_ == Ending::LoggedOff;
}

std::string LoginScript::unfinished_reason() const {
  switch (ending_) {
    case Ending::LoginRefused:
      return "the login was refused: wrong account or password";
    case Ending::ClientLeft:
      return fmt::format("the client left while the world was {}", stage_name(left_at_));
    case Ending::NetErrorSent:
    case Ending::LoggedOff:
      return played_to_end() ? std::string() : "the script ended another way than asked";
    case Ending::None:
      break;
  }
  return fmt::format("the script stopped {}", stage_name(stage_));
}

void LoginScript::note(std::string_view line) const {
  if (log_) {
    log_(line);
  }
}

void LoginScript::send_blob(std::uint16_t queue, std::uint32_t opcode, Bytes blob) {
  note(fmt::format("sent {:#06x} {} on queue {}", opcode, message_name(opcode), queue));
  sent_.push_back(opcode);
  world_.send(queue, std::move(blob));
}

template <protocol::Message T>
std::expected<void, std::string> LoginScript::send(std::uint16_t queue, const T& record) {
  auto blob = protocol::write_blob(record);
  if (!blob) {
    return std::unexpected(fmt::format("{:#06x} would not build: {}",
                                       static_cast<std::uint32_t>(T::OPCODE),
                                       blob.error().message()));
  }
  send_blob(queue, static_cast<std::uint32_t>(T::OPCODE), std::move(*blob));
  return {};
}

std::expected<void, std::string> LoginScript::step(LocalTime now, int wait_ms) {
  now_ = now;
  world_.receive(now, stage_ == Stage::Done ? 0 : wait_ms);
  if (stage_ == Stage::Done) {
    world_.take_logins();
    world_.take_acknowledgements();
    world_.take_messages();
    world_.take_connection_packets();
    world_.take_others();
    return {};
  }
  for (const LoginSeen& login : world_.take_logins()) {
    if (auto done = on_login(login); !done) {
      stage_ = Stage::Done;
      return done;
    }
  }
  for (const Acknowledgement& ack : world_.take_acknowledgements()) {
    note(fmt::format("received the connect acknowledgement from port {}", ack.from.port));
    if (stage_ == Stage::AwaitAcknowledgement && options_.net_error) {
      // The session ends on its open connection, as a world drops a second logon.
      note(fmt::format("sent NetErrorDisconnect {}", transport::name(*options_.net_error)));
      world_.send_section(flag::NetErrorDisconnect, transport::pack(*options_.net_error));
      ending_ = Ending::NetErrorSent;
      stage_ = Stage::Done;
    } else if (stage_ == Stage::AwaitAcknowledgement) {
      // The server's time first, then the data interrogation.
      world_.send_section(flag::TimeSync, Bytes(8, 0));
      protocol::DddInterrogation interrogation;
      interrogation.supported_languages = {1};
      if (auto sent = send(queue::kClientCache, interrogation); !sent) {
        stage_ = Stage::Done;
        return sent;
      }
      stage_ = Stage::AwaitInterrogationAnswer;
    }
  }
  for (const ClientMessage& message : world_.take_messages()) {
    if (auto done = on_message(message); !done) {
      stage_ = Stage::Done;
      return done;
    }
  }
  for (const transport::ParsedPacket& packet : world_.take_connection_packets()) {
    if (packet.header.has(flag::Disconnect) && stage_ != Stage::Done) {
      note("received the client's goodbye");
      left_at_ = stage_;
      ending_ = stage_ == Stage::AwaitGoodbye ? Ending::LoggedOff : Ending::ClientLeft;
      stage_ = Stage::Done;
    }
  }
  for (const Arrival& other : world_.take_others()) {
    note(fmt::format("received {} byte(s) from port {} that belong to no connection",
                     other.bytes.size(), other.from.port));
  }
  if (stage_ == Stage::AwaitPatchEnd && now.value - patch_sent_at_.value > kPatchEndWait) {
    note("the client did not end the patch; the script goes on");
    if (auto done = end_patch(); !done) {
      stage_ = Stage::Done;
      return done;
    }
  }
  if (stage_ == Stage::Done) {
    finish_stream();
  }
  if (world_.connected()) {
    if (auto flushed = world_.flush(now); !flushed) {
      stage_ = Stage::Done;
      return std::unexpected(flushed.error());
    }
  }
  return {};
}

std::expected<void, std::string> LoginScript::on_login(const LoginSeen& login) {
  note(fmt::format("received a login request for account \"{}\" ({})", login.account,
                   login.carries_password ? "with a password" : "without a password"));
  if (stage_ == Stage::AwaitAcknowledgement) {
    // The client asks again: the connect request went astray.
    return world_.send_connect_request();
  }
  if (stage_ != Stage::AwaitLogin) {
    return {};
  }
  const bool known = login.account == options_.account &&
                     login.type == transport::ConnectionAuthenticator::kAccountPassword &&
                     login.password_matches;
  if (!known) {
    ++refused_logins_;
    note("sent NetError AccountAuthenticationFailed: wrong account or password");
    ending_ = Ending::LoginRefused;
    stage_ = Stage::Done;
    return world_.send_login_error(transport::NetErrorCode::AccountAuthenticationFailed);
  }
  note("sent the connect request");
  stage_ = Stage::AwaitAcknowledgement;
  return world_.send_connect_request();
}

std::expected<void, std::string> LoginScript::on_message(const ClientMessage& message) {
  const std::uint32_t opcode = inner_opcode(message);
  received_.push_back(opcode);
  note(fmt::format("received {:#06x} {} on queue {}", opcode, message_name(opcode), message.queue));
  switch (opcode) {
    case protocol::DddInterrogationResponse::OPCODE: {
      if (stage_ != Stage::AwaitInterrogationAnswer) {
        return {};
      }
      auto answer = read_client<protocol::DddInterrogationResponse>(message);
      if (!answer) {
        return std::unexpected("the interrogation answer does not read: " + answer.error());
      }
      answer_flags_ = answer->flags;
      stage_ = Stage::AwaitPatchEnd;
      patch_sent_at_ = now_;
      return send_patch(answer->flags);
    }
    case protocol::DddBulkDecline::OPCODE: {
      auto decline = read_client<protocol::DddBulkDecline>(message);
      if (!decline) {
        return std::unexpected("the bulk decline does not read: " + decline.error());
      }
      for (const protocol::PendingRecord& pending : decline->pending) {
        for (const protocol::DddData& record : patch_records()) {
          if (record.resource_id == pending.id && record.dat_file_type == pending.dat_file_type &&
              record.dat_file_id == pending.dat_file_id) {
            OSTREL_TRY_VOID(send(queue::kClientCache, record));
          }
        }
      }
      return {};
    }
    case protocol::DddEndDdd::OPCODE:
      if (stage_ == Stage::AwaitPatchEnd) {
        return end_patch();
      }
      return {};
    case protocol::LoginSendEnterWorldRequest::OPCODE:
      if (stage_ != Stage::AwaitEnterRequest) {
        return {};
      }
      stage_ = Stage::AwaitEnterWorld;
      return send(queue::kUi, protocol::LoginEnterGameServerReady{});
    case protocol::LoginSendEnterWorld::OPCODE: {
      if (stage_ != Stage::AwaitEnterWorld) {
        return {};
      }
      auto enter = read_client<protocol::LoginSendEnterWorld>(message);
      if (!enter) {
        return std::unexpected("the entry does not read: " + enter.error());
      }
      const auto set = script_characters(options_);
      const bool listed = std::ranges::any_of(
          set.characters, [&](const auto& c) { return c.gid == enter->character; });
      if (options_.char_error || !listed) {
        stage_ = Stage::AwaitGoodbye;
        return send(queue::kUi, protocol::CharacterError{options_.char_error.value_or(kNotListed)});
      }
      entered_ = enter->character;
      stage_ = Stage::InWorld;
      return send_entry(enter->character);
    }
    case protocol::LoginExecuteLogOffRequest::OPCODE:
      if (stage_ != Stage::InWorld) {
        return {};
      }
      stage_ = Stage::AwaitGoodbye;
      return send(queue::kUi, protocol::LoginExecuteLogOff{});
    default:
      return {};
  }
}

std::expected<void, std::string> LoginScript::send_patch(std::uint32_t answer_flags) {
  OSTREL_TRY_VOID(send(queue::kClientCache, patch_begin()));
  const auto records = patch_records();
  if (options_.bulk && (answer_flags & kTakesStream) != 0) {
    Bytes stream;
    std::uint64_t bytes = 0;
    for (const auto& record : records) {
      append_record(stream, record);
      bytes += record.data.size();
    }
    append_end(stream);
    auto server = PatchStreamServer::start(std::move(stream));
    if (!server) {
      return std::unexpected("the patch stream would not open: " + server.error());
    }
    stream_ = std::move(*server);
    stream_used_ = true;
    offer_ = {};
    offer_.port = stream_->address().port;
    offer_.token = fresh_token();
    offer_.records = static_cast<std::uint32_t>(records.size());
    offer_.bytes = bytes;
    note(fmt::format("the patch stream waits on port {}", offer_.port));
    return send(queue::kClientCache, offer_);
  }
  if (options_.bulk) {
    note("the client takes no stream; the patch comes as 0xF7E2s");
  }
  for (const auto& record : records) {
    OSTREL_TRY_VOID(send(queue::kClientCache, record));
  }
  return {};
}

std::expected<void, std::string> LoginScript::end_patch() {
  OSTREL_TRY_VOID(send(queue::kClientCache, protocol::DddEndDdd{}));
  // An account without characters has nothing to enter as: the client can only leave.
  stage_ = options_.no_characters ? Stage::AwaitGoodbye : Stage::AwaitEnterRequest;
  return send_character_screen();
}

std::expected<void, std::string> LoginScript::send_character_screen() {
  OSTREL_TRY_VOID(send(queue::kUi, script_characters(options_)));
  return send(queue::kUi, protocol::LoginWorldInfo{1, 100, std::string(kScriptWorldName)});
}

std::expected<void, std::string> LoginScript::send_entry(ObjectId character) {
  const auto set = script_characters(options_);
  const auto found =
      std::ranges::find_if(set.characters, [&](const auto& c) { return c.gid == character; });
  OSTREL_TRY_VOID(send(queue::kWorldObjects, protocol::LoginCreatePlayer{character}));
  protocol::ItemCreateObject creation;
  creation.payload.id = character;
  creation.payload.physicsdesc.timestamps.instance = 1;
  // The character stands on open ground in the script's landblock.
  creation.payload.physicsdesc.bitfield |= protocol::physics_bits::kPosition;
  creation.payload.physicsdesc.position =
      protocol::PositionWire{kScriptPlayerCell, protocol::Frame{{96.0F, 48.0F, 12.0F}, {}}};
  creation.payload.wdesc.name = found != set.characters.end() ? found->name : std::string();
  OSTREL_TRY_VOID(send(queue::kWorldObjects, creation));
  // The description travels as a game event for the player.
  protocol::Writer writer(0);
  protocol::OrderedEventHeader{character.value, ++event_sequence_}.write(writer);
  writer.u32(protocol::LoginPlayerDescription::OPCODE);
  if (auto written = protocol::write_record(writer, protocol::LoginPlayerDescription{}); !written) {
    return std::unexpected("the player description would not build: " + written.error().message());
  }
  send_blob(queue::kUi, protocol::LoginPlayerDescription::OPCODE, std::move(writer).finish());
  return {};
}

void LoginScript::finish_stream() {
  if (stream_ == nullptr) {
    return;
  }
  const PatchStreamServer::Served served = stream_->finish();
  stream_.reset();
  const auto expected = bulk_request(offer_.token);
  if (!served.error.empty()) {
    note("the patch stream: " + served.error);
  } else if (!std::ranges::equal(served.request, expected)) {
    note("the patch stream was asked for with another token");
  } else {
    note(fmt::format("the patch stream sent {} record(s)", offer_.records));
  }
}

}  // namespace ostrel::client_link::testing

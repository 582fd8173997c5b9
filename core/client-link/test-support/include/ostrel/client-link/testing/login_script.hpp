#pragma once

// The test world's one login script, played over a `TestWorld` by whoever drives it (the
// `ostrel-test-world` program or an in-process test): the sign-in with its account and
// password check, the data interrogation, a patch of a few records (as 0xF7E2 messages or,
// when asked and the client can take it, through a bulk offer and a TCP stream), the
// character list and the world's name, the entry with the player's creation and
// description, and the log-off. Variants end the script early: a network error on the open
// connection, a character error instead of the entry, an account without characters.
//
// Time is the driver's: every turn is given its `LocalTime`. Nothing here sleeps or reads a
// clock; a turn waits for arrivals only through the world's bounded `receive`.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/client-link/testing/patch_server.hpp>
#include <ostrel/client-link/testing/test_world.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>
#include <ostrel/transport/handshake.hpp>

namespace ostrel::client_link::testing {

inline constexpr std::string_view kScriptAccount = "tester";
inline constexpr std::string_view kScriptWorldName = "Ostrel Test World";
// The outdoor cell the entered character stands in.
inline constexpr std::uint32_t kScriptPlayerCell = 0xA9B4001C;
inline constexpr primitives::ObjectId kAlpha{0x50000001};
inline constexpr primitives::ObjectId kBeta{0x50000002};
// The iteration the patch brings the portal file to.
inline constexpr std::uint32_t kPatchIteration = 2073;

struct ScriptOptions {
  std::string account{kScriptAccount};
  // The password a login must carry; an empty one matches only an empty password.
  std::string password;
  // Offer the patch as a bulk stream when the client's answer asks for one.
  bool bulk = false;
  // End the session with this network error once its connection is open.
  std::optional<transport::NetErrorCode> net_error;
  // Answer the entry with a character error of this code.
  std::optional<std::uint32_t> char_error;
  // The account holds no characters.
  bool no_characters = false;
};

// The records the patch brings, the same whichever way they travel.
std::vector<protocol::DddData> patch_records();
// The patch's announcement: one revision of the portal file naming every record.
protocol::DddBeginDdd patch_begin();
// The character list the script sends for the options.
protocol::LoginCharacterSet script_characters(const ScriptOptions& options);

class LoginScript {
 public:
  enum class Stage : std::uint8_t {
    AwaitLogin,
    AwaitAcknowledgement,
    AwaitInterrogationAnswer,
    AwaitPatchEnd,
    AwaitEnterRequest,
    AwaitEnterWorld,
    InWorld,
    AwaitGoodbye,
    Done,
  };

  // How the script ended, once it did.
  enum class Ending : std::uint8_t {
    None,
    LoggedOff,     // the client logged off and said goodbye
    LoginRefused,  // a wrong account or password was answered with a network error
    NetErrorSent,  // the network error the options name was sent
    ClientLeft,    // the client said goodbye before the end of the script
  };

  using Log = std::function<void(std::string_view)>;

  LoginScript(TestWorld& world, ScriptOptions options, Log log = {});
  LoginScript(const LoginScript&) = delete;
  LoginScript& operator=(const LoginScript&) = delete;
  ~LoginScript();

  // One turn: reads what arrived (waiting up to `wait_ms` for the first datagram), answers
  // it and sends what the world's end has queued. A failure is the world's (a socket, a
  // message that would not build) and ends the script.
  std::expected<void, std::string> step(LocalTime now, int wait_ms);

  Stage stage() const { return stage_; }
  Ending ending() const { return ending_; }
  // The script ran to the end its options demand.
  bool played_to_end() const;
  // Why the script has not reached its end, for a one-line report.
  std::string unfinished_reason() const;

  // What the client sent, in order, as the script read it.
  const std::vector<std::uint32_t>& received_opcodes() const { return received_; }
  // What the script sent, in order.
  const std::vector<std::uint32_t>& sent_opcodes() const { return sent_; }
  // The flags of the client's interrogation answer, once it came.
  std::optional<std::uint32_t> answer_flags() const { return answer_flags_; }
  // The patch went through the bulk stream.
  bool patched_by_stream() const { return stream_used_; }
  // The character the client entered as.
  std::optional<primitives::ObjectId> entered() const { return entered_; }
  // The login requests that were refused.
  std::size_t refused_logins() const { return refused_logins_; }

 private:
  std::expected<void, std::string> on_login(const LoginSeen& login);
  std::expected<void, std::string> on_message(const ClientMessage& message);
  std::expected<void, std::string> send_patch(std::uint32_t answer_flags);
  std::expected<void, std::string> end_patch();
  std::expected<void, std::string> send_character_screen();
  std::expected<void, std::string> send_entry(primitives::ObjectId character);
  template <protocol::Message T>
  std::expected<void, std::string> send(std::uint16_t queue, const T& record);
  void send_blob(std::uint16_t queue, std::uint32_t opcode, Bytes blob);
  void note(std::string_view line) const;
  void finish_stream();

  TestWorld& world_;
  ScriptOptions options_;
  Log log_;
  Stage stage_ = Stage::AwaitLogin;
  Stage left_at_ = Stage::AwaitLogin;
  LocalTime now_;
  LocalTime patch_sent_at_;
  Ending ending_ = Ending::None;
  std::vector<std::uint32_t> received_;
  std::vector<std::uint32_t> sent_;
  std::optional<std::uint32_t> answer_flags_;
  std::optional<primitives::ObjectId> entered_;
  std::unique_ptr<PatchStreamServer> stream_;
  protocol::DddBulkOffer offer_;
  bool stream_used_ = false;
  std::size_t refused_logins_ = 0;
  std::uint32_t event_sequence_ = 0;
};

std::string_view stage_name(LoginScript::Stage stage);

}  // namespace ostrel::client_link::testing

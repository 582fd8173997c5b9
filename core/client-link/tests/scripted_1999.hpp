#pragma once

// A scripted 1999 link for the tests: its connection is in whatever state the test puts it
// and records what the network link does with it. The test keeps the script; the link the
// network owns reads and writes it.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/client-link/wire1999.hpp>
#include <ostrel/primitives/le.hpp>

namespace ostrel::client_link::kc1999::testing {

struct Script {
  // What the wire was opened with.
  std::string credential;
  LoginIterations iterations;
  std::string world_name;

  ConnectionState state;
  // Datagrams whose first byte is this are refused.
  std::uint8_t refused_mark = 0xEE;
  std::vector<Bytes> fed;
  std::vector<double> ticks;
  std::size_t log_offs = 0;
  std::vector<Bytes> outgoing;
  std::vector<std::pair<NetQueue, Bytes>> sent;
  std::deque<IncomingMessage> incoming;
};

class ScriptedConnection final : public Connection {
 public:
  explicit ScriptedConnection(std::shared_ptr<Script> script) : script_(std::move(script)) {}

  bool feed(std::span<const std::uint8_t> datagram, LocalTime) override {
    if (!datagram.empty() && datagram[0] == script_->refused_mark) {
      return false;
    }
    script_->fed.emplace_back(datagram.begin(), datagram.end());
    return true;
  }
  void tick(LocalTime now) override { script_->ticks.push_back(now.value); }
  void log_off() override {
    ++script_->log_offs;
    script_->outgoing.push_back({'b', 'y', 'e', '1'});
    script_->outgoing.push_back({'b', 'y', 'e', '2'});
    script_->state = ConnectionState::closed(Close::of(Close::Kind::LoggedOff));
  }
  ConnectionState state() const override { return script_->state; }
  std::vector<Bytes> take_outgoing() override { return std::exchange(script_->outgoing, {}); }

 private:
  std::shared_ptr<Script> script_;
};

class ScriptedLink final : public Link1999 {
 public:
  explicit ScriptedLink(std::shared_ptr<Script> script)
      : script_(script), connection_(std::move(script)) {}

  void send(NetQueue queue, std::span<const std::uint8_t> blob) override {
    script_->sent.emplace_back(queue, Bytes(blob.begin(), blob.end()));
  }
  std::optional<IncomingMessage> poll() override {
    if (script_->incoming.empty()) {
      return std::nullopt;
    }
    IncomingMessage next = std::move(script_->incoming.front());
    script_->incoming.pop_front();
    return next;
  }
  Connection& connection() override { return connection_; }

 private:
  std::shared_ptr<Script> script_;
  ScriptedConnection connection_;
};

// The credential rules of the 1999 logins: account and password, neither empty, together
// at most 19 characters, printable ASCII, no colon in the account; joined by a colon and
// lower-cased.
class ScriptedWire final : public Wire1999 {
 public:
  std::expected<Credential, ClientNetworkError> credential(
      std::string_view account, std::string_view password) const override {
    if (account.empty() || password.empty()) {
      return std::unexpected(
          ClientNetworkError::of(ClientNetworkError::Kind::InvalidAuthentication));
    }
    if (account.size() + password.size() > 19) {
      return std::unexpected(ClientNetworkError::of(ClientNetworkError::Kind::CredentialsTooLong));
    }
    if (account.find(':') != std::string_view::npos) {
      return std::unexpected(
          ClientNetworkError::of(ClientNetworkError::Kind::CredentialCharacters));
    }
    std::string joined = std::string(account) + ":" + std::string(password);
    for (char& c : joined) {
      if (c < 0x20 || c > 0x7E) {
        return std::unexpected(
            ClientNetworkError::of(ClientNetworkError::Kind::CredentialCharacters));
      }
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    Credential out{transport::SecretBytes(joined.size())};
    out.text.append(std::span(reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size()));
    return out;
  }

  std::unique_ptr<Link1999> open(Credential credential, LoginIterations iterations,
                                 std::string world_name) const override {
    const auto view = credential.text.view();
    script->credential.assign(view.begin(), view.end());
    script->iterations = iterations;
    script->world_name = std::move(world_name);
    return std::make_unique<ScriptedLink>(script);
  }

  // Sequence, flags and size, little-endian, in the first ten bytes.
  std::optional<Header> read_header(std::span<const std::uint8_t> datagram) const override {
    if (datagram.size() < 10) {
      return std::nullopt;
    }
    return Header{primitives::le::u32(datagram, 0), primitives::le::u32(datagram, 4),
                  primitives::le::u16(datagram, 8)};
  }

  std::shared_ptr<Script> script = std::make_shared<Script>();
};

}  // namespace ostrel::client_link::kc1999::testing

#pragma once

// The server status ping: plain UDP datagrams, not game packets, with which the launcher
// asks a world whether it is up and what it is. Two rounds: hello, token reply, ask with the
// token, status reply. Building and parsing only, plus an exchange that the caller drives
// with the datagrams it reads and the time.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <ostrel/primitives/time.hpp>

namespace ostrel::transport {

inline constexpr std::size_t kStatusRequestSize = 160;
inline constexpr std::size_t kStatusAnswerMax = 1500;

struct StatusToken {
  std::uint32_t word = 0;
  std::array<std::uint8_t, 16> bytes{};

  friend bool operator==(const StatusToken&, const StatusToken&) = default;
};

struct StatusReply {
  std::uint8_t version = 0;
  std::uint8_t state_code = 0;
  std::uint8_t state = 3;  // 0 → 3, 1 → 0, 2 → 1, 3 → 2, any other → 3
  std::uint16_t count = 0;
  std::string name;
  std::uint16_t tag = 0;
  std::vector<std::uint8_t> tagged;
  std::string text2;
  std::string text3;
  std::string text4;
  std::optional<std::string> long_text;  // version 2 and later

  // None for anything but a well-formed status reply.
  static std::optional<StatusReply> parse(std::span<const std::uint8_t> bytes);

  friend bool operator==(const StatusReply&, const StatusReply&) = default;
};

namespace status_ping {

std::vector<std::uint8_t> hello();
std::vector<std::uint8_t> ask(const StatusToken& token);
std::optional<StatusToken> parse_token_reply(std::span<const std::uint8_t> bytes);

// Text of a reply: UTF-8 with each invalid sequence replaced by U+FFFD.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace status_ping

// One status query: hello, then ask, each sent again after `retry_interval` until
// `attempts` sends of it have gone unanswered.
class StatusPing {
 public:
  enum class Phase : std::uint8_t { Hello, Ask, Answered, Failed };

  explicit StatusPing(double retry_interval = 1.0, std::uint32_t attempts = 3)
      : retry_interval_(retry_interval), attempts_(attempts) {}

  // The first hello.
  std::vector<std::uint8_t> start(primitives::LocalTime now);
  // Takes an answer; returns the datagram to send next, if any. Stray datagrams change
  // nothing.
  std::optional<std::vector<std::uint8_t>> on_datagram(std::span<const std::uint8_t> bytes,
                                                       primitives::LocalTime now);
  // The datagram to send again when its time has come; moves to Failed when none is left.
  std::optional<std::vector<std::uint8_t>> tick(primitives::LocalTime now);

  Phase phase() const { return phase_; }
  const std::optional<StatusReply>& reply() const { return reply_; }
  bool finished() const { return phase_ == Phase::Answered || phase_ == Phase::Failed; }

 private:
  std::vector<std::uint8_t> current() const;

  double retry_interval_;
  std::uint32_t attempts_;
  Phase phase_ = Phase::Hello;
  std::uint32_t sent_ = 0;
  double last_send_ = 0.0;
  StatusToken token_;
  std::optional<StatusReply> reply_;
};

void write_form(std::string& out, const StatusToken& token);
void write_form(std::string& out, const StatusReply& reply);

}  // namespace ostrel::transport

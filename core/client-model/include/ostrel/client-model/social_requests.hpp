#pragma once

// The requests the social panels make (the chess board, the allegiance panel). They are
// handed to a SocialSink as the message records they are sent as; the runtime sends each
// one as exactly one message, in the order handed over.

#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/protocol/board_messages.hpp>
#include <ostrel/protocol/fellowship_messages.hpp>
#include <ostrel/protocol/social_messages.hpp>

namespace ostrel::client_model {

using SocialRequest =
    std::variant<protocol::GameJoin, protocol::GameQuit, protocol::GameMove, protocol::GameMovePass,
                 protocol::GameStalemate, protocol::AllegianceSwearAllegiance,
                 protocol::AllegianceBreakAllegiance, protocol::AllegianceUpdateRequest,
                 protocol::FellowshipCreate, protocol::FellowshipQuitRequest,
                 protocol::FellowshipDismiss, protocol::FellowshipRecruit,
                 protocol::FellowshipAssignNewLeader, protocol::FellowshipChangeFellowOpenness,
                 protocol::FellowshipUpdateRequest>;

class SocialSink {
 public:
  virtual ~SocialSink() = default;
  virtual void send(SocialRequest request) = 0;
};

// Keeps every request in the order sent.
class RecordingSocialRequests final : public SocialSink {
 public:
  void send(SocialRequest request) override { requests_.push_back(std::move(request)); }
  const std::vector<SocialRequest>& requests() const { return requests_; }
  std::size_t size() const { return requests_.size(); }
  bool empty() const { return requests_.empty(); }
  std::vector<SocialRequest> take() { return std::exchange(requests_, {}); }

 private:
  std::vector<SocialRequest> requests_;
};

}  // namespace ostrel::client_model

#pragma once

// Notice: one side effect of a model change that the model hands to the runtime instead of
// acting on it (an object created or moved, an attempt that failed, a trade window that
// changed). Model operations report notices into a NoticeSink; the kind's position in the
// variant is its number, which the runtime's router and the recorded test streams rely on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/primitives/ids.hpp>

namespace ostrel::client_model::notice {

using primitives::ObjectId;

struct SelectionChanged {
  std::optional<ObjectId> previous;
  std::optional<ObjectId> current;
  bool operator==(const SelectionChanged&) const = default;
};
struct ObjectCreated {
  ObjectId id;
  bool operator==(const ObjectCreated&) const = default;
};
struct ObjectDeleted {
  ObjectId id;
  bool operator==(const ObjectDeleted&) const = default;
};
struct PropertyUpdated {
  ObjectId id;
  std::uint32_t key = 0;
  bool operator==(const PropertyUpdated&) const = default;
};
struct PropertyRemoved {
  ObjectId id;
  std::uint32_t key = 0;
  bool operator==(const PropertyRemoved&) const = default;
};
// detail: 1 when the description was declared valid, 2 when a property update changed the
// object's look, otherwise 0.
struct ObjectChanged {
  ObjectId id;
  std::uint32_t detail = 0;
  bool operator==(const ObjectChanged&) const = default;
};
struct ObjectMoved {
  ObjectId id;
  ObjectId old_container;
  ObjectId old_wielder;
  std::uint32_t old_location = 0;
  ObjectId new_container;
  std::uint32_t slot = 0;
  ObjectId new_wielder;
  std::uint32_t new_location = 0;
  bool operator==(const ObjectMoved&) const = default;
};
struct AttemptFailed {
  ObjectId id;
  std::uint32_t error = 0;
  bool operator==(const AttemptFailed&) const = default;
};
struct ContentsChanged {
  ObjectId container;
  bool operator==(const ContentsChanged&) const = default;
};
struct PlacementStarted {
  ObjectId item;
  bool operator==(const PlacementStarted&) const = default;
};
struct PlacementAbandoned {
  bool operator==(const PlacementAbandoned&) const = default;
};
struct AppraisalArrived {
  ObjectId id;
  bool operator==(const AppraisalArrived&) const = default;
};
struct BookOpened {
  ObjectId id;
  bool operator==(const BookOpened&) const = default;
};
struct BookOutOfRange {
  ObjectId id;
  bool operator==(const BookOutOfRange&) const = default;
};
struct SpareKind14 {
  bool operator==(const SpareKind14&) const = default;
};
struct FeedbackText {
  std::string text;
  client_contract::Feedback feedback;
  std::uint32_t chat_type = 0;
  bool operator==(const FeedbackText&) const = default;
};
struct OpenPack {
  ObjectId id;
  bool operator==(const OpenPack&) const = default;
};
// id 0 means no ground container.
struct GroundContainer {
  ObjectId id;
  bool operator==(const GroundContainer&) const = default;
};
struct SalvageOpened {
  ObjectId id;
  bool operator==(const SalvageOpened&) const = default;
};
struct GameStarted {
  ObjectId id;
  bool operator==(const GameStarted&) const = default;
};
struct UseNotice {
  ObjectId id;
  std::uint8_t flag = 0;
  bool operator==(const UseNotice&) const = default;
};
// ids: two object ids, the first in the low half.
struct TargetedUseNotice {
  std::uint64_t ids = 0;
  std::uint8_t flag = 0;
  bool operator==(const TargetedUseNotice&) const = default;
};
struct VendorInfo {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const VendorInfo&) const = default;
};
struct VendorClosed {
  bool operator==(const VendorClosed&) const = default;
};
struct SlumlordOutOfRange {
  ObjectId id;
  bool operator==(const SlumlordOutOfRange&) const = default;
};
struct VendorItemAdded {
  ObjectId id;
  bool operator==(const VendorItemAdded&) const = default;
};
struct TradeRegistered {
  std::uint64_t ids = 0;
  bool operator==(const TradeRegistered&) const = default;
};
struct TradeOpened {
  ObjectId id;
  bool operator==(const TradeOpened&) const = default;
};
struct TradeClosed {
  std::uint32_t reason = 0;
  bool operator==(const TradeClosed&) const = default;
};
struct TradeItemAdded {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const TradeItemAdded&) const = default;
};
struct TradeItemRemoved {
  std::uint64_t value = 0;
  bool operator==(const TradeItemRemoved&) const = default;
};
struct TradeAccepted {
  ObjectId id;
  bool operator==(const TradeAccepted&) const = default;
};
struct TradeDeclined {
  ObjectId id;
  bool operator==(const TradeDeclined&) const = default;
};
struct TradeReset {
  ObjectId id;
  bool operator==(const TradeReset&) const = default;
};
struct TradeFailed {
  std::uint64_t value = 0;
  bool operator==(const TradeFailed&) const = default;
};
struct TradeAcceptanceCleared {
  bool operator==(const TradeAcceptanceCleared&) const = default;
};
struct TradeItemPending {
  ObjectId id;
  bool operator==(const TradeItemPending&) const = default;
};
struct SpareKind37 {
  bool operator==(const SpareKind37&) const = default;
};
struct SpareKind38 {
  bool operator==(const SpareKind38&) const = default;
};

}  // namespace ostrel::client_model::notice

namespace ostrel::client_model {

// The order is the kind's number: index() of a Notice is its kind.
using Notice = std::variant<
    notice::SelectionChanged, notice::ObjectCreated, notice::ObjectDeleted, notice::PropertyUpdated,
    notice::PropertyRemoved, notice::ObjectChanged, notice::ObjectMoved, notice::AttemptFailed,
    notice::ContentsChanged, notice::PlacementStarted, notice::PlacementAbandoned,
    notice::AppraisalArrived, notice::BookOpened, notice::BookOutOfRange, notice::SpareKind14,
    notice::FeedbackText, notice::OpenPack, notice::GroundContainer, notice::SalvageOpened,
    notice::GameStarted, notice::UseNotice, notice::TargetedUseNotice, notice::VendorInfo,
    notice::VendorClosed, notice::SlumlordOutOfRange, notice::VendorItemAdded,
    notice::TradeRegistered, notice::TradeOpened, notice::TradeClosed, notice::TradeItemAdded,
    notice::TradeItemRemoved, notice::TradeAccepted, notice::TradeDeclined, notice::TradeReset,
    notice::TradeFailed, notice::TradeAcceptanceCleared, notice::TradeItemPending,
    notice::SpareKind37, notice::SpareKind38>;

inline constexpr std::size_t kNoticeKindCount = std::variant_size_v<Notice>;
static_assert(kNoticeKindCount == 39);

// Packs two 32-bit values into one 64-bit notice field, the first in the low half.
constexpr std::uint64_t pack_pair(std::uint32_t low, std::uint32_t high) {
  return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
}

// The kind's name, "SelectionChanged" to "SpareKind38".
const char* notice_kind_name(const Notice& notice);

}  // namespace ostrel::client_model

namespace ostrel::client_model::notice {

// Diagnostic form: the kind's name and its fields, "ObjectMoved { id: ..., ... }". It lives
// beside the kinds so that argument-dependent lookup finds it for the variant.
void write_form(std::string& out, const Notice& notice);

}  // namespace ostrel::client_model::notice

namespace ostrel::client_model {

// Where model operations report their notices.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  virtual void emit(Notice notice) = 0;
};

// Keeps every notice in the order emitted, for its owner to dispatch afterwards.
class RecordingSink final : public NoticeSink {
 public:
  void emit(Notice notice) override { notices_.push_back(std::move(notice)); }
  const std::vector<Notice>& notices() const { return notices_; }
  std::vector<Notice> take() { return std::exchange(notices_, {}); }

 private:
  std::vector<Notice> notices_;
};

// Drops every notice.
class NullSink final : public NoticeSink {
 public:
  void emit(Notice) override {}
};

}  // namespace ostrel::client_model

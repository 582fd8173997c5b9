#include <ostrel/client-model/objects/notice.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

namespace {

using client_contract::write_form;
using primitives::RecordForm;
using primitives::write_form;

// The u8 flags print as numbers, not as characters.
unsigned flag(std::uint8_t v) {
  return v;
}

struct FormVisitor {
  std::string& out;
  void operator()(const notice::SelectionChanged& n) const {
    RecordForm(out, "SelectionChanged")
        .field("previous", n.previous)
        .field("current", n.current)
        .end();
  }
  void operator()(const notice::ObjectCreated& n) const {
    RecordForm(out, "ObjectCreated").field("id", n.id).end();
  }
  void operator()(const notice::ObjectDeleted& n) const {
    RecordForm(out, "ObjectDeleted").field("id", n.id).end();
  }
  void operator()(const notice::PropertyUpdated& n) const {
    RecordForm(out, "PropertyUpdated").field("id", n.id).field("key", n.key).end();
  }
  void operator()(const notice::PropertyRemoved& n) const {
    RecordForm(out, "PropertyRemoved").field("id", n.id).field("key", n.key).end();
  }
  void operator()(const notice::ObjectChanged& n) const {
    RecordForm(out, "ObjectChanged").field("id", n.id).field("detail", n.detail).end();
  }
  void operator()(const notice::ObjectMoved& n) const {
    RecordForm(out, "ObjectMoved")
        .field("id", n.id)
        .field("old_container", n.old_container)
        .field("old_wielder", n.old_wielder)
        .field("old_location", n.old_location)
        .field("new_container", n.new_container)
        .field("slot", n.slot)
        .field("new_wielder", n.new_wielder)
        .field("new_location", n.new_location)
        .end();
  }
  void operator()(const notice::AttemptFailed& n) const {
    RecordForm(out, "AttemptFailed").field("id", n.id).field("error", n.error).end();
  }
  void operator()(const notice::ContentsChanged& n) const {
    RecordForm(out, "ContentsChanged").field("container", n.container).end();
  }
  void operator()(const notice::PlacementStarted& n) const {
    RecordForm(out, "PlacementStarted").field("item", n.item).end();
  }
  void operator()(const notice::PlacementAbandoned& n) const {
    (void)n;
    RecordForm(out, "PlacementAbandoned").end();
  }
  void operator()(const notice::AppraisalArrived& n) const {
    RecordForm(out, "AppraisalArrived").field("id", n.id).end();
  }
  void operator()(const notice::BookOpened& n) const {
    RecordForm(out, "BookOpened").field("id", n.id).end();
  }
  void operator()(const notice::BookOutOfRange& n) const {
    RecordForm(out, "BookOutOfRange").field("id", n.id).end();
  }
  void operator()(const notice::SpareKind14& n) const {
    (void)n;
    RecordForm(out, "SpareKind14").end();
  }
  void operator()(const notice::FeedbackText& n) const {
    RecordForm(out, "FeedbackText")
        .field("text", n.text)
        .field("feedback", n.feedback)
        .field("chat_type", n.chat_type)
        .end();
  }
  void operator()(const notice::OpenPack& n) const {
    RecordForm(out, "OpenPack").field("id", n.id).end();
  }
  void operator()(const notice::GroundContainer& n) const {
    RecordForm(out, "GroundContainer").field("id", n.id).end();
  }
  void operator()(const notice::SalvageOpened& n) const {
    RecordForm(out, "SalvageOpened").field("id", n.id).end();
  }
  void operator()(const notice::GameStarted& n) const {
    RecordForm(out, "GameStarted").field("id", n.id).end();
  }
  void operator()(const notice::UseNotice& n) const {
    RecordForm(out, "UseNotice").field("id", n.id).field("flag", flag(n.flag)).end();
  }
  void operator()(const notice::TargetedUseNotice& n) const {
    RecordForm(out, "TargetedUseNotice").field("ids", n.ids).field("flag", flag(n.flag)).end();
  }
  void operator()(const notice::VendorInfo& n) const {
    RecordForm(out, "VendorInfo").field("first", n.first).field("second", n.second).end();
  }
  void operator()(const notice::VendorClosed& n) const {
    (void)n;
    RecordForm(out, "VendorClosed").end();
  }
  void operator()(const notice::SlumlordOutOfRange& n) const {
    RecordForm(out, "SlumlordOutOfRange").field("id", n.id).end();
  }
  void operator()(const notice::VendorItemAdded& n) const {
    RecordForm(out, "VendorItemAdded").field("id", n.id).end();
  }
  void operator()(const notice::TradeRegistered& n) const {
    RecordForm(out, "TradeRegistered").field("ids", n.ids).end();
  }
  void operator()(const notice::TradeOpened& n) const {
    RecordForm(out, "TradeOpened").field("id", n.id).end();
  }
  void operator()(const notice::TradeClosed& n) const {
    RecordForm(out, "TradeClosed").field("reason", n.reason).end();
  }
  void operator()(const notice::TradeItemAdded& n) const {
    RecordForm(out, "TradeItemAdded").field("first", n.first).field("second", n.second).end();
  }
  void operator()(const notice::TradeItemRemoved& n) const {
    RecordForm(out, "TradeItemRemoved").field("value", n.value).end();
  }
  void operator()(const notice::TradeAccepted& n) const {
    RecordForm(out, "TradeAccepted").field("id", n.id).end();
  }
  void operator()(const notice::TradeDeclined& n) const {
    RecordForm(out, "TradeDeclined").field("id", n.id).end();
  }
  void operator()(const notice::TradeReset& n) const {
    RecordForm(out, "TradeReset").field("id", n.id).end();
  }
  void operator()(const notice::TradeFailed& n) const {
    RecordForm(out, "TradeFailed").field("value", n.value).end();
  }
  void operator()(const notice::TradeAcceptanceCleared& n) const {
    (void)n;
    RecordForm(out, "TradeAcceptanceCleared").end();
  }
  void operator()(const notice::TradeItemPending& n) const {
    RecordForm(out, "TradeItemPending").field("id", n.id).end();
  }
  void operator()(const notice::SpareKind37& n) const {
    (void)n;
    RecordForm(out, "SpareKind37").end();
  }
  void operator()(const notice::SpareKind38& n) const {
    (void)n;
    RecordForm(out, "SpareKind38").end();
  }
};

constexpr const char* kNames[] = {
    "SelectionChanged",   "ObjectCreated",     "ObjectDeleted",      "PropertyUpdated",
    "PropertyRemoved",    "ObjectChanged",     "ObjectMoved",        "AttemptFailed",
    "ContentsChanged",    "PlacementStarted",  "PlacementAbandoned", "AppraisalArrived",
    "BookOpened",         "BookOutOfRange",    "SpareKind14",        "FeedbackText",
    "OpenPack",           "GroundContainer",   "SalvageOpened",      "GameStarted",
    "UseNotice",          "TargetedUseNotice", "VendorInfo",         "VendorClosed",
    "SlumlordOutOfRange", "VendorItemAdded",   "TradeRegistered",    "TradeOpened",
    "TradeClosed",        "TradeItemAdded",    "TradeItemRemoved",   "TradeAccepted",
    "TradeDeclined",      "TradeReset",        "TradeFailed",        "TradeAcceptanceCleared",
    "TradeItemPending",   "SpareKind37",       "SpareKind38",
};
static_assert(std::size(kNames) == kNoticeKindCount);

}  // namespace

const char* notice_kind_name(const Notice& notice) {
  return kNames[notice.index()];
}

namespace notice {
void write_form(std::string& out, const Notice& notice) {
  std::visit(FormVisitor{out}, notice);
}
}  // namespace notice

}  // namespace ostrel::client_model

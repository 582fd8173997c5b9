#include <ostrel/client-model/objects/notice.hpp>

#include <gtest/gtest.h>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {
namespace {

using client_contract::Feedback;
using client_contract::FeedbackSeverity;
using primitives::ObjectId;
using primitives::to_form;

TEST(Notice, KindNumbersFollowTheFixedOrder) {
  struct Case {
    Notice notice;
    std::size_t number;
    const char* name;
  };
  const Case cases[] = {
      {notice::SelectionChanged{}, 0, "SelectionChanged"},
      {notice::ObjectMoved{}, 6, "ObjectMoved"},
      {notice::PlacementAbandoned{}, 10, "PlacementAbandoned"},
      {notice::SpareKind14{}, 14, "SpareKind14"},
      {notice::FeedbackText{}, 15, "FeedbackText"},
      {notice::UseNotice{}, 20, "UseNotice"},
      {notice::VendorClosed{}, 23, "VendorClosed"},
      {notice::TradeRegistered{}, 26, "TradeRegistered"},
      {notice::TradeFailed{}, 34, "TradeFailed"},
      {notice::TradeItemPending{}, 36, "TradeItemPending"},
      {notice::SpareKind38{}, 38, "SpareKind38"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.notice.index(), c.number) << c.name;
    EXPECT_STREQ(notice_kind_name(c.notice), c.name);
  }
  EXPECT_EQ(kNoticeKindCount, 39U);
}

TEST(Notice, FormsNameTheKindAndItsFields) {
  struct Case {
    Notice notice;
    const char* form;
  };
  const Case cases[] = {
      {notice::SelectionChanged{std::nullopt, ObjectId{0x80000001}},
       "SelectionChanged { previous: None, current: Some(ObjectId(0x80000001)) }"},
      {notice::ObjectMoved{ObjectId{1}, ObjectId{2}, ObjectId{0}, 0, ObjectId{3}, 4, ObjectId{0},
                           0},
       "ObjectMoved { id: ObjectId(0x00000001), old_container: ObjectId(0x00000002), "
       "old_wielder: ObjectId(0x00000000), old_location: 0, new_container: "
       "ObjectId(0x00000003), slot: 4, new_wielder: ObjectId(0x00000000), new_location: 0 }"},
      {notice::UseNotice{ObjectId{5}, 1}, "UseNotice { id: ObjectId(0x00000005), flag: 1 }"},
      {notice::TargetedUseNotice{pack_pair(1, 2), 0},
       "TargetedUseNotice { ids: 8589934593, flag: 0 }"},
      {notice::PlacementAbandoned{}, "PlacementAbandoned"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_form(c.notice), c.form);
  }
}

TEST(Notice, PackPairPutsTheFirstValueInTheLowHalf) {
  EXPECT_EQ(pack_pair(0x80000001, 2), 0x0000000280000001ULL);
  EXPECT_EQ(pack_pair(0, 0xFFFFFFFF), 0xFFFFFFFF00000000ULL);
}

TEST(RecordingSink, KeepsNoticesInEmitOrderAndTakeEmptiesIt) {
  RecordingSink sink;
  NoticeSink& as_sink = sink;
  as_sink.emit(notice::ObjectCreated{ObjectId{7}});
  as_sink.emit(notice::ObjectChanged{ObjectId{7}, 1});
  as_sink.emit(notice::ObjectDeleted{ObjectId{7}});
  const std::vector<Notice> taken = sink.take();
  ASSERT_EQ(taken.size(), 3U);
  EXPECT_EQ(taken[0], Notice(notice::ObjectCreated{ObjectId{7}}));
  EXPECT_EQ(taken[1], Notice(notice::ObjectChanged{ObjectId{7}, 1}));
  EXPECT_EQ(taken[2], Notice(notice::ObjectDeleted{ObjectId{7}}));
  EXPECT_TRUE(sink.notices().empty());
}

TEST(Notice, FeedbackTextCopiesItsText) {
  Notice original = notice::FeedbackText{
      "You cannot carry that.",
      Feedback{client_contract::feedback_kind::Local{}, FeedbackSeverity::Warning}, 26};
  Notice copy = original;
  std::get<notice::FeedbackText>(original).text = "changed";
  EXPECT_EQ(std::get<notice::FeedbackText>(copy).text, "You cannot carry that.");
  EXPECT_EQ(std::get<notice::FeedbackText>(copy).chat_type, 26U);
}

TEST(NullSink, AcceptsEveryKindAndKeepsNothing) {
  NullSink sink;
  for (std::size_t kind = 0; kind < kNoticeKindCount; ++kind) {
    // Build a default notice of every kind through the variant's index.
    Notice n;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((kind == I ? (n = std::variant_alternative_t<I, Notice>{}, 0) : 0), ...);
    }(std::make_index_sequence<kNoticeKindCount>{});
    ASSERT_EQ(n.index(), kind);
    sink.emit(std::move(n));
  }
  sink.emit(notice::FeedbackText{
      "text", Feedback{client_contract::feedback_kind::Ordinary{}, std::nullopt}, 0});
}

}  // namespace
}  // namespace ostrel::client_model

#include <ostrel/client-link/weenie_list.hpp>
#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ostrel::client_link {
namespace {

constexpr std::string_view kList =
    "velmir-weenie-list\t1\nworld\tTest World\nweenie\t12\tsword\t6\t1\t\t5\t\tA Sword\n";

// Starts each fetch on a real named thread and waits for it, so that the test sees its
// result at once.
struct JoinedThreads {
  std::vector<std::string> names;
  bool refuse = false;

  StartThread starter() {
    return
        [this](std::string name, std::function<void()> body) -> std::expected<void, std::string> {
          names.push_back(name);
          if (refuse) {
            return std::unexpected("no threads left");
          }
          primitives::thread::start(std::move(name), std::move(body)).join();
          return {};
        };
  }
};

struct Fixture {
  double now = 100.0;
  std::vector<std::string> asked;
  std::expected<std::string, std::string> answer = std::string(kList);
  JoinedThreads threads;

  WeenieLists lists() {
    auto fetch = std::make_shared<const TextFetch>(
        [this](std::string_view address) -> std::expected<std::string, std::string> {
          asked.emplace_back(address);
          return answer;
        });
    return WeenieLists(
        std::move(fetch), [this] { return primitives::LocalTime{now}; }, threads.starter());
  }
};

TEST(WeenieLists, AListArrivesReadyAndIsNotAskedForAgain) {
  Fixture f;
  WeenieLists lists = f.lists();
  const auto state = lists.want(std::string("http://w/weenies"));
  ASSERT_TRUE(state.ready());
  EXPECT_EQ(state.ready()->list->world, "Test World");
  ASSERT_EQ(state.ready()->list->weenies.size(), 1U);
  EXPECT_EQ(state.ready()->list->weenies[0].name, "A Sword");
  EXPECT_EQ(f.threads.names, std::vector<std::string>{"Weenie List"});
  f.now += 1000.0;
  EXPECT_TRUE(lists.want(std::string("http://w/weenies")).ready());
  EXPECT_EQ(f.asked.size(), 1U);
  // Another address is a new ask.
  EXPECT_TRUE(lists.want(std::string("http://v/weenies")).ready());
  EXPECT_EQ(f.asked, (std::vector<std::string>{"http://w/weenies", "http://v/weenies"}));
}

TEST(WeenieLists, AFailedListIsAskedForAgainTwentySecondsLater) {
  Fixture f;
  f.answer = std::unexpected("HTTP 404");
  WeenieLists lists = f.lists();
  const std::string address = "http://w/weenies";
  const auto failed = lists.want(address);
  ASSERT_TRUE(failed.failed());
  EXPECT_EQ(failed.failed()->text, WeenieLists::kNotPublished);
  f.now = 119.9;
  EXPECT_TRUE(lists.want(address).failed());
  EXPECT_EQ(f.asked.size(), 1U);
  f.answer = std::string("not a list at all");
  f.now = 120.0;
  const auto retried = lists.want(address);
  EXPECT_EQ(f.asked.size(), 2U);
  ASSERT_TRUE(retried.failed());
  EXPECT_EQ(retried.failed()->text, WeenieLists::kNotPublished);
  f.answer = std::string(kList);
  f.now = 141.0;
  EXPECT_TRUE(lists.want(address).ready());
  EXPECT_EQ(f.asked.size(), 3U);
}

TEST(WeenieLists, ThePlayerIsToldWhyThereIsNoList) {
  Fixture f;
  WeenieLists lists = f.lists();
  const auto unknown = lists.want(std::unexpected(std::string(weenie_list::kUnknownAddress)));
  ASSERT_TRUE(unknown.failed());
  EXPECT_EQ(unknown.failed()->text, weenie_list::kUnknownAddress);
  EXPECT_TRUE(f.asked.empty());
  EXPECT_FALSE(lists.wanted());
  EXPECT_TRUE(lists.state().fetching());

  f.threads.refuse = true;
  const auto no_thread = lists.want(std::string("http://w/weenies"));
  ASSERT_TRUE(no_thread.failed());
  EXPECT_EQ(no_thread.failed()->text, WeenieLists::kNoThread);

  WeenieLists without_fetch(
      nullptr, [] { return primitives::LocalTime{0.0}; }, f.threads.starter());
  const auto no_fetch = without_fetch.want(std::string("http://w/weenies"));
  ASSERT_TRUE(no_fetch.failed());
  EXPECT_EQ(no_fetch.failed()->text, WeenieLists::kNoFetch);
}

TEST(WeenieLists, AnAbandonedSlotReadsAsFetchingAndTakesNothing) {
  WeenieLists::Slot slot;
  EXPECT_THROW(slot.with([](std::optional<WeenieListState>&) { throw std::bad_alloc(); }),
               std::bad_alloc);
  EXPECT_TRUE(slot.abandoned());
  WeenieLists::put(slot, {WeenieListState::Failed{"late"}});
  EXPECT_FALSE(slot.copy());
}

}  // namespace
}  // namespace ostrel::client_link

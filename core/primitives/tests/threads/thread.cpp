#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/thread.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

namespace ostrel::primitives::thread {
namespace {

// A name longer than the 15 bytes the system keeps.
constexpr const char* kLongName = "primitives: a long worker name";

std::string system_name_of_this_thread() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// The failures the installed hook received. The hook is installed once for the whole test
// program, so every test that needs it shares this record.
struct Received {
  std::mutex mutex;
  std::vector<Failure> failures;
};

Received& received() {
  static Received r;
  return r;
}

void install_recording_hook() {
  static const bool installed = install_failure_hook([](const Failure& failure) {
    // Also on standard error, where an invariant's death test looks for the message.
    std::fprintf(stderr, "failure on %s: %s\n", failure.thread.c_str(), failure.what.c_str());
    const std::lock_guard lock(received().mutex);
    received().failures.push_back(failure);
  });
  ASSERT_TRUE(installed);
}

std::vector<Failure> take_failures() {
  const std::lock_guard lock(received().mutex);
  return std::exchange(received().failures, {});
}

TEST(Thread, SystemNameKeepsTheFirstFifteenBytes) {
  EXPECT_EQ(system_name(kLongName), std::string(kLongName).substr(0, 15));
  EXPECT_EQ(system_name(kLongName).size(), 15U);
  EXPECT_EQ(system_name("short"), "short");
  EXPECT_EQ(system_name(""), "");
}

TEST(Thread, BodyRunsOnANamedThread) {
  std::string system;
  std::string full;
  std::thread::id id;
  std::thread worker = start(kLongName, [&] {
    system = system_name_of_this_thread();
    full = current_name();
    id = std::this_thread::get_id();
  });
  worker.join();
  EXPECT_EQ(system, system_name(kLongName));
  EXPECT_EQ(full, kLongName);
  EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_EQ(current_name(), "main");
}

// Declared before the hook is installed below: a test program runs its tests in this order,
// and ctest runs each in a process of its own.
TEST(Thread, WithoutAHookAFailureIsLoggedAtErrorLevel) {
  struct Line {
    log::Level level;
    std::string target;
    std::string text;
  };
  std::mutex mutex;
  std::vector<Line> lines;
  log::install(
      [&](log::Level level, std::string_view target, std::string_view line) {
        const std::lock_guard lock(mutex);
        lines.push_back({level, std::string(target), std::string(line)});
      },
      [](log::Level, std::string_view) { return true; });
  start(kLongName, [] { throw std::runtime_error("the queue was closed twice"); }).join();
  log::install({}, {});

  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].level, log::Level::Error);
  EXPECT_EQ(lines[0].target, "ostrel::primitives::thread");
  EXPECT_EQ(
      lines[0].text,
      fmt::format("the thread \"{}\" ended on a failure: the queue was closed twice", kLongName));
}

TEST(Thread, ABodyThatThrowsEndsItsThreadAloneAndReachesTheHook) {
  install_recording_hook();
  take_failures();

  std::string system;
  start(kLongName, [&] {
    system = system_name_of_this_thread();
    throw std::runtime_error("the queue was closed twice");
  }).join();

  std::vector<Failure> failures = take_failures();
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].thread, kLongName);
  EXPECT_EQ(failures[0].what, "the queue was closed twice");
  EXPECT_EQ(system, system_name(kLongName));
  ASSERT_TRUE(failures[0].exception);
  EXPECT_THROW(std::rethrow_exception(failures[0].exception), std::runtime_error);

  // The program goes on: another thread starts and runs to its end.
  int sum = 0;
  start("primitives: after", [&] { sum = 2 + 3; }).join();
  EXPECT_EQ(sum, 5);
  EXPECT_TRUE(take_failures().empty());

  // Something that is no standard exception is caught too.
  start("primitives: odd", [] { throw 7; }).join();
  failures = take_failures();
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].thread, "primitives: odd");
  EXPECT_EQ(failures[0].what, "something that is not a standard exception");
}

TEST(Thread, TheHookIsInstalledOnce) {
  install_recording_hook();
  bool second_ran = false;
  EXPECT_FALSE(install_failure_hook([&](const Failure&) { second_ran = true; }));
  EXPECT_FALSE(install_failure_hook({}));
  take_failures();
  start("primitives: once", [] { throw std::logic_error("a step out of order"); }).join();
  EXPECT_FALSE(second_ran);
  const std::vector<Failure> failures = take_failures();
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].what, "a step out of order");
}

TEST(ThreadDeathTest, ABrokenInvariantStopsTheProgramWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(invariant_failed("the free list points at itself"),
               "the free list points at itself");
}

}  // namespace
}  // namespace ostrel::primitives::thread

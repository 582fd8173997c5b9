#pragma once

// A table of typed commands for the command tests: the words after the command, the one
// request it should send (or none) and the result it should give, each run on a world of its
// own.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {
namespace {

using Words = std::vector<std::string>;

template <class Result>
using CommandHandler = Result (*)(World&, RequestSink&, std::span<const std::string>);

template <class Result>
struct CommandCase {
  Words words;
  std::optional<Request> request;
  Result expected;
};

// Runs every case through the handler on a world from make_world.
template <class Result, class MakeWorld>
void check_commands(CommandHandler<Result> handler, const std::vector<CommandCase<Result>>& cases,
                    MakeWorld make_world) {
  for (const auto& c : cases) {
    World world = make_world();
    RecordingRequests requests;
    const Result result = handler(world, requests, c.words);
    const std::string words = ::testing::PrintToString(c.words);
    EXPECT_EQ(result, c.expected) << words << ": " << primitives::to_form(result);
    if (c.request) {
      ASSERT_EQ(requests.size(), 1u) << words;
      EXPECT_EQ(requests.requests()[0], *c.request)
          << words << ": " << primitives::to_form(requests.requests()[0]);
    } else {
      EXPECT_TRUE(requests.empty()) << words;
    }
  }
}

template <class Result>
void check_commands(CommandHandler<Result> handler, const std::vector<CommandCase<Result>>& cases) {
  check_commands(handler, cases, [] { return World{}; });
}

}  // namespace
}  // namespace ostrel::client_model

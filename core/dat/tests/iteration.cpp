#include <ostrel/dat/iteration.hpp>

#include <gtest/gtest.h>

#include "print.hpp"

#include "dat_builder.hpp"

namespace {

using namespace ostrel::dat;
using dattest::iteration_record;

TEST(Iteration, EncodesRunsOfThreeOrMore) {
  const std::vector<std::int32_t> numbers{1, 2, 3, 4, 5, 9};
  const auto bytes = iteration::encode(numbers);
  EXPECT_EQ(bytes, iteration_record(6, {0xFFFFFFFB, 1, 9}));
  EXPECT_EQ(iteration::decode(bytes).value(), numbers);

  const std::vector<std::int32_t> pair{7, 8};
  EXPECT_EQ(iteration::encode(pair), iteration_record(2, {7, 8}));
  EXPECT_EQ(iteration::decode(iteration::encode(pair)).value(), pair);
}

TEST(Iteration, NumbersBeyondThirtyOneBitsRoundTrip) {
  // A single word carries 31 bits; larger numbers go as runs of one.
  const std::vector<std::int32_t> numbers{0x40000000, -0x40000001, INT32_MAX,
                                          INT32_MIN,  -5,          0x3FFFFFFF};
  const auto bytes = iteration::encode(numbers);
  EXPECT_EQ(iteration::decode(bytes).value(), numbers);
  EXPECT_EQ(iteration::decode(iteration_record(1, {0x40000000})).value(),
            (std::vector<std::int32_t>{-1073741824}));
}

TEST(Iteration, DecodeRefusals) {
  struct Case {
    dattest::Bytes bytes;
    DatError error;
  };
  const std::vector<Case> cases{
      {{1, 2, 3}, DatError::overrun(1)},
      {iteration_record(0, {5}), DatError::trailing(4)},
      {iteration_record(0x100001, {}), DatError::overrun(1048577)},
      {iteration_record(2, {1}), DatError::overrun(4)},
      {iteration_record(3, {0xFFFFFFFD}), DatError::overrun(4)},
      {iteration_record(2, {0xFFFFFFFD, 1}), DatError::overrun(3)},
      {iteration_record(1, {1, 2}), DatError::trailing(4)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iteration::decode(c.bytes).error(), c.error) << c.error.message();
  }
  EXPECT_TRUE(iteration::decode(iteration_record(0, {})).value().empty());
  EXPECT_TRUE(iteration::decode(iteration_record(-3, {})).value().empty());
}

TEST(Iteration, SummarizeCountsWithoutTheLimit) {
  EXPECT_EQ(iteration::summarize(iteration_record(6, {0xFFFFFFFB, 1, 9})).value(),
            (iteration::Summary{6, 9}));
  // A run passing the count is accepted here.
  EXPECT_EQ(iteration::summarize(iteration_record(2, {0xFFFFFFFD, 100})).value(),
            (iteration::Summary{3, 102}));
  // Latest never goes below 0.
  EXPECT_EQ(iteration::summarize(iteration_record(1, {0x7FFFFFFF})).value(),
            (iteration::Summary{1, 0}));
  EXPECT_EQ(iteration::summarize(iteration_record(0, {})).value(), (iteration::Summary{0, 0}));
  EXPECT_EQ(iteration::summarize(iteration_record(1, {1, 2})).error(), DatError::trailing(4));
  EXPECT_EQ(iteration::summarize(iteration_record(0x200000, {})).error(), DatError::overrun(4));
}

}  // namespace

#include <ostrel/dat/iteration.hpp>
#include <ostrel/primitives/le.hpp>

#include <algorithm>

namespace ostrel::dat::iteration {

namespace {

// A single word carries a 31-bit signed number: bit 30 is copied into bit 31.
std::int32_t single_value(std::uint32_t word) {
  return static_cast<std::int32_t>((word & 0x7FFFFFFF) | ((word & 0x40000000) << 1));
}

bool fits_single(std::int32_t value) {
  return value >= -(1 << 30) && value < (1 << 30);
}

void push_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// Walks the items of a record, calling `single(value)` and `run(first, length)`. With
// `strict`, a run passing the count is an Overrun and the count is limited.
template <class Single, class Run>
DatResult<std::uint64_t> walk(std::span<const std::uint8_t> bytes, bool strict, Single single,
                              Run run) {
  if (bytes.size() < 4) {
    return std::unexpected(DatError::overrun(4 - bytes.size()));
  }
  const auto count = static_cast<std::int32_t>(primitives::le::u32(bytes, 0));
  if (count <= 0) {
    if (bytes.size() != 4) {
      return std::unexpected(DatError::trailing(bytes.size() - 4));
    }
    return 0;
  }
  if (strict && count > kMaxCount) {
    return std::unexpected(DatError::overrun(static_cast<std::uint64_t>(count)));
  }
  const auto wanted = static_cast<std::uint64_t>(count);
  std::uint64_t produced = 0;
  std::size_t at = 4;
  while (produced < wanted) {
    if (bytes.size() - at < 4) {
      return std::unexpected(DatError::overrun(at + 4 - bytes.size()));
    }
    const std::uint32_t word = primitives::le::u32(bytes, at);
    at += 4;
    if ((word & 0x80000000) == 0) {
      single(single_value(word));
      ++produced;
      continue;
    }
    if (bytes.size() - at < 4) {
      return std::unexpected(DatError::overrun(at + 4 - bytes.size()));
    }
    const std::uint32_t first = primitives::le::u32(bytes, at);
    at += 4;
    // -w with w read as signed; 0x80000000 negates to 2^31.
    const std::uint64_t length = 0x100000000ULL - word;
    if (strict && produced + length > wanted) {
      return std::unexpected(DatError::overrun(produced + length));
    }
    run(static_cast<std::int32_t>(first), length);
    produced += length;
  }
  if (at != bytes.size()) {
    return std::unexpected(DatError::trailing(bytes.size() - at));
  }
  return produced;
}

}  // namespace

DatResult<std::vector<std::int32_t>> decode(std::span<const std::uint8_t> bytes) {
  std::vector<std::int32_t> numbers;
  auto walked = walk(
      bytes, true, [&](std::int32_t value) { numbers.push_back(value); },
      [&](std::int32_t first, std::uint64_t length) {
        for (std::uint64_t i = 0; i < length; ++i) {
          numbers.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(first) +
                                                      static_cast<std::uint32_t>(i)));
        }
      });
  if (!walked) {
    return std::unexpected(walked.error());
  }
  return numbers;
}

std::vector<std::uint8_t> encode(std::span<const std::int32_t> numbers) {
  std::vector<std::uint8_t> out;
  push_u32(out, static_cast<std::uint32_t>(numbers.size()));
  std::size_t i = 0;
  while (i < numbers.size()) {
    std::size_t end = i + 1;
    while (end < numbers.size() && numbers[end - 1] != INT32_MAX &&
           numbers[end] == numbers[end - 1] + 1) {
      ++end;
    }
    const std::size_t length = end - i;
    if (length >= 3) {
      push_u32(out, static_cast<std::uint32_t>(-static_cast<std::int64_t>(length)));
      push_u32(out, static_cast<std::uint32_t>(numbers[i]));
      i = end;
    } else if (fits_single(numbers[i])) {
      push_u32(out, static_cast<std::uint32_t>(numbers[i]) & 0x7FFFFFFF);
      ++i;
    } else {
      push_u32(out, 0xFFFFFFFF);
      push_u32(out, static_cast<std::uint32_t>(numbers[i]));
      ++i;
    }
  }
  return out;
}

DatResult<Summary> summarize(std::span<const std::uint8_t> bytes) {
  std::int32_t latest = 0;
  auto walked = walk(
      bytes, false, [&](std::int32_t value) { latest = std::max(latest, value); },
      [&](std::int32_t first, std::uint64_t length) {
        const auto last = static_cast<std::int32_t>(static_cast<std::uint32_t>(first) +
                                                    static_cast<std::uint32_t>(length - 1));
        latest = std::max(latest, last);
      });
  if (!walked) {
    return std::unexpected(walked.error());
  }
  return Summary{static_cast<std::uint32_t>(std::min<std::uint64_t>(*walked, UINT32_MAX)), latest};
}

}  // namespace ostrel::dat::iteration

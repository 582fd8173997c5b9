#pragma once

// Text built in a fixed buffer, for the records a signal handler writes: nothing here
// allocates or calls anything that is not async-signal-safe. What does not fit is cut.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ostrel::desktop::detail {

template <std::size_t N>
class FixedText {
 public:
  void add(std::string_view part) {
    const std::size_t room = N - size_;
    const std::size_t take = part.size() < room ? part.size() : room;
    std::memcpy(bytes_ + size_, part.data(), take);
    size_ += take;
  }
  // In decimal, with leading zeros up to `min_digits`.
  void add_decimal(std::uint64_t value, int min_digits = 1) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || count < min_digits);
    while (count > 0) {
      add(std::string_view(&digits[--count], 1));
    }
  }
  // "0x" and lower-case digits, with leading zeros up to `min_digits`.
  void add_hex(std::uint64_t value, int min_digits = 1) {
    constexpr char kDigits[] = "0123456789abcdef";
    char digits[16];
    int count = 0;
    do {
      digits[count++] = kDigits[value & 0xF];
      value >>= 4;
    } while (value != 0 || count < min_digits);
    add("0x");
    while (count > 0) {
      add(std::string_view(&digits[--count], 1));
    }
  }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char bytes_[N];
  std::size_t size_ = 0;
};

}  // namespace ostrel::desktop::detail

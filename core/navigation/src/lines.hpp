#pragma once

// The lines of a store text: split at LF, with a CR before the LF dropped. Every line is
// counted, so errors name the line of the file.

#include <cstddef>
#include <string_view>

namespace ostrel::navigation::detail {

class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text), done_(text.empty()) {}

  // The next line, or false at the end; number() is then its 1-based line number.
  bool next(std::string_view& line) {
    if (done_) {
      return false;
    }
    const auto end = rest_.find('\n');
    if (end == std::string_view::npos) {
      line = rest_;
      rest_ = {};
      done_ = true;
    } else {
      line = rest_.substr(0, end);
      rest_.remove_prefix(end + 1);
      if (rest_.empty()) {
        done_ = true;
      }
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
    }
    ++number_;
    return true;
  }

  std::size_t number() const { return number_; }

 private:
  std::string_view rest_;
  bool done_ = false;
  std::size_t number_ = 0;
};

}  // namespace ostrel::navigation::detail

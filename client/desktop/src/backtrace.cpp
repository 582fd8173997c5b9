#include "backtrace.hpp"

#include <cxxabi.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <backtrace.h>
#include <unistd.h>

namespace ostrel::desktop::detail {
namespace {

std::atomic<backtrace_state*> state{nullptr};

void ignore_error(void*, const char*, int) {}

// A frame line: "  <n>: 0x<pc> <function> at <file>:<line>", built in a fixed buffer so that
// the signal path needs no allocation.
class FrameLine {
 public:
  void text(std::string_view part) {
    const std::size_t room = sizeof(bytes_) - size_;
    const std::size_t take = part.size() < room ? part.size() : room;
    std::memcpy(bytes_ + size_, part.data(), take);
    size_ += take;
  }
  void decimal(std::uint64_t value) {
    char digits[20];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) {
      text(std::string_view(&digits[--count], 1));
    }
  }
  void hex(std::uint64_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    text("0x");
    for (int shift = 60; shift >= 0; shift -= 4) {
      text(std::string_view(&kDigits[(value >> shift) & 0xF], 1));
    }
  }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char bytes_[1024];
  std::size_t size_ = 0;
};

struct Frames {
  int fd = -1;                 // the signal path writes here
  std::string* out = nullptr;  // the ordinary path appends here
  std::uint64_t index = 0;
};

void name_from_symbols(void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) {
  *static_cast<const char**>(data) = symbol;
}

int on_frame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  auto& frames = *static_cast<Frames*>(data);
  backtrace_state* current = state.load();
  if (function == nullptr && current != nullptr) {
    backtrace_syminfo(current, pc, name_from_symbols, ignore_error, &function);
  }
  FrameLine text;
  text.text("  ");
  text.decimal(frames.index++);
  text.text(": ");
  text.hex(pc);
  text.text(" ");
  if (frames.out != nullptr) {
    int status = -1;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        function != nullptr ? abi::__cxa_demangle(function, nullptr, nullptr, &status) : nullptr,
        &std::free);
    frames.out->append(text.view());
    frames.out->append(status == 0 && demangled ? demangled.get()
                                                : (function != nullptr ? function : "?"));
    if (file != nullptr) {
      frames.out->append(" at ");
      frames.out->append(file);
      frames.out->append(":");
      frames.out->append(std::to_string(line));
    }
    frames.out->push_back('\n');
    return 0;
  }
  text.text(function != nullptr ? function : "?");
  if (file != nullptr) {
    text.text(" at ");
    text.text(file);
    text.text(":");
    text.decimal(static_cast<std::uint64_t>(line < 0 ? 0 : line));
  }
  text.text("\n");
  const std::string_view bytes = text.view();
  (void)!::write(frames.fd, bytes.data(), bytes.size());
  return 0;
}

void on_error(void* data, const char* message, int) {
  auto& frames = *static_cast<Frames*>(data);
  if (frames.out != nullptr) {
    frames.out->append("  (backtrace: ");
    frames.out->append(message);
    frames.out->append(")\n");
    return;
  }
  FrameLine text;
  text.text("  (backtrace: ");
  text.text(message);
  text.text(")\n");
  (void)!::write(frames.fd, text.view().data(), text.view().size());
}

}  // namespace

void prepare_backtraces() {
  if (state.load() == nullptr) {
    state.store(backtrace_create_state(nullptr, 1, ignore_error, nullptr));
  }
}

std::string backtrace_text() {
  prepare_backtraces();
  std::string out;
  Frames frames;
  frames.out = &out;
  if (backtrace_state* current = state.load()) {
    backtrace_full(current, 0, on_frame, on_error, &frames);
  }
  return out;
}

void write_backtrace(int fd) {
  Frames frames;
  frames.fd = fd;
  if (backtrace_state* current = state.load()) {
    backtrace_full(current, 0, on_frame, on_error, &frames);
  }
}

}  // namespace ostrel::desktop::detail

#include "backtrace.hpp"
#include "fixed_text.hpp"
#include "write_all.hpp"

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
using FrameLine = FixedText<1024>;

struct Frames {
  int fd = -1;                 // the signal path writes here
  std::string* out = nullptr;  // the ordinary path appends here
  std::uint64_t index = 0;
};

void name_from_symbols(void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) {
  *static_cast<const char**>(data) = symbol;
}

// The signal path writes each frame as it comes; the ordinary path collects them, with the
// names demangled (which allocates).
void emit(Frames& frames, std::string_view text) {
  if (frames.out != nullptr) {
    frames.out->append(text);
  } else {
    write_all(frames.fd, text);
  }
}

int on_frame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  auto& frames = *static_cast<Frames*>(data);
  backtrace_state* current = state.load();
  if (function == nullptr && current != nullptr) {
    backtrace_syminfo(current, pc, name_from_symbols, ignore_error, &function);
  }
  std::unique_ptr<char, decltype(&std::free)> demangled(nullptr, &std::free);
  if (frames.out != nullptr && function != nullptr) {
    int status = -1;
    demangled.reset(abi::__cxa_demangle(function, nullptr, nullptr, &status));
  }
  FrameLine text;
  text.add("  ");
  text.add_decimal(frames.index++);
  text.add(": ");
  text.add_hex(pc, 16);
  text.add(" ");
  text.add(demangled ? demangled.get() : (function != nullptr ? function : "?"));
  if (file != nullptr) {
    text.add(" at ");
    text.add(file);
    text.add(":");
    text.add_decimal(static_cast<std::uint64_t>(line < 0 ? 0 : line));
  }
  text.add("\n");
  emit(frames, text.view());
  return 0;
}

void on_error(void* data, const char* message, int) {
  FrameLine text;
  text.add("  (backtrace: ");
  text.add(message);
  text.add(")\n");
  emit(*static_cast<Frames*>(data), text.view());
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

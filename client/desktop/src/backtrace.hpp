#pragma once

// Backtraces of the calling thread, through GCC's libbacktrace: symbolized from the
// program's own debug information where it has some, else from its symbol table.

#include <string>

namespace ostrel::desktop::detail {

// Reads nothing yet, but makes the state the other two need; call before any failure can
// happen (it allocates). Safe to call more than once.
void prepare_backtraces();

// The backtrace as text, one frame a line, names demangled. Not for a signal handler.
std::string backtrace_text();

// Writes the backtrace to `fd` with async-signal-safe calls only (names left mangled).
void write_backtrace(int fd);

}  // namespace ostrel::desktop::detail

#pragma once

// The one way the program starts a worker thread, and the one way a broken internal invariant
// stops it. Every worker thread is named (the system keeps the first 15 bytes of the name, the
// log the whole name), runs its body, and if anything escapes the body the thread hands it to
// the failure hook and ends alone: the rest of the program goes on. An invariant failure
// reports through the same hook and then stops the program.
//
// The hook is installed once (the crash log installs its own); until then a failure is logged
// at error level under "ostrel::primitives::thread".

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace ostrel::primitives::thread {

// What ended a thread's body, or what broke an invariant.
struct Failure {
  std::string thread;            // the full name of the thread it happened on
  std::string what;              // a plain message: the exception's own text, or the invariant's
  std::exception_ptr exception;  // what escaped the body; null for an invariant failure
};

using FailureHook = std::function<void(const Failure&)>;

// Installs the hook; false (and the hook already installed stays) when one is installed, or
// when the hook is empty. The hook may run on any thread and more than once at a time.
bool install_failure_hook(FailureHook hook);

// The name as the system keeps it: its first 15 bytes (Linux's limit).
std::string system_name(std::string_view name);

// The full name of the calling thread: the one it was started with, "main" for a thread the
// helper did not start.
const std::string& current_name();

// Starts a thread named `name` that runs `body`. Throws std::system_error when the system has
// no thread to give, as std::thread does; the caller decides whether to do the work itself.
std::thread start(std::string name, std::function<void()> body);

// A broken internal invariant: reports `message` through the failure hook (or the log) and
// stops the program. Never for bad outside input, which is an error value.
[[noreturn]] void invariant_failed(std::string_view message);

}  // namespace ostrel::primitives::thread

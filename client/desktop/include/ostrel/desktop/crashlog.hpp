#pragma once

// The crash log: a small text file per process, "crash-logs/ostrel-<pid>.log" in the settings
// folder, that says how the process started and how it ended. It is written with plain file
// appends, apart from the log output, so that it works before logging exists and while the
// process is failing. A run that ends normally removes it; a run that fails, or in which any
// thread failed, leaves it behind. Each start keeps only the 20 newest crash logs.
//
// A record is a header line "[KIND] unix=<seconds with three decimals> pid=<pid>", then its
// body and a line feed. START holds the log's path and the arguments (a credential's value
// shown as "***"); PANIC a failure with the failing thread's backtrace; EXIT the exit code and
// a text.
//
// The failures recorded: an exception that escapes a worker's body (that thread ends, the run
// goes on), a broken invariant and an exception that nothing catches (the program then
// stops), and the fatal signals SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, whose record is
// written on an alternate stack with async-signal-safe calls only.
//
// Without a settings folder there is no crash log and every operation writes nothing; the
// failure hooks still set PANICKED.

#include <ostrel/desktop/folders.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::desktop::crashlog {

inline constexpr std::string_view kProgram = "ostrel";
inline constexpr std::size_t kKept = 20;
inline constexpr std::string_view kCrashTestMessage =
    "--crash-test -- a deliberate panic, to prove the hook writes a backtrace";

// Set by the failure hooks; never cleared.
extern std::atomic<bool> PANICKED;

// The program's first step after the version answer: writes START, prunes the folder,
// installs the failure hooks, and with "--crash-test" among the arguments fails at once.
// `argv` is every argument, the program path first. When this process's file is already there
// (process ids repeat), it is first renamed "ostrel-<pid>-<its modification time>.log".
void install(std::span<const std::string> argv);

// Appends one record.
void append(std::string_view kind, std::string_view body);

// This process's crash log; none without a settings folder.
std::optional<std::filesystem::path> path();

// Seconds since the Unix epoch; 0 before it.
double stamp();

// The program's last step: an EXIT record "code=<code> <text>" when the code is not 0 or a
// failure was recorded (the file stays), else the file is removed.
void finished(std::int32_t code, std::string_view text);

// The arguments as START shows them: a list of quoted texts, every value that follows a
// credential switch (account, vgpassword, zoneticket, glsticketdirect, in any spelling the
// command line takes) shown as "***".
std::string shown_arguments(std::span<const std::string> argv);

}  // namespace ostrel::desktop::crashlog

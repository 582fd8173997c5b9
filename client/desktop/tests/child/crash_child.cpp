// A small program linked with the desktop component, which the crash-log tests start in a
// child process: it installs the crash log with its own arguments, then ends the way its
// first argument names. The ways to fail each sit in a function of their own, whose name the
// crash log's backtrace must show.

#include <ostrel/desktop/crashlog.hpp>
#include <ostrel/primitives/thread.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crashlog = ostrel::desktop::crashlog;

[[gnu::noinline]] void crash_child_write_to_a_page_nobody_may_touch() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

[[gnu::noinline]] void crash_child_run_an_illegal_instruction() {
  __builtin_trap();
}

[[gnu::noinline]] void crash_child_raise(int number) {
  std::raise(number);
}

[[gnu::noinline]] void crash_child_abort() {
  std::abort();
}

[[gnu::noinline]] void crash_child_throw_past_main() {
  throw std::runtime_error("nobody catches this");
}

[[gnu::noinline]] void crash_child_break_an_invariant() {
  ostrel::primitives::thread::invariant_failed("the child's invariant broke");
}

// A crash log of this process id left by an earlier run, from 2001.
void leave_an_earlier_file() {
  const auto file = crashlog::path();
  if (!file) {
    std::exit(3);
  }
  std::filesystem::create_directories(file->parent_path());
  std::ofstream(*file) << "[START] unix=1.000 pid=" << ::getpid() << "\nan earlier run\n";
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  if (::utimensat(AT_FDCWD, file->c_str(), times, 0) != 0) {
    std::exit(3);
  }
}

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const std::string_view way = argc > 1 ? std::string_view(argv[1]) : "clean";
  if (way == "earlier") {
    leave_an_earlier_file();
  }
  crashlog::install(args);
  if (way == "worker") {
    ostrel::primitives::thread::start("worker", [] {
      throw std::runtime_error("the worker gave up");
    }).join();
  } else if (way == "segv") {
    crash_child_write_to_a_page_nobody_may_touch();
  } else if (way == "ill") {
    crash_child_run_an_illegal_instruction();
  } else if (way == "bus") {
    crash_child_raise(SIGBUS);
  } else if (way == "fpe") {
    crash_child_raise(SIGFPE);
  } else if (way == "abort") {
    crash_child_abort();
  } else if (way == "uncaught") {
    crash_child_throw_past_main();
  } else if (way == "invariant") {
    crash_child_break_an_invariant();
  } else if (way == "keep") {
    crashlog::finished(1, "Game Error: kept for the test");
    return 1;
  }
  crashlog::finished(0, "ran to the end of main");
  return 0;
}

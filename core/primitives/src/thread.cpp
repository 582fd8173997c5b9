#include <ostrel/primitives/thread.hpp>

#include <ostrel/primitives/log.hpp>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include <pthread.h>

namespace ostrel::primitives::thread {
namespace {

constexpr log::Target kTarget{"ostrel::primitives::thread"};
constexpr std::size_t kSystemNameBytes = 15;

// Written once under the mutex, read without it afterwards: `installed` is set only after the
// hook is in place.
struct HookSlot {
  std::mutex mutex;
  std::shared_ptr<const FailureHook> hook;
};

HookSlot& hook_slot() {
  static HookSlot slot;
  return slot;
}

std::shared_ptr<const FailureHook> installed_hook() {
  HookSlot& slot = hook_slot();
  const std::lock_guard lock(slot.mutex);
  return slot.hook;
}

void report(const Failure& failure) {
  if (const auto hook = installed_hook()) {
    (*hook)(failure);
    return;
  }
  if (failure.exception) {
    log::error(kTarget, "the thread \"{}\" ended on a failure: {}", failure.thread, failure.what);
  } else {
    log::error(kTarget, "a broken invariant on the thread \"{}\": {}", failure.thread,
               failure.what);
  }
}

std::string& name_slot() {
  thread_local std::string name = "main";
  return name;
}

std::string describe(const std::exception_ptr& exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "something that is not a standard exception";
  }
}

}  // namespace

bool install_failure_hook(FailureHook hook) {
  if (!hook) {
    return false;
  }
  HookSlot& slot = hook_slot();
  const std::lock_guard lock(slot.mutex);
  if (slot.hook) {
    return false;
  }
  slot.hook = std::make_shared<const FailureHook>(std::move(hook));
  return true;
}

std::string system_name(std::string_view name) {
  return std::string(name.substr(0, kSystemNameBytes));
}

const std::string& current_name() {
  return name_slot();
}

std::thread start(std::string name, std::function<void()> body) {
  return std::thread([name = std::move(name), body = std::move(body)]() mutable {
    name_slot() = name;
    // A name the system does not take leaves the thread unnamed there; the log keeps it.
#if defined(__APPLE__)
    (void)pthread_setname_np(system_name(name).c_str());
#else
    (void)pthread_setname_np(pthread_self(), system_name(name).c_str());
#endif
    try {
      body();
    } catch (...) {
      const std::exception_ptr exception = std::current_exception();
      report(Failure{name, describe(exception), exception});
    }
  });
}

void invariant_failed(std::string_view message) {
  report(Failure{current_name(), std::string(message), nullptr});
  std::abort();
}

}  // namespace ostrel::primitives::thread

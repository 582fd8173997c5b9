#include <fmt/format.h>

#include <ostrel/app/version.hpp>

namespace ostrel::app {

std::string_view build_commit() {
  return OSTREL_COMMIT;
}

std::string version_text() {
  return fmt::format("ostrel {}\ncommit: {}\ntarget: {}\n", OSTREL_VERSION, OSTREL_COMMIT,
                     OSTREL_TARGET);
}

}  // namespace ostrel::app

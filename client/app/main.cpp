#include <ostrel/app/run.hpp>
#include <ostrel/app/version.hpp>
#include <ostrel/desktop/crashlog.hpp>
#include <ostrel/desktop/start.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr ostrel::primitives::log::Target kEntry{"ostrel::app::entry"};

// What ends every failed run: the error after "Game Error", and the crash log's EXIT.
int fail(std::string_view error) {
  const std::string text = "Game Error: " + std::string(error);
  std::fprintf(stderr, "%s\n", text.c_str());
  ostrel::desktop::crashlog::finished(1, text);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> argv_all(argv, argv + argc);
  const std::vector<std::string> args(argv_all.begin() + (argc > 0 ? 1 : 0), argv_all.end());
  // Only a lone "--version" is a version request; among other arguments it is not.
  if (args.size() == 1 && args[0] == "--version") {
    const std::string text = ostrel::app::version_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  ostrel::desktop::crashlog::install(argv_all);
  auto started = ostrel::desktop::start(args);
  if (!started) {
    return fail(started.error());
  }
  auto ran = ostrel::app::run(std::move(started->config));
  if (!ran) {
    ostrel::primitives::log::error(kEntry, "the client did not start: {}",
                                   ostrel::primitives::to_form(ran.error()));
    started->guard.stop();
    return fail(ran.error().display());
  }
  started->guard.stop();
  ostrel::desktop::crashlog::finished(0, "");
  return 0;
}

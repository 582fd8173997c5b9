#include <cstdio>
#include <ostrel/app/version.hpp>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // Only a lone "--version" is a version request; among other arguments it is not.
  if (args.size() == 1 && args[0] == "--version") {
    const std::string text = ostrel::app::version_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::fputs("Game Error: this build can only print its version (ostrel --version)\n", stderr);
  return 1;
}

#include <ostrel/client-link/fetch_thread.hpp>
#include <ostrel/primitives/thread.hpp>

#include <system_error>
#include <thread>

namespace ostrel::client_link {

StartThread detached_threads() {
  return [](std::string name, std::function<void()> body) -> std::expected<void, std::string> {
    try {
      primitives::thread::start(std::move(name), std::move(body)).detach();
    } catch (const std::system_error& error) {
      return std::unexpected(std::string(error.what()));
    }
    return {};
  };
}

}  // namespace ostrel::client_link

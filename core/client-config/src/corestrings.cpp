#include <fmt/format.h>

#include <ostrel/client-config/corestrings.hpp>

#include <array>
#include <utility>

namespace ostrel::client_config::corestrings {

namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 14> kTexts{{
    {1, "OK"},
    {2, "Cancel"},
    {3, "Ignore"},
    {11, "Game Error"},
    {12, "Game Warning"},
    {13, "Game Information"},
    {127,
     "The game encountered a fatal Windows API issue while attempting to start. Try rebooting "
     "your machine and starting the game again."},
    {201,
     "Can't open the data files. Check that they exist and that you have permission to write "
     "to them. The program will now exit."},
    {202, "Can't find the local data file '%1'."},
    {203, "Could not allocate needed memory. The game will now end."},
    {204,
     "There is a client already running on this machine. It is not possible to run two "
     "clients on the same machine. Please use the already running client."},
    {205, "You can only run the game from the launcher program."},
    {206, "The data file '%1' appears to be corrupted!"},
    {207, "Failed to save data. Out of disk space? The game will now end."},
}};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(from, start);
    if (at == std::string::npos) {
      out.append(text, start);
      break;
    }
    out.append(text, start, at - start);
    out += to;
    start = at + from.size();
  }
  text = std::move(out);
}

}  // namespace

std::string display_string(std::uint32_t id, std::span<const std::string_view> arguments) {
  std::string text;
  bool found = false;
  for (const auto& [key, value] : kTexts) {
    if (key == id) {
      text = value;
      found = true;
      break;
    }
  }
  if (!found) {
    text = fmt::format("<corestrings.dll not found. Tried to print stringID {}>", id);
  }
  constexpr std::array<std::string_view, 3> kMarks{"%1", "%2", "%3"};
  for (std::size_t i = 0; i < kMarks.size() && i < arguments.size(); ++i) {
    replace_all(text, kMarks[i], arguments[i]);
  }
  return text;
}

}  // namespace ostrel::client_config::corestrings

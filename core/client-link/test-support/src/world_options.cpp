#include <ostrel/client-link/testing/world_options.hpp>

#include <charconv>
#include <limits>

#include <fmt/format.h>

namespace ostrel::client_link::testing {

namespace {

// A whole decimal number in [low, high], nothing before or after it.
std::optional<std::uint64_t> number_in(std::string_view text, std::uint64_t low,
                                       std::uint64_t high) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

std::expected<WorldOptions, std::string> parse_world_options(
    std::span<const std::string_view> args) {
  WorldOptions out;
  bool password_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const auto value = [&]() -> std::expected<std::string_view, std::string> {
      if (i + 1 >= args.size()) {
        return std::unexpected(fmt::format("{} needs a value", arg));
      }
      return args[++i];
    };
    if (arg == "--then") {
      if (i + 1 >= args.size()) {
        return std::unexpected("--then needs the program to start");
      }
      out.then.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--bulk") {
      out.script.bulk = true;
    } else if (arg == "--no-characters") {
      out.script.no_characters = true;
    } else if (arg == "--no-serve") {
      out.no_serve = true;
    } else if (arg == "--password") {
      auto text = value();
      if (!text) {
        return std::unexpected(text.error());
      }
      out.script.password = std::string(*text);
      password_given = true;
    } else if (arg == "--port") {
      auto text = value();
      if (!text) {
        return std::unexpected(text.error());
      }
      const auto port = number_in(*text, 0, std::numeric_limits<std::uint16_t>::max() - 1);
      if (!port) {
        return std::unexpected(
            fmt::format("--port takes a port from 0 to 65534, not \"{}\"", *text));
      }
      out.port = static_cast<std::uint16_t>(*port);
    } else if (arg == "--net-error") {
      auto text = value();
      if (!text) {
        return std::unexpected(text.error());
      }
      const auto code = number_in(*text, 1, transport::kNetErrorCodeCount - 1);
      if (!code) {
        return std::unexpected(
            fmt::format("--net-error takes a network error code from 1 to {}, not \"{}\"",
                        transport::kNetErrorCodeCount - 1, *text));
      }
      out.script.net_error = static_cast<transport::NetErrorCode>(*code);
    } else if (arg == "--char-error") {
      auto text = value();
      if (!text) {
        return std::unexpected(text.error());
      }
      const auto code = number_in(*text, 1, std::numeric_limits<std::uint32_t>::max());
      if (!code) {
        return std::unexpected(
            fmt::format("--char-error takes a character error code above 0, not \"{}\"", *text));
      }
      out.script.char_error = static_cast<std::uint32_t>(*code);
    } else if (arg == "--write-data") {
      auto text = value();
      if (!text) {
        return std::unexpected(text.error());
      }
      if (text->empty()) {
        return std::unexpected("--write-data needs a folder, not an empty text");
      }
      out.write_data = std::filesystem::path(*text);
    } else {
      return std::unexpected(fmt::format("\"{}\" is no option of the test world", arg));
    }
  }
  if (out.help) {
    return out;
  }
  if (out.no_serve) {
    if (!out.write_data) {
      return std::unexpected("--no-serve needs --write-data: there is nothing else to do");
    }
    if (!out.then.empty()) {
      return std::unexpected("--no-serve and --then cannot be combined: --then needs the world");
    }
    return out;
  }
  if (!password_given) {
    return std::unexpected("--password is needed: the world checks the password it is sent");
  }
  if (out.script.net_error && (out.script.char_error || out.script.no_characters)) {
    return std::unexpected(
        "--net-error ends the sign-in before the characters; it cannot be combined with "
        "--char-error or --no-characters");
  }
  if (out.script.char_error && out.script.no_characters) {
    return std::unexpected(
        "--char-error answers an entry, which an account without characters never makes");
  }
  return out;
}

std::string world_usage() {
  return "usage: ostrel-test-world --password TEXT [options] [--then PROGRAM ARGS...]\n"
         "  --password TEXT   the password the account \"tester\" signs in with\n"
         "  --port N          the world's port on 127.0.0.1 (0, the default, picks one)\n"
         "  --bulk            offer the patch as a bulk stream over TCP\n"
         "  --net-error N     end the session with network error N once connected\n"
         "                    (12: second logon)\n"
         "  --char-error N    answer the entry with character error N\n"
         "  --no-characters   an account without characters\n"
         "  --write-data DIR  write an end-of-retail data-file set into DIR first\n"
         "  --no-serve        with --write-data: write the set and exit\n"
         "  --then PROGRAM .. start PROGRAM once bound ({port} and {dat} replaced), serve\n"
         "                    while it runs and exit with its status\n";
}

std::vector<std::string> substitute(const std::vector<std::string>& args, std::uint16_t port,
                                    const std::optional<std::filesystem::path>& dat) {
  std::vector<std::string> out;
  const std::string port_text = std::to_string(port);
  for (std::string arg : args) {
    replace_all(arg, "{port}", port_text);
    if (dat) {
      replace_all(arg, "{dat}", dat->string());
    }
    out.push_back(std::move(arg));
  }
  return out;
}

}  // namespace ostrel::client_link::testing

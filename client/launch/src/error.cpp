#include <ostrel/launch/error.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <utility>

namespace ostrel::launch {
namespace {

struct KindText {
  std::string_view name;
  std::string_view sentence;
};

constexpr std::array<KindText, 19> kKinds{{
    {"NoEorFolder", "Choose the End of Retail folder in Data Files."},
    {"NeedsClassic", "This world needs the February 2005 files. Choose that folder in Data Files."},
    {"NeedsOriginal",
     "This world needs the 1999 Retail CD files. Choose that folder in Data Files."},
    {"NotAFolder", ""},
    {"FileUnusable", ""},
    {"FilesMissing", ""},
    {"UnknownDats", ""},
    {"BadDocument", ""},
    {"NoHost", "Enter the world's host name or address."},
    {"BadHost", "The host cannot contain spaces, a colon or a slash."},
    {"BadPort", "The port must be a number from 1 to 65535."},
    {"NoAddress", "This world has no address."},
    {"NoDataFiles", "Choose the data files first."},
    {"NoAccount", "Enter an account name."},
    {"NotALink", "That is not a link to a world."},
    {"LinkBadWorld", ""},
    {"OtherGame", "That link is for another game."},
    {"SecretStore", ""},
    {"FileStep", ""},
}};
static_assert(kKinds.size() == static_cast<std::size_t>(LaunchError::Kind::FileStep) + 1);

const KindText& entry(LaunchError::Kind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return kKinds[index < kKinds.size() ? index
                                      : static_cast<std::size_t>(LaunchError::Kind::BadDocument)];
}

}  // namespace

std::string_view sentence(LaunchError::Kind kind) {
  return entry(kind).sentence;
}

LaunchError LaunchError::of(Kind kind) {
  return with(kind, std::string(sentence(kind)));
}

LaunchError LaunchError::with(Kind kind, std::string text) {
  LaunchError error;
  error.kind = kind;
  error.text = std::move(text);
  return error;
}

LaunchError LaunchError::file(std::string_view step, std::filesystem::path path, int code,
                              std::string reason) {
  LaunchError error;
  error.kind = Kind::FileStep;
  error.text = fmt::format(
      "could not {} {}: {}", step, path.string(),
      reason.empty() ? std::string_view(std::strerror(code)) : std::string_view(reason));
  error.step = std::string(step);
  error.path = std::move(path);
  error.code = code;
  error.reason = std::move(reason);
  return error;
}

LaunchError LaunchError::link_world(Kind world) {
  return with(Kind::LinkBadWorld, fmt::format("The link's world: {}", sentence(world)));
}

void write_form(std::string& out, LaunchError::Kind kind) {
  out += entry(kind).name;
}

void write_form(std::string& out, const LaunchError& error) {
  primitives::write_form(out, error.text);
}

}  // namespace ostrel::launch

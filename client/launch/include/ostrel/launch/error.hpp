#pragma once

// The launcher's failures, one type: each carries its kind and the whole sentence the player
// or the log reads.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::launch {

struct LaunchError {
  enum class Kind : std::uint8_t {
    // The data-file choices; their numbers are the codes their sentences go by.
    NoEorFolder = 0,    // "Choose the End of Retail folder in Data Files."
    NeedsClassic = 1,   // "This world needs the February 2005 files. Choose that folder in …"
    NeedsOriginal = 2,  // "This world needs the 1999 Retail CD files. Choose that folder in …"
    // Data-file sets and launcher documents.
    NotAFolder,    // a data-file folder that is no folder
    FileUnusable,  // a data file that does not read or is of the wrong kind
    FilesMissing,  // a data-file folder without its required files
    UnknownDats,   // data files of no era this program plays
    BadDocument,   // a launcher file or list that does not read
    // A world's host and port.
    NoHost,   // "Enter the world's host name or address."
    BadHost,  // "The host cannot contain spaces, a colon or a slash."
    BadPort,  // "The port must be a number from 1 to 65535."
    // A launch plan.
    NoAddress,    // "This world has no address."
    NoDataFiles,  // "Choose the data files first."
    NoAccount,    // "Enter an account name."
    // A join link.
    NotALink,      // "That is not a link to a world."
    LinkBadWorld,  // "The link's world: " and the host's or port's sentence
    OtherGame,     // "That link is for another game."
    // The credential store refused; the text is its own.
    SecretStore,
    // A step of writing a file failed; `step`, `path`, `code` and `reason` say which.
    FileStep,
  };

  Kind kind = Kind::BadDocument;
  std::string text;

  // For FileStep: what was being done, to which path, and the system's error number, or,
  // for a failure that is not the system's, the reason in words.
  std::string step;
  std::filesystem::path path;
  int code = 0;
  std::string reason;

  const std::string& message() const { return text; }

  // A kind whose sentence is fixed (the choices, host and port, plan and link kinds), with
  // that sentence; any other kind with an empty text.
  static LaunchError of(Kind kind);
  // A failure with its own text.
  static LaunchError with(Kind kind, std::string text);
  // A failed file step: "could not rename /a/worlds.json.1-0.tmp: No such file or directory";
  // the reason in place of the system's text when there is one.
  static LaunchError file(std::string_view step, std::filesystem::path path, int code,
                          std::string reason = {});
  // A join link whose host or port is refused: "The link's world: " and that sentence.
  static LaunchError link_world(Kind world);

  friend bool operator==(const LaunchError&, const LaunchError&) = default;
};

// The fixed sentence of a kind, empty for a kind whose text is its own.
std::string_view sentence(LaunchError::Kind kind);

void write_form(std::string& out, LaunchError::Kind kind);
void write_form(std::string& out, const LaunchError& error);

}  // namespace ostrel::launch

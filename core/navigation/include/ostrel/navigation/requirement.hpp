#pragma once

// The conditions under which a portal may be used, with their text form. Routing looks at
// "closed" and "temporary" only; every other condition is read, kept and written back
// unchanged, and one this client does not recognise is kept byte for byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::navigation {

struct Requirement {
  enum class Kind : std::uint8_t {
    Closed,
    Quest,
    NoPk,
    NoPkLite,
    NoNpk,
    ZuradoOnly,
    NoOlthoi,
    NoVitae,
    AccountAge,
    Account,
    Advocate,
    Event,
    Night,
    Day,
    Temporary,
    Unrecognised,
  };

  Kind kind = Kind::Closed;
  // The quest or event name, or for Unrecognised the whole text as it stood.
  std::string text;
  // Account: the number.
  std::uint32_t number = 0;
  // Event: on or off.
  bool on = false;

  static Requirement of(Kind kind) { return Requirement{kind, {}, 0, false}; }
  static Requirement quest(std::string name) { return {Kind::Quest, std::move(name), 0, false}; }
  static Requirement account(std::uint32_t n) { return {Kind::Account, {}, n, false}; }
  static Requirement event(std::string name, bool on) {
    return {Kind::Event, std::move(name), 0, on};
  }
  static Requirement unrecognised(std::string text) {
    return {Kind::Unrecognised, std::move(text), 0, false};
  }

  // Never fails: text it does not recognise becomes Unrecognised holding the text.
  static Requirement parse(std::string_view text);

  // The requirement's text ("closed", "quest Name", "event Name on", ...).
  std::string display() const;

  friend bool operator==(const Requirement&, const Requirement&) = default;
};

void write_form(std::string& out, const Requirement& requirement);

namespace requirement {

// Names inside a requirement: TAB, LF and CR become a blank, ";" and the backslash get a
// backslash before them.
std::string escape(std::string_view name);
// A backslash gives the character after it; one at the very end is dropped.
std::string unescape(std::string_view text);

// "-" or empty: no requirements; otherwise the pieces between unescaped ";".
std::vector<Requirement> read_field(std::string_view field);
// "-" for none, else the texts joined with ";".
std::string write_field(const std::vector<Requirement>& requirements);

}  // namespace requirement

}  // namespace ostrel::navigation

#include <ostrel/navigation/requirement.hpp>

#include "numbers.hpp"

#include <array>
#include <utility>

namespace ostrel::navigation {

namespace {

using Kind = Requirement::Kind;

// The kinds without an argument, with their words.
constexpr std::array<std::pair<Kind, std::string_view>, 12> kPlainWords{{
    {Kind::Closed, "closed"},
    {Kind::NoPk, "no-pk"},
    {Kind::NoPkLite, "no-pklite"},
    {Kind::NoNpk, "no-npk"},
    {Kind::ZuradoOnly, "zurado-only"},
    {Kind::NoOlthoi, "no-olthoi"},
    {Kind::NoVitae, "no-vitae"},
    {Kind::AccountAge, "account-age"},
    {Kind::Advocate, "advocate"},
    {Kind::Night, "night"},
    {Kind::Day, "day"},
    {Kind::Temporary, "temporary"},
}};

}  // namespace

Requirement Requirement::parse(std::string_view text) {
  const auto blank = text.find(' ');
  const std::string_view word = text.substr(0, blank);
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
  for (const auto& [kind, plain] : kPlainWords) {
    if (word == plain) {
      return rest.empty() ? Requirement::of(kind) : Requirement::unrecognised(std::string(text));
    }
  }
  if (word == "quest" && !rest.empty()) {
    return Requirement::quest(requirement::unescape(rest));
  }
  if (word == "account" && !rest.empty()) {
    if (const auto n = detail::read_u32(rest)) {
      return Requirement::account(*n);
    }
  }
  if (word == "event" && !rest.empty()) {
    const auto last = rest.rfind(' ');
    if (last != std::string_view::npos && last > 0) {
      const std::string_view state = rest.substr(last + 1);
      if (state == "on" || state == "off") {
        return Requirement::event(requirement::unescape(rest.substr(0, last)), state == "on");
      }
    }
  }
  return Requirement::unrecognised(std::string(text));
}

std::string Requirement::display() const {
  for (const auto& [plain_kind, plain] : kPlainWords) {
    if (kind == plain_kind) {
      return std::string(plain);
    }
  }
  switch (kind) {
    case Kind::Quest:
      return "quest " + requirement::escape(text);
    case Kind::Account:
      return "account " + std::to_string(number);
    case Kind::Event:
      return "event " + requirement::escape(text) + (on ? " on" : " off");
    default:
      return text;
  }
}

void write_form(std::string& out, const Requirement& requirement) {
  out += "Requirement(";
  out += requirement.display();
  out += ")";
}

namespace requirement {

std::string escape(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '\t' || c == '\n' || c == '\r') {
      out += ' ';
    } else if (c == ';' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (i + 1 < text.size()) {
        out += text[i + 1];
        ++i;
      }
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<Requirement> read_field(std::string_view field) {
  std::vector<Requirement> out;
  if (field.empty() || field == "-") {
    return out;
  }
  std::string piece;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == ';') {
      out.push_back(Requirement::parse(piece));
      piece.clear();
    } else if (c == '\\') {
      // The escape stays in the piece for the requirement's own reading to remove.
      piece += c;
      if (i + 1 < field.size()) {
        piece += field[i + 1];
        ++i;
      }
    } else {
      piece += c;
    }
  }
  out.push_back(Requirement::parse(piece));
  return out;
}

std::string write_field(const std::vector<Requirement>& requirements) {
  if (requirements.empty()) {
    return "-";
  }
  std::string out;
  for (std::size_t i = 0; i < requirements.size(); ++i) {
    if (i > 0) {
      out += ';';
    }
    out += requirements[i].display();
  }
  return out;
}

}  // namespace requirement

}  // namespace ostrel::navigation

#include <ostrel/client-model/objects/names.hpp>

namespace ostrel::client_model {

namespace {
// Bit of the description's bitfield set on objects hidden from ordinary players.
constexpr std::uint32_t kHiddenAdminBit = 0x40;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_space(text[begin])) {
    ++begin;
  }
  while (end > begin && is_space(text[end - 1])) {
    --end;
  }
  return std::string(text.substr(begin, end - begin));
}
}  // namespace

std::string plural_name(const protocol::PublicWeenieDesc& desc) {
  if (desc.plural_name && !desc.plural_name->empty()) {
    return *desc.plural_name;
  }
  if (desc.name.empty()) {
    return {};
  }
  return desc.name + (desc.name.back() == 's' ? "es" : "s");
}

std::string object_name(const Weenie& weenie, NameForm form) {
  switch (form) {
    case NameForm::Singular:
      return weenie.pwd.name;
    case NameForm::Plural:
      return plural_name(weenie.pwd);
    case NameForm::ByStackSize:
      if (weenie.pwd.stack_size && *weenie.pwd.stack_size >= 2) {
        return plural_name(weenie.pwd);
      }
      return weenie.pwd.name;
  }
  return weenie.pwd.name;
}

std::string material_prefixed_name(std::string_view name, std::string_view material) {
  if (material.empty()) {
    return std::string(name);
  }
  std::string rest;
  rest.reserve(name.size());
  bool removed = false;
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::size_t hit = name.find(material, pos);
    if (hit == std::string_view::npos) {
      rest.append(name.substr(pos));
      break;
    }
    rest.append(name.substr(pos, hit - pos));
    pos = hit + material.size();
    removed = true;
  }
  if (removed) {
    rest = trimmed(rest);
  }
  std::string out(material);
  out += ' ';
  out += rest;
  return out;
}

std::string display_name(const Weenie& weenie, NameForm form,
                         const std::optional<std::string>& material) {
  std::string text = object_name(weenie, form);
  if (weenie.pwd.material_type && *weenie.pwd.material_type > 0) {
    text = material_prefixed_name(text, material ? std::string_view(*material) : "");
  }
  if ((weenie.pwd.bitfield & kHiddenAdminBit) != 0 && text.starts_with('+')) {
    text.erase(0, 1);
  }
  return text;
}

}  // namespace ostrel::client_model

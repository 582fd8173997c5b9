#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/hex_digit.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

namespace ostrel::primitives {

namespace {

// The Unicode White_Space characters.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Trims Unicode white space from both ends of UTF-8 text; bytes that are not valid UTF-8
// are never white space and stop the trim.
std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto decoded = utf8::decode_at(text, begin);
    if (!decoded.code || !is_white_space(*decoded.code)) {
      break;
    }
    begin += decoded.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character: at most three continuation bytes.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const auto decoded = utf8::decode_at(text, start);
    if (!decoded.code || start + decoded.length != end || !is_white_space(*decoded.code)) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

char fold_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = fold_ascii(c);
  }
  return out;
}

bool equals_folded(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (fold_ascii(text[i]) != lower[i]) {
      return false;
    }
  }
  return true;
}

constexpr std::string_view kEraNames[] = {"launch", "infiltration", "eor"};

using Field = bool EraFeatures::*;

constexpr std::array<Field, kEraFeatureCount> kFields = {
#define OSTREL_ERA_FEATURE_MEMBER(name) &EraFeatures::name,
    OSTREL_ERA_FEATURES(OSTREL_ERA_FEATURE_MEMBER)
#undef OSTREL_ERA_FEATURE_MEMBER
};

// Heritage ids of the game's heritage groups and the feature that allows each.
struct HeritageRow {
  std::uint32_t id;
  Field feature;
};

constexpr HeritageRow kHeritages[] = {
    {4, &EraFeatures::heritage_viamontian},  {5, &EraFeatures::heritage_umbraen},
    {6, &EraFeatures::heritage_gear_knight}, {7, &EraFeatures::heritage_tumerok},
    {8, &EraFeatures::heritage_lugian},      {9, &EraFeatures::heritage_empyrean},
    {10, &EraFeatures::heritage_penumbraen}, {11, &EraFeatures::heritage_undead},
    {12, &EraFeatures::heritage_zurado},     {13, &EraFeatures::heritage_zurado_spitter},
};

constexpr std::size_t kHousing = 17;
constexpr std::size_t kApartments = 18;

// The features that each era's preset has on, by index.
bool launch_has(std::size_t i) {
  return i == 21 || i == 23 || i == 56 || i == 58 || i == 59;
}

bool infiltration_has(std::size_t i) {
  return (i >= 16 && i <= 20) || (i >= 22 && i <= 26) || (i >= 28 && i <= 31) ||
         (i >= 33 && i <= 50) || (i >= 52 && i <= 55);
}

}  // namespace

// --- EraId ---------------------------------------------------------------------------------

std::string_view EraId::name() const {
  return kEraNames[value_];
}

std::string_view EraId::display_name() const {
  constexpr std::string_view kDisplayNames[] = {"1999", "February 2005", "End of Retail"};
  return kDisplayNames[value_];
}

std::optional<EraId> EraId::parse(std::string_view text) {
  const std::string_view trimmed = trim(text);
  for (std::uint8_t i = 0; i < 3; ++i) {
    if (equals_folded(trimmed, kEraNames[i])) {
      return EraId(static_cast<Value>(i));
    }
  }
  return std::nullopt;
}

std::optional<EraId> EraId::of_dats(ContainerEra containers, std::optional<std::uint32_t> portal,
                                    std::optional<std::uint32_t> cell,
                                    std::optional<std::uint32_t> local_language) {
  if (!portal || !cell) {
    return std::nullopt;
  }
  if (containers == ContainerEra::Modern) {
    if (local_language == 994U && *portal == 2072 && *cell == 982) {
      return EraId::Eor;
    }
    return std::nullopt;
  }
  if (*portal == 102 && *cell == 67) {
    return EraId::Launch;
  }
  if (*portal == 2112 && *cell == 1593) {
    return EraId::Infiltration;
  }
  return std::nullopt;
}

void write_form(std::string& out, EraId era) {
  switch (era.value()) {
    case EraId::Launch:
      out += "Launch";
      return;
    case EraId::Infiltration:
      out += "Infiltration";
      return;
    case EraId::Eor:
      out += "Eor";
      return;
  }
}

void write_form(std::string& out, VitaeRecovery recovery) {
  out += recovery == VitaeRecovery::BeforeCorvessa ? "BeforeCorvessa" : "EndOfRetail";
}

// --- ExpectedDats --------------------------------------------------------------------------

void write_form(std::string& out, const IterationRange& range) {
  RecordForm(out, "IterationRange").field("low", range.low).field("high", range.high).end();
}

bool ExpectedDats::admits(ContainerEra containers, std::optional<std::uint32_t> portal_iteration,
                          std::optional<std::uint32_t> cell_iteration) const {
  const auto within = [](const IterationRange& range, std::optional<std::uint32_t> iteration) {
    return iteration && *iteration >= range.low && *iteration <= range.high;
  };
  if (containers != container) {
    return false;
  }
  if (portal && !within(*portal, portal_iteration)) {
    return false;
  }
  return !cell || within(*cell, cell_iteration);
}

void write_form(std::string& out, const ExpectedDats& expected) {
  RecordForm(out, "ExpectedDats")
      .field("portal", expected.portal)
      .field("cell", expected.cell)
      .field("container", expected.container)
      .end();
}

// --- the feature table -----------------------------------------------------------------------

const std::array<std::string_view, kEraFeatureCount> kEraFeatureNames = {
#define OSTREL_ERA_FEATURE_NAME(name) #name,
    OSTREL_ERA_FEATURES(OSTREL_ERA_FEATURE_NAME)
#undef OSTREL_ERA_FEATURE_NAME
};

std::optional<std::size_t> era_feature_index(std::string_view name) {
  for (std::size_t i = 0; i < kEraFeatureCount; ++i) {
    if (kEraFeatureNames[i] == name) {
      return i;
    }
  }
  return std::nullopt;
}

std::size_t era_features_known(std::uint16_t table_version) {
  constexpr std::size_t kKnown[] = {0, 24, 39, 52, 60, 62, 72};
  return table_version < std::size(kKnown) ? kKnown[table_version] : kEraFeatureCount;
}

// --- EraFeatures -----------------------------------------------------------------------------

EraFeatures EraFeatures::preset(EraId era) {
  EraFeatures features;
  for (std::size_t i = 0; i < kEraFeatureCount; ++i) {
    switch (era.value()) {
      case EraId::Launch:
        features.set_at(i, launch_has(i));
        break;
      case EraId::Infiltration:
        features.set_at(i, infiltration_has(i));
        break;
      case EraId::Eor:
        // The Launch preset's five are exactly the ones the end of retail had dropped.
        features.set_at(i, !launch_has(i));
        break;
    }
  }
  return features;
}

std::optional<bool> EraFeatures::get(std::string_view name) const {
  const auto index = era_feature_index(name);
  if (!index) {
    return std::nullopt;
  }
  return at(*index);
}

bool EraFeatures::set(std::string_view name, bool value) {
  const auto index = era_feature_index(name);
  if (!index) {
    return false;
  }
  set_at(*index, value);
  return true;
}

bool EraFeatures::at(std::size_t index) const {
  return this->*kFields.at(index);
}

void EraFeatures::set_at(std::size_t index, bool value) {
  this->*kFields.at(index) = value;
}

std::array<std::pair<std::string_view, bool>, kEraFeatureCount> EraFeatures::iter() const {
  std::array<std::pair<std::string_view, bool>, kEraFeatureCount> pairs;
  for (std::size_t i = 0; i < kEraFeatureCount; ++i) {
    pairs[i] = {kEraFeatureNames[i], at(i)};
  }
  return pairs;
}

std::optional<std::vector<std::uint32_t>> EraFeatures::heritages() const {
  std::vector<std::uint32_t> allowed;
  for (const auto& row : kHeritages) {
    if (this->*row.feature) {
      allowed.push_back(row.id);
    }
  }
  if (allowed.size() == std::size(kHeritages)) {
    return std::nullopt;
  }
  // The three original heritages are always offered.
  allowed.insert(allowed.begin(), {1, 2, 3});
  return allowed;
}

void write_form(std::string& out, const EraFeatures& features) {
  RecordForm form(out, "EraFeatures");
  for (std::size_t i = 0; i < kEraFeatureCount; ++i) {
    form.field(kEraFeatureNames[i], features.at(i));
  }
  form.end();
}

// --- errors ----------------------------------------------------------------------------------

std::string EraTextError::message() const {
  std::string out;
  write_form(out, std::string_view(text));
  switch (kind) {
    case Kind::NotPacked:
      out += " is not <table version>:<hex>";
      break;
    case Kind::BadTableVersion:
      out += ": the table version is not a number from 1 to 65535";
      break;
    case Kind::BitsNotWholeBytes:
      out += ": the bits are not whole hex bytes";
      break;
    case Kind::BitsNotHex:
      out += ": the bits are not hex";
      break;
    case Kind::NotNameValue:
      out += " is not name=true or name=false";
      break;
    case Kind::ValueNotBool:
      out += ": the value is not true or false";
      break;
  }
  return out;
}

void write_form(std::string& out, const EraTextError& error) {
  write_wrapped(out, "EraTextError", error.message());
}

// --- EraFeatureBits --------------------------------------------------------------------------

EraFeatureBits EraFeatureBits::of(const EraFeatures& features) {
  EraFeatureBits packed{kEraFeatureTableVersion, std::vector<std::uint8_t>(9, 0)};
  for (std::size_t i = 0; i < kEraFeatureCount; ++i) {
    if (features.at(i)) {
      packed.bits[i / 8] = static_cast<std::uint8_t>(packed.bits[i / 8] | (1U << (i % 8)));
    }
  }
  return packed;
}

std::expected<EraFeatureBits, EraTextError> EraFeatureBits::parse(std::string_view text) {
  const auto fail = [text](EraTextError::Kind kind) {
    return std::unexpected(EraTextError{kind, std::string(text)});
  };
  const std::string_view whole = trim(text);
  const auto colon = whole.find(':');
  if (colon == std::string_view::npos) {
    return fail(EraTextError::Kind::NotPacked);
  }
  const std::string_view version_text = trim(whole.substr(0, colon));
  std::uint32_t version = 0;
  for (char c : version_text) {
    if (c < '0' || c > '9') {
      return fail(EraTextError::Kind::BadTableVersion);
    }
    version = version * 10 + static_cast<std::uint32_t>(c - '0');
    if (version > 65535) {
      return fail(EraTextError::Kind::BadTableVersion);
    }
  }
  if (version_text.empty() || version == 0) {
    return fail(EraTextError::Kind::BadTableVersion);
  }
  const std::string_view hex_text = trim(whole.substr(colon + 1));
  // At most 255 bytes: a packed text from a server stays small.
  if (hex_text.size() % 2 != 0 || hex_text.size() > 510) {
    return fail(EraTextError::Kind::BitsNotWholeBytes);
  }
  EraFeatureBits packed{static_cast<std::uint16_t>(version), {}};
  packed.bits.reserve(hex_text.size() / 2);
  for (std::size_t i = 0; i < hex_text.size(); i += 2) {
    const std::optional<int> high = hex_digit(hex_text[i]);
    const std::optional<int> low = hex_digit(hex_text[i + 1]);
    if (!high || !low) {
      return fail(EraTextError::Kind::BitsNotHex);
    }
    packed.bits.push_back(static_cast<std::uint8_t>(*high * 16 + *low));
  }
  return packed;
}

std::string EraFeatureBits::text() const {
  std::string out = fmt::format("{}:", table_version);
  for (std::uint8_t byte : bits) {
    out += fmt::format("{:02x}", byte);
  }
  return out;
}

EraFeatureOverrides EraFeatureBits::overrides() const {
  EraFeatureOverrides result;
  const std::size_t known = era_features_known(table_version);
  for (std::size_t i = 0; i < known && i / 8 < bits.size(); ++i) {
    result.values[i] = ((bits[i / 8] >> (i % 8)) & 1U) != 0;
  }
  return result;
}

void write_form(std::string& out, const EraFeatureBits& bits) {
  RecordForm(out, "EraFeatureBits")
      .field("table_version", bits.table_version)
      .field("bits", bits.bits)
      .end();
}

// --- EraFeatureOverrides ---------------------------------------------------------------------

std::expected<EraFeatureOverrides::Parsed, EraTextError> EraFeatureOverrides::parse(
    std::string_view text) {
  Parsed parsed;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      comma = text.size();
    }
    const std::string_view item = trim(text.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) {
      continue;
    }
    const auto equals = item.find('=');
    if (equals == std::string_view::npos) {
      return std::unexpected(EraTextError{EraTextError::Kind::NotNameValue, std::string(item)});
    }
    // The value is judged before the name, so a bad value fails whatever the name.
    const std::string value_text = folded(trim(item.substr(equals + 1)));
    bool value = false;
    if (value_text == "true" || value_text == "on" || value_text == "1") {
      value = true;
    } else if (value_text == "false" || value_text == "off" || value_text == "0") {
      value = false;
    } else {
      return std::unexpected(EraTextError{EraTextError::Kind::ValueNotBool, std::string(item)});
    }
    std::string name = folded(trim(item.substr(0, equals)));
    if (const auto index = era_feature_index(name)) {
      parsed.overrides.values[*index] = value;
    } else {
      parsed.unrecognised.push_back(std::move(name));
    }
  }
  return parsed;
}

EraFeatureOverrides EraFeatureOverrides::all_of(const EraFeatures& features) {
  EraFeatureOverrides result;
  for (std::size_t i = 0; i < kEraFeatureCount; ++i) {
    result.values[i] = features.at(i);
  }
  return result;
}

EraFeatures EraFeatureOverrides::apply(const EraFeatures& base) const {
  EraFeatures result = base;
  for (std::size_t i = 0; i < kEraFeatureCount; ++i) {
    if (values[i]) {
      result.set_at(i, *values[i]);
    }
  }
  // An apartment is a kind of housing: switching housing off takes apartments with it
  // unless the world says otherwise, and apartments never stand without housing.
  if (values[kHousing] == false && !values[kApartments]) {
    result.apartments = false;
  }
  if (result.apartments) {
    result.housing = true;
  }
  return result;
}

bool EraFeatureOverrides::is_empty() const {
  for (const auto& value : values) {
    if (value) {
      return false;
    }
  }
  return true;
}

std::vector<std::pair<std::string_view, bool>> EraFeatureOverrides::iter() const {
  std::vector<std::pair<std::string_view, bool>> pairs;
  for (std::size_t i = 0; i < kEraFeatureCount; ++i) {
    if (values[i]) {
      pairs.emplace_back(kEraFeatureNames[i], *values[i]);
    }
  }
  return pairs;
}

std::string EraFeatureOverrides::text() const {
  std::string out;
  for (const auto& [name, value] : iter()) {
    if (!out.empty()) {
      out += ',';
    }
    out += name;
    out += value ? "=true" : "=false";
  }
  return out;
}

void write_form(std::string& out, const EraFeatureOverrides& overrides) {
  RecordForm(out, "EraFeatureOverrides").field("values", overrides.values).end();
}

}  // namespace ostrel::primitives

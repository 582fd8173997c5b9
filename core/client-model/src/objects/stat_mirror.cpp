#include <ostrel/client-model/objects/stat_mirror.hpp>

#include <optional>

#include <ostrel/rules/pwd_mirror.hpp>

namespace ostrel::client_model {

namespace {

// The mirror's view of an update, when its value is of the key's own kind.
std::optional<rules::MirrorValue> mirror_value(StatKey key, const StatValue& value) {
  switch (key.kind()) {
    case StatKind::Int:
      if (const auto* v = std::get_if<stat_value::Int>(&value)) {
        return rules::MirrorValue{rules::QualityKind::Int, static_cast<std::uint32_t>(v->value),
                                  false};
      }
      break;
    case StatKind::DataId:
      if (const auto* v = std::get_if<stat_value::Did>(&value)) {
        return rules::MirrorValue{rules::QualityKind::DataId, v->value.value, false};
      }
      break;
    case StatKind::InstanceId:
      if (const auto* v = std::get_if<stat_value::Iid>(&value)) {
        return rules::MirrorValue{rules::QualityKind::InstanceId, v->value.value, false};
      }
      break;
    case StatKind::Bool:
      if (const auto* v = std::get_if<stat_value::Bool>(&value)) {
        return rules::MirrorValue{rules::QualityKind::Bool, v->value ? 1U : 0U, v->value};
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

constexpr std::uint8_t kTagObjectType = 0;
constexpr std::uint8_t kTagWieldedLocation = 5;
constexpr std::uint8_t kTagContainer = 24;
constexpr std::uint8_t kTagWielder = 25;

bool is_look_tag(std::uint8_t tag) {
  return tag == 9 || tag == 20 || tag == 22 || tag == 23;
}

}  // namespace

std::uint32_t mirror_stat_update(Weenie& weenie, StatKey key, const StatValue& value,
                                 MirrorOwner owned) {
  const std::optional<rules::MirrorValue> mirrored = mirror_value(key, value);
  if (!mirrored) {
    return 0;
  }
  const rules::MirrorField field = rules::pwd_mirror_field(mirrored->kind, key.id());
  if (field.tag == rules::kNoMirrorField) {
    return 0;
  }
  const std::uint8_t tag = field.tag;
  if (owned == MirrorOwner::Owned &&
      (tag == kTagWieldedLocation || tag == kTagContainer || tag == kTagWielder)) {
    return 0;
  }
  const std::uint8_t last_look_tag = owned == MirrorOwner::Owned ? kTagWielder : 23;
  bool look = false;
  if (tag <= last_look_tag) {
    look = is_look_tag(tag) || (tag == kTagObjectType && weenie.valid);
  }
  std::uint32_t result = 0;
  if (rules::apply_pwd_field(weenie.pwd, field, *mirrored)) {
    result |= kMirrorWritten;
  }
  if (look) {
    result |= kMirrorLookChanged;
  }
  if (tag == kTagContainer || tag == kTagWielder) {
    result |= kMirrorPlacement;
  }
  return result;
}

}  // namespace ostrel::client_model

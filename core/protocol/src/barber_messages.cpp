#include <ostrel/protocol/barber_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<BarberSettings> BarberSettings::read(Reader& reader) {
  return fields::read_as<BarberSettings>(reader, [](BarberSettings& m) {
    return std::tie(m.base_palette, m.head_object, m.head_texture, m.default_head_texture,
                    m.eyes_texture, m.default_eyes_texture, m.nose_texture, m.default_nose_texture,
                    m.mouth_texture, m.default_mouth_texture, m.skin_palette, m.hair_palette,
                    m.eyes_palette, m.setup_id, m.option1, m.option2);
  });
}
Result<void> BarberSettings::write(Writer& writer) const {
  return fields::put_all(writer, base_palette, head_object, head_texture, default_head_texture,
                         eyes_texture, default_eyes_texture, nose_texture, default_nose_texture,
                         mouth_texture, default_mouth_texture, skin_palette, hair_palette,
                         eyes_palette, setup_id, option1, option2);
}

Result<CharacterStartBarber> CharacterStartBarber::read(Reader& reader) {
  return fields::read_as<CharacterStartBarber>(
      reader, [](CharacterStartBarber& m) { return std::tie(m.settings); });
}
Result<void> CharacterStartBarber::write(Writer& writer) const {
  return fields::put_all(writer, settings);
}

Result<AdvocateTeleport> AdvocateTeleport::read(Reader& reader) {
  return fields::read_as<AdvocateTeleport>(
      reader, [](AdvocateTeleport& m) { return std::tie(m.target_name, m.destination); });
}
Result<void> AdvocateTeleport::write(Writer& writer) const {
  return fields::put_all(writer, target_name, destination);
}

Result<MiscPortalStormBrewing> MiscPortalStormBrewing::read(Reader& reader) {
  return fields::read_as<MiscPortalStormBrewing>(
      reader, [](MiscPortalStormBrewing& m) { return std::tie(m.extent); });
}
Result<void> MiscPortalStormBrewing::write(Writer& writer) const {
  return fields::put_all(writer, extent);
}

Result<MiscPortalStormImminent> MiscPortalStormImminent::read(Reader& reader) {
  return fields::read_as<MiscPortalStormImminent>(
      reader, [](MiscPortalStormImminent& m) { return std::tie(m.extent); });
}
Result<void> MiscPortalStormImminent::write(Writer& writer) const {
  return fields::put_all(writer, extent);
}

OSTREL_FIELDLESS_RECORD(MiscPortalStorm)

OSTREL_FIELDLESS_RECORD(MiscPortalStormSubsided)

Result<CharacterFinishBarber> CharacterFinishBarber::read(Reader& reader) {
  return fields::read_as<CharacterFinishBarber>(
      reader, [](CharacterFinishBarber& m) { return std::tie(m.settings); });
}
Result<void> CharacterFinishBarber::write(Writer& writer) const {
  return fields::put_all(writer, settings);
}

void write_form(std::string& out, const BarberSettings& v) {
  RecordForm(out, "BarberSettings")
      .field("base_palette", v.base_palette)
      .field("head_object", v.head_object)
      .field("head_texture", v.head_texture)
      .field("default_head_texture", v.default_head_texture)
      .field("eyes_texture", v.eyes_texture)
      .field("default_eyes_texture", v.default_eyes_texture)
      .field("nose_texture", v.nose_texture)
      .field("default_nose_texture", v.default_nose_texture)
      .field("mouth_texture", v.mouth_texture)
      .field("default_mouth_texture", v.default_mouth_texture)
      .field("skin_palette", v.skin_palette)
      .field("hair_palette", v.hair_palette)
      .field("eyes_palette", v.eyes_palette)
      .field("setup_id", v.setup_id)
      .field("option1", v.option1)
      .field("option2", v.option2)
      .end();
}

void write_form(std::string& out, const CharacterStartBarber& v) {
  primitives::write_wrapped(out, "CharacterStartBarber", v.settings);
}

void write_form(std::string& out, const AdvocateTeleport& v) {
  RecordForm(out, "AdvocateTeleport")
      .field("target_name", v.target_name)
      .field("destination", v.destination)
      .end();
}

void write_form(std::string& out, const MiscPortalStormBrewing& v) {
  RecordForm(out, "MiscPortalStormBrewing").field("extent", v.extent).end();
}

void write_form(std::string& out, const MiscPortalStormImminent& v) {
  RecordForm(out, "MiscPortalStormImminent").field("extent", v.extent).end();
}

void write_form(std::string& out, const CharacterFinishBarber& v) {
  primitives::write_wrapped(out, "CharacterFinishBarber", v.settings);
}

}  // namespace ostrel::protocol

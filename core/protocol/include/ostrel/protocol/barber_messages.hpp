#pragma once

// Barber, portal-storm and advocate messages: the appearance editor's settings both ways,
// the portal-storm notices with their storm level, and the advocate's teleport of a named
// character to a position.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct BarberSettings {
  std::uint32_t base_palette = 0;
  std::uint32_t head_object = 0;
  std::uint32_t head_texture = 0;
  std::uint32_t default_head_texture = 0;
  std::uint32_t eyes_texture = 0;
  std::uint32_t default_eyes_texture = 0;
  std::uint32_t nose_texture = 0;
  std::uint32_t default_nose_texture = 0;
  std::uint32_t mouth_texture = 0;
  std::uint32_t default_mouth_texture = 0;
  std::uint32_t skin_palette = 0;
  std::uint32_t hair_palette = 0;
  std::uint32_t eyes_palette = 0;
  std::uint32_t setup_id = 0;
  std::int32_t option1 = 0;
  std::int32_t option2 = 0;

  static Result<BarberSettings> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const BarberSettings&) const = default;
};

struct CharacterStartBarber {
  static constexpr std::uint32_t OPCODE = 0x0075;
  BarberSettings settings;

  static Result<CharacterStartBarber> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterStartBarber&) const = default;
};

struct AdvocateTeleport {
  static constexpr std::uint32_t OPCODE = 0x00D6;
  std::string target_name;
  PositionWire destination;

  static Result<AdvocateTeleport> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdvocateTeleport&) const = default;
};

struct MiscPortalStormBrewing {
  static constexpr std::uint32_t OPCODE = 0x02C9;
  float extent = 0;

  static Result<MiscPortalStormBrewing> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MiscPortalStormBrewing&) const = default;
};

struct MiscPortalStormImminent {
  static constexpr std::uint32_t OPCODE = 0x02CA;
  float extent = 0;

  static Result<MiscPortalStormImminent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MiscPortalStormImminent&) const = default;
};

struct MiscPortalStorm {
  static constexpr std::uint32_t OPCODE = 0x02CB;

  static Result<MiscPortalStorm> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MiscPortalStorm&) const = default;
};

struct MiscPortalStormSubsided {
  static constexpr std::uint32_t OPCODE = 0x02CC;

  static Result<MiscPortalStormSubsided> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MiscPortalStormSubsided&) const = default;
};

struct CharacterFinishBarber {
  static constexpr std::uint32_t OPCODE = 0x0311;
  BarberSettings settings;

  static Result<CharacterFinishBarber> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterFinishBarber&) const = default;
};

void write_form(std::string& out, const BarberSettings& value);
void write_form(std::string& out, const CharacterStartBarber& value);
void write_form(std::string& out, const AdvocateTeleport& value);
void write_form(std::string& out, const MiscPortalStormBrewing& value);
void write_form(std::string& out, const MiscPortalStormImminent& value);
void write_form(std::string& out, const MiscPortalStorm& value);
void write_form(std::string& out, const MiscPortalStormSubsided& value);
void write_form(std::string& out, const CharacterFinishBarber& value);

}  // namespace ostrel::protocol

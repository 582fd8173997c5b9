#pragma once

// How an object's name is shown: singular, plural, by stack size, and with its material.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <ostrel/client-model/objects/weenie.hpp>
#include <ostrel/protocol/public_description.hpp>

namespace ostrel::client_model {

enum class NameForm : std::uint8_t { Singular = 0, Plural = 1, ByStackSize = 2 };

// The description's plural when it has a non-empty one; else the name with "s", or "es"
// after a final s; empty for an empty name.
std::string plural_name(const protocol::PublicWeenieDesc& desc);

// Singular: the name; Plural: plural_name; ByStackSize: the plural for a stack of 2 or more.
std::string object_name(const Weenie& weenie, NameForm form);

// The material name, a space, and the name with every occurrence of the material removed
// (so "Iron Sword" with "Iron" stays "Iron Sword"); the name unchanged for an empty material.
std::string material_prefixed_name(std::string_view name, std::string_view material);

// object_name, prefixed with the material when the object has a material type above 0, and
// without the leading "+" that marks an admin-hidden object's name.
std::string display_name(const Weenie& weenie, NameForm form,
                         const std::optional<std::string>& material);

}  // namespace ostrel::client_model

#pragma once

// Diagnostic forms of the containers the decoded records use beyond those of
// record_form.hpp: ordered maps print as {key: value, ...} in key order.

#include <ostrel/primitives/record_form.hpp>

#include <map>
#include <string>

namespace ostrel::assets {

template <class K, class V>
struct MapForm {
  const std::map<K, V>& map;
};

template <class K, class V>
MapForm<K, V> map_form(const std::map<K, V>& map) {
  return MapForm<K, V>{map};
}

template <class K, class V>
void write_form(std::string& out, const MapForm<K, V>& form) {
  using primitives::write_form;
  out += '{';
  bool first = true;
  for (const auto& [key, value] : form.map) {
    if (!first) {
      out += ", ";
    }
    first = false;
    write_form(out, key);
    out += ": ";
    write_form(out, value);
  }
  out += '}';
}

}  // namespace ostrel::assets

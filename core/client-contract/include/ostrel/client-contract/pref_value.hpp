#pragma once

#include <cstdint>
#include <ostrel/primitives/record_form.hpp>
#include <string>
#include <variant>

namespace ostrel::client_contract {

// A preference value: Bool, Int (signed 32-bit), Float (32-bit) or Text, in this order.
struct PrefValue {
  std::variant<bool, std::int32_t, float, std::string> value;

  static PrefValue of_bool(bool b) { return PrefValue{b}; }
  static PrefValue of_int(std::int32_t i) { return PrefValue{i}; }
  static PrefValue of_float(float f) { return PrefValue{f}; }
  static PrefValue of_text(std::string t) { return PrefValue{std::move(t)}; }

  bool is_bool() const { return std::holds_alternative<bool>(value); }
  bool is_int() const { return std::holds_alternative<std::int32_t>(value); }
  bool is_float() const { return std::holds_alternative<float>(value); }
  bool is_text() const { return std::holds_alternative<std::string>(value); }

  const bool* as_bool() const { return std::get_if<bool>(&value); }
  const std::int32_t* as_int() const { return std::get_if<std::int32_t>(&value); }
  const float* as_float() const { return std::get_if<float>(&value); }
  const std::string* as_text() const { return std::get_if<std::string>(&value); }

  // Values of different variants differ; floats compare as numbers.
  friend bool operator==(const PrefValue&, const PrefValue&) = default;
};

void write_form(std::string& out, const PrefValue& value);

// One row of a choice list: the text shown (for display choices also the text saved) and
// the value stored.
struct Choice {
  std::string label;
  std::int32_t value = 0;
  friend bool operator==(const Choice&, const Choice&) = default;
};

void write_form(std::string& out, const Choice& choice);

}  // namespace ostrel::client_contract

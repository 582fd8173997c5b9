#pragma once

// The command line: the client's own long options, written with two switch characters
// ("--headless", "//headless"), and the served game's classic switches, written with one
// ("-account", "/a"). One pass recognises every argument, takes its value and applies it to
// a Config; the recogniser also serves early users (the program entry, the crash log) before
// any configuration exists.

#include <ostrel/client-config/config.hpp>
#include <ostrel/primitives/log.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::client_config {

inline constexpr primitives::log::Target kCommandLineTarget{"ostrel::client_config::command_line"};

enum class ValueKind : std::uint8_t { None = 0, Required = 1, Optional = 2 };

struct OptionRow {
  std::string_view name;  // lower-case ASCII
  char letter = 0;        // 0: none
  ValueKind value = ValueKind::None;
};

inline constexpr std::size_t kLongOptionCount = 62;
inline constexpr std::size_t kClassicSwitchCount = 16;

// In table order.
extern const std::array<OptionRow, kLongOptionCount> kLongOptions;
extern const std::array<OptionRow, kClassicSwitchCount> kClassicSwitches;

enum class OptionFamily : std::uint8_t { Long = 0, Classic = 1 };

struct ResolvedOption {
  OptionFamily family = OptionFamily::Long;
  const OptionRow* row = nullptr;
};

// The argument begins with "-" or "/".
bool is_switch(std::string_view argument);
// The argument without one leading "-" or "/".
std::string_view strip_one(std::string_view argument);
// A one-character text names the row with that letter (exactly); otherwise, or when no
// letter matches, the row whose name equals the text ignoring ASCII case.
const OptionRow* find(std::span<const OptionRow> rows, std::string_view text);
// A long option when the second character is a switch character and the rest (without up to
// two switch characters) names one; else a classic switch after one switch character.
std::optional<ResolvedOption> resolve(std::string_view argument);
// Whether the value of a recognised option is a secret (the password, the tickets, and an
// account that may carry a password behind a colon), which no log line may show.
bool hides_value(const ResolvedOption& option);

// One pass over the arguments: every valid option takes effect, then the conflicts and the
// start place are checked. Answers the first error.
std::expected<void, std::string> parse_args(Config& config, std::span<const std::string> args,
                                            const TextReaders& readers = TextReaders::built_in());

// One long option (by table name) and one classic switch (by table name), applied.
std::expected<void, std::string> evaluate_rebuild(
    Config& config, std::string_view name, std::optional<std::string_view> value,
    const TextReaders& readers = TextReaders::built_in());
std::expected<void, std::string> evaluate(Config& config, std::string_view name,
                                          std::optional<std::string_view> value);

// Whether that long option is among the arguments, skipping option values exactly as the
// pass takes them (so a value never counts as an option).
bool rebuild_flag_in_argv(std::span<const std::string> args, std::string_view name);

// Like rebuild_flag_in_argv for any recognised option: the position of each argument that is
// the value of an option whose value is a secret.
std::vector<std::size_t> secret_value_positions(std::span<const std::string> args);

// The number readers.
// An optional "+", then decimal digits only, within 32 or 64 bits.
std::optional<std::uint32_t> decimal_u32(std::string_view text);
std::optional<std::uint64_t> decimal_u64(std::string_view text);
// An optional "0x" or "0X", then one or more hexadecimal digits within 32 bits.
std::optional<std::uint32_t> hex_id(std::string_view text);
// As C's strtoul with base 0 over the text's beginning: white space skipped, a sign, the base
// from the prefix, the longest run of digits; no digits fails; too large gives 0xFFFFFFFF;
// "-" negates in two's complement.
std::optional<std::uint32_t> strtoul_prefix(std::string_view text);
// The usual decimal floating-point text, "nan" and "inf" included, nothing around it.
std::optional<double> parse_f64(std::string_view text);
std::optional<float> parse_f32(std::string_view text);

}  // namespace ostrel::client_config

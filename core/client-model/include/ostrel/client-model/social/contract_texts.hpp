#pragma once

// The texts of the journal's contract rows (stage, time left, location) and the location
// format the coordinates command shares.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <ostrel/assets/text_tables.hpp>
#include <ostrel/client-model/social/contract_tracker.hpp>
#include <ostrel/primitives/time.hpp>

namespace ostrel::client_model {

// Whole seconds to a text, as the caller shows durations.
using DurationFormatter = std::function<std::string(std::int64_t)>;

// The remaining seconds given to a formatter, truncated; a remainder too large for 64 bits
// is held at the largest count rather than wrapping to a negative one.
std::int64_t whole_seconds(double remaining);

std::string fill_progress_string(const ContractTracker& tracker, const assets::Contract& contract,
                                 const DurationFormatter& format_duration,
                                 primitives::ServerTime now);
std::string timed_string(const ContractTracker& tracker, const assets::Contract& contract,
                         const DurationFormatter& format_duration, primitives::ServerTime now);

// "12.3N, 4.0W": one decimal each, no letter for a zero coordinate.
std::string location_string(double north_south, double east_west);
// The location of a present pair (north-south first), else "Indoors".
std::string contract_location_text(const std::optional<std::pair<double, double>>& coordinates);

}  // namespace ostrel::client_model

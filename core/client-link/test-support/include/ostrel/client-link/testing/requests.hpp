#pragma once

// Requests for the tests that send the whole outgoing vocabulary.

#include <vector>

#include <ostrel/client-model/objects/request.hpp>

namespace ostrel::client_link::testing {

// One request of every kind in kind order, each carrying its record's defaults.
std::vector<client_model::Request> one_request_of_each_kind();

}  // namespace ostrel::client_link::testing

#include <ostrel/client-link/testing/requests.hpp>

#include <utility>
#include <variant>

namespace ostrel::client_link::testing {

namespace {

template <std::size_t... I>
std::vector<client_model::Request> each_kind(std::index_sequence<I...>) {
  return {client_model::Request{std::variant_alternative_t<I, client_model::RequestRecord>{}}...};
}

}  // namespace

std::vector<client_model::Request> one_request_of_each_kind() {
  return each_kind(std::make_index_sequence<client_model::kRequestKindCount>{});
}

}  // namespace ostrel::client_link::testing

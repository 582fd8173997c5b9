// The senders of request kinds 38 to 56.
#include "request_row_bodies.hpp"

namespace ostrel::client_link::request_detail {

template std::span<const SendRow> unit_rows<2>();

}  // namespace ostrel::client_link::request_detail

// The senders of request kinds 133 to 150.
#include "request_row_bodies.hpp"

namespace ostrel::client_link::request_detail {

template std::span<const SendRow> unit_rows<7>();

}  // namespace ostrel::client_link::request_detail

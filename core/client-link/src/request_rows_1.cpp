// The senders of request kinds 19 to 37.
#include "request_row_bodies.hpp"

namespace ostrel::client_link::request_detail {

template std::span<const SendRow> unit_rows<1>();

}  // namespace ostrel::client_link::request_detail

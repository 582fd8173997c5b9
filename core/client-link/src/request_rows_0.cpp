// The senders of request kinds 0 to 18.
#include "request_row_bodies.hpp"

namespace ostrel::client_link::request_detail {

template std::span<const SendRow> unit_rows<0>();

}  // namespace ostrel::client_link::request_detail

// The senders of request kinds 114 to 132.
#include "request_row_bodies.hpp"

namespace ostrel::client_link::request_detail {

template std::span<const SendRow> unit_rows<6>();

}  // namespace ostrel::client_link::request_detail

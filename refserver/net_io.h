// The networking library of the server: Boost.Asio, under the short name the server's code uses.
#pragma once

#include <boost/asio.hpp>

namespace refserver {

namespace asio = boost::asio;
using error_code = boost::system::error_code;

}  // namespace refserver

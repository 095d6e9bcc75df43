#pragma once
// The socket options of the bridge's listening socket, which differ by system: on Linux a
// restart on a fixed port must not wait for the last connections' TIME_WAIT; on Windows
// that same option would let another program bind the port beside the bridge, so the port
// is claimed exclusively instead.
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace velmorin::bridge {

// Called between open and bind; sets `ec` when an option cannot be set.
void setListenerOptions(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec);

}  // namespace velmorin::bridge

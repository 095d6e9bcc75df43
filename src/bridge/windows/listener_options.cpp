#include "bridge/listener_options.hpp"

#include <winsock2.h>

#include <boost/asio/detail/socket_option.hpp>

namespace velmorin::bridge {

void setListenerOptions(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
  // No other socket, of this user or another, may bind the bridge's port while it listens.
  using ExclusiveAddressUse =
      boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  acceptor.set_option(ExclusiveAddressUse(true), ec);
}

}  // namespace velmorin::bridge

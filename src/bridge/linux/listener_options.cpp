/*
 * Allows the listening address to be reused, reporting a refusal through `ec` instead of throwing.
 */
#include "bridge/listener_options.hpp"

namespace velmorin::bridge {

void setListenerOptions(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
  acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), ec);
}

}  // namespace velmorin::bridge

// The listening socket's options and the wording of why it cannot be had.
#include "tools/lcd-emulator/platform/Acceptor.h"

#include "lcdsvc/SocketApi.h"

bool OpenAcceptor(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::address& address,
                  uint16_t port, int backlog, std::string& error) {
  namespace asio = boost::asio;
  const asio::ip::tcp::endpoint endpoint(address, port);
  boost::system::error_code failed;
  acceptor.open(endpoint.protocol(), failed);
  if (failed) {
    error = "cannot create a socket (" + failed.message() + ")";
    return false;
  }
  // Reuse of the address where a closed connection still waits (POSIX), the port the
  // listener's alone (Windows, where reuse would let another program take it).
  PrepareListener(acceptor.native_handle());
  acceptor.bind(endpoint, failed);
  if (!failed) acceptor.listen(backlog, failed);
  if (failed) {
    error = failed == asio::error::address_in_use
                ? "port " + std::to_string(port) + " is already in use"
                : "cannot listen on port " + std::to_string(port) + " (" + failed.message() + ")";
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return false;
  }
  return true;
}

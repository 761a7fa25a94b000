// Opening the listening sockets of the service, the control interface and the web view.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <string>

// Opens acceptor on address:port (0: any free port) with room for backlog connections waiting
// to be accepted; false, with the acceptor closed and why in error, when it cannot. A port that
// a program just closed is free at once here (its connections waiting out their close do not
// hold it), and no other program can take it while the acceptor holds it.
bool OpenAcceptor(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::address& address,
                  uint16_t port, int backlog, std::string& error);

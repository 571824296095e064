/*
 * Binds a TCP socket to a loopback port the system picks, giving a test an address that refuses
 * connections until open() starts listening. accept_one() then takes and closes one queued
 * connection.
 */
#include "support/loopback_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/hang_guard.h"

namespace qo::test {

LoopbackPort::LoopbackPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    // The address was zeroed, so port 0 was asked for and getsockname reports the port the system
    // chose.
    port_ = ntohs(address.sin_port);
}

LoopbackPort::~LoopbackPort() { ::close(fd_); }

void LoopbackPort::open() { ::listen(fd_, 8); }

bool LoopbackPort::accept_one() {
    pollfd waiting{fd_, POLLIN, 0};
    // poll takes the hang guard's count as milliseconds; no connection in that time gives false.
    const auto limit = static_cast<int>(HANG_GUARD.count());
    if (::poll(&waiting, 1, limit) != 1) return false;
    const int connection = ::accept(fd_, nullptr, nullptr);
    if (connection < 0) return false;
    ::close(connection);
    return true;
}

std::string LoopbackPort::endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace qo::test

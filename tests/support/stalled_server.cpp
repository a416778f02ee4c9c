/*
 * Holds a listening loopback socket from construction to destruction. The constructor lets the
 * kernel pick the port and records it, so url() can only give a usable address once construction
 * has succeeded.
 */
#include "stalled_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace ledgerlift::test {

StalledServer::StalledServer()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Port 0 asks for a free port, so getsockname must come after bind to learn which one it was.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 16) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_socket >= 0)
            ::close(m_socket);
        throw std::runtime_error("the stalled test server cannot listen");
    }
    m_port = ntohs(address.sin_port);
}

StalledServer::~StalledServer()
{
    ::close(m_socket);
}

std::string StalledServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

} // namespace ledgerlift::test

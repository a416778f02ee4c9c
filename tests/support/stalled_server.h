// A server on 127.0.0.1 that takes connections and never answers: the kernel
// completes every connection to its listening socket, which nobody accepts or
// reads. A request to it waits until its own time-out or until it is stopped.
#pragma once

#include <string>

namespace ledgerlift::test {

class StalledServer {
public:
    StalledServer();
    ~StalledServer();
    StalledServer(const StalledServer&) = delete;
    StalledServer& operator=(const StalledServer&) = delete;

    // http://127.0.0.1:PORT + path
    std::string url(const std::string& path) const;

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace ledgerlift::test

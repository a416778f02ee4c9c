// A test HTTP server on 127.0.0.1 (tests/online/test_server.py) started and
// stopped by the test itself, and the Python helpers that build archives.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ledgerlift::test {

class TestServer {
public:
    // Serves the files of folder; see test_server.py for its paths.
    explicit TestServer(const std::filesystem::path& folder);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::string url(const std::string& path) const;
    // Every request the server saw so far, one line each.
    std::string log() const;

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// An address on 127.0.0.1 where nothing listens.
std::string ClosedPortUrl(const std::string& path);

// Runs tests/online/make_zips.py with the arguments; true on success.
bool RunMakeZips(const std::vector<std::string>& args);

} // namespace ledgerlift::test

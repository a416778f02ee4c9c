// A test HTTP server on 127.0.0.1 (tests/online/test_server.py) started and
// stopped by the test itself, and the Python helpers that build archives.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "online/shell_open.h"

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

// Records what would be started instead of starting it; nothing sleeps.
class FakeSystem : public SystemServices {
public:
    bool startProcess(const std::vector<std::string>& argv) override
    {
        started.push_back(argv);
        return true;
    }
    int runProcess(const std::vector<std::string>& argv) override
    {
        ran.push_back(argv);
        return onRun ? onRun(argv) : 0;
    }
    bool isElevated() override { return elevated; }
    void sleepMs(int milliseconds) override { sleeps.push_back(milliseconds); }

    std::vector<std::vector<std::string>> started;
    std::vector<std::vector<std::string>> ran;
    std::function<int(const std::vector<std::string>&)> onRun;
    bool elevated = false;
    std::vector<int> sleeps;
};

// Runs tests/online/make_zips.py with the arguments; true on success.
bool RunMakeZips(const std::vector<std::string>& args);

} // namespace ledgerlift::test

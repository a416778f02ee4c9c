/*
 * Starts a Python HTTP server as a child process, learns its port from the first line the child
 * prints, and stops it again in the destructor. url() builds addresses from that port and log()
 * fetches the request list through url(). The two free functions need no server: one yields an
 * address whose port was just released, the other runs the archive script through the shell.
 */
#include "online_test_support.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "online/http_client.h"

extern char** environ;

namespace ledgerlift::test {

namespace {

std::string scriptPath(const char* name)
{
    return std::string(LEDGERLIFT_SOURCE_DIR) + "/tests/online/" + name;
}

} // namespace

TestServer::TestServer(const std::filesystem::path& folder)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // In the child, the pipe's write end becomes standard output, so the port it prints arrives at
    // fds[0].
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string python = LL_PYTHON3;
    const std::string script = scriptPath("test_server.py");
    const std::string dir = folder.string();
    char* argv[] = {
        const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()), const_cast<char*>(dir.c_str()), nullptr};
    const int rc = posix_spawn(&m_pid, python.c_str(), &actions, nullptr, argv, environ);
    // With the parent's write end closed as well, read() reports end of file if the child exits
    // early.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start the test server");
    }
    std::string line;
    pollfd p{fds[0], POLLIN, 0};
    // The port may arrive in pieces, so reading goes on to the newline. Each wait lasts up to 10
    // seconds; a timeout leaves the text as it is, and an empty one parses as port 0.
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char buffer[64];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    m_port = std::atoi(line.c_str());
    // A constructor that throws gets no destructor call, so the child is stopped and reaped here.
    if (m_port <= 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("the test server gave no port");
    }
}

TestServer::~TestServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::string TestServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string TestServer::log() const
{
    std::string body;
    HttpGetText(url("/log"), body, HttpTimeouts{2000, 2000});
    return body;
}

std::string ClosedPortUrl(const std::string& path)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // sin_port stays 0, which lets the system choose a free port; getsockname() then reads it
    // back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s); // bound but never listening, and now released
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + path;
}

bool RunMakeZips(const std::vector<std::string>& args)
{
    std::string command = std::string(LL_PYTHON3) + " " + scriptPath("make_zips.py");
    // Single quotes keep blanks inside one argument, so an argument must not contain a single
    // quote itself.
    for (const auto& arg : args)
        command += " '" + arg + "'";
    return std::system(command.c_str()) == 0;
}

} // namespace ledgerlift::test

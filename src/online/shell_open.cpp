/*
 * Starts other programs and opens files or web addresses through the desktop. Callers go through
 * System(), which returns the current service object; ScopedSystemServices swaps that object for
 * as long as it lives. startProcess launches a detached program and reports only whether the
 * launch worked, while runProcess waits for the end and returns the exit status.
 */
#include "online/shell_open.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ledgerlift {

namespace {

SystemServices g_realServices;
SystemServices* g_services = &g_realServices;

// PATH lookup done before forking, so the child only makes async-signal-safe calls.
std::string findExecutable(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets a trailing colon count as a last empty element: for "/bin:" start reaches 5, the
    // length, and the current folder is tried.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // An empty PATH element means the current folder.
        std::string candidate = end > start ? dirs.substr(start, end - start) : std::string(1, '.');
        candidate += '/';
        candidate += name;
        struct stat st { };
        // Folders can pass the X_OK test too, so only a regular file is accepted.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// The pointers borrow from argv, which must stay alive and unchanged until exec. The closing null
// is the end mark execve requires.
std::vector<char*> argvPointers(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& arg : argv)
        out.push_back(const_cast<char*>(arg.c_str()));
    out.push_back(nullptr);
    return out;
}

// dup2 clears close-on-exec on the copies, so the three streams stay open in the started program.
// Without /dev/null they stay as inherited.
void redirectToNull(int nullFd)
{
    if (nullFd < 0)
        return;
    ::dup2(nullFd, STDIN_FILENO);
    ::dup2(nullFd, STDOUT_FILENO);
    ::dup2(nullFd, STDERR_FILENO);
}

} // namespace

bool SystemServices::startProcess(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    const std::string program = findExecutable(argv[0]);
    if (program.empty())
        return false;
    std::vector<char*> args = argvPointers(argv);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Fork twice: the intermediate child ends at once and is reaped here, so the
    // started program belongs to init and never becomes our zombie. The pipe
    // closes on a successful exec and carries errno otherwise.
    const pid_t child = ::fork();
    if (child == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::close(pipeFds[0]);
            ::setsid();
            redirectToNull(nullFd);
            ::execve(program.c_str(), args.data(), environ);
            const int error = errno;
            [[maybe_unused]] const ssize_t w = ::write(pipeFds[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(pipeFds[1]);
    if (nullFd >= 0)
        ::close(nullFd);
    if (child < 0) {
        ::close(pipeFds[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    int error = 0;
    ssize_t n;
    // Zero bytes mean the exec closed the pipe; a failed exec delivers an errno value, so n is
    // above zero. The parent's own write end had to be closed first, or this read would never end.
    while ((n = ::read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) { }
    ::close(pipeFds[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

// Shares the caller's standard streams and blocks until the program ends. A failed exec gives 127;
// -1 stands for no launch, a failed wait or an end by signal.
int SystemServices::runProcess(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return -1;
    const std::string program = findExecutable(argv[0]);
    if (program.empty())
        return -1;
    std::vector<char*> args = argvPointers(argv);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(program.c_str(), args.data(), environ);
        ::_exit(127);
    }
    if (child < 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SystemServices::isElevated()
{
    return ::geteuid() == 0;
}

void SystemServices::sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

SystemServices& System()
{
    return *g_services;
}

// The replacement is borrowed and must outlive this object. Nested scopes have to end in reverse
// order, as each puts back the pointer it found.
ScopedSystemServices::ScopedSystemServices(SystemServices& replacement) : m_previous(g_services)
{
    g_services = &replacement;
}

ScopedSystemServices::~ScopedSystemServices()
{
    g_services = m_previous;
}

// The target travels as one argument, so blanks in it need no quoting here. A failed launch is not
// reported.
void ShellOpen(const std::string& target)
{
    System().startProcess({"xdg-open", target});
}

void OpenInBrowser(const std::string& url)
{
    System().startProcess({"xdg-open", url});
}

void BrowseURL(const std::string& url)
{
    ShellOpen(url);
}

} // namespace ledgerlift

#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/paths.h"

namespace ledgerlift {

std::string ProgramFile()
{
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error, so a full buffer counts as unknown.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::string ProgramFolder()
{
    return std::string(FolderPart(ProgramFile()));
}

std::string HomeFolder()
{
    std::string folder;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        folder = home;
    } else {
        // Services, cron jobs and "env -i" run without $HOME; the password
        // database still knows the user's home, as the C library's own
        // lookups of "~" do.
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
            buffer.size() < (std::size_t(1) << 20))
            buffer.resize(buffer.size() * 2);
        if (found && found->pw_dir && found->pw_dir[0] == '/')
            folder = found->pw_dir;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string TempFolder()
{
    // A TMPDIR that names no folder this process can write to is ignored, as
    // the C library's own temporary functions do: an unset or mistyped one
    // must never send files beside the root.
    const char* env = std::getenv("TMPDIR");
    std::string folder = "/tmp";
    struct stat st { };
    if (env && *env && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode) && ::access(env, W_OK | X_OK) == 0)
        folder = env;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace ledgerlift
